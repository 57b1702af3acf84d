/*
 * Drives the player's window procedure from outside: messages are sent or posted to an attached
 * page window, and the tests compare what comes out in two logs. One log, gBrowserSaw, holds the
 * messages that got through to the page's own procedure; the other, gSteps, is filled by a trace
 * hook with the steps the handler reports. The fixture attaches the window, sets up the display
 * and settles leftover state before the logs start to count. Tests that need objects build a
 * stack, open its first card and click at fixed points. Both logs and the player's state are
 * global, so a test clears a log again before the part it measures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display/display_list.h"
#include "display/object_cursors.h"
#include "display/palette.h"
#include "display/screen_bitmap.h"
#include "document/card_list.h"
#include "document/object_lookup.h"
#include "document/object_record.h"
#include "host/main_handler.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "objects/button_record.h"
#include "objects/field_record.h"
#include "platform/win/backend.h"
#include "platform/win/system/clock.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/headless/headless.h"
#include "platform/win/controls/cursors.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "support/document_fixture.h"
#include "support/stack_builder.h"

using namespace win;
namespace sb = stack_builder;

namespace {

// What reaches the browser's own procedure of the player window.
std::vector<UINT> gBrowserSaw;
// The window's pixel at (110, 110) when the browser's procedure got a paint.
COLORREF gPixelAtBrowserPaint = CLR_INVALID;
// The message is logged and the pixel sampled before the default procedure runs, so a paint is
// judged by what stood in the window when it arrived here.
LRESULT BrowserProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    gBrowserSaw.push_back(m);
    if (m == WM_PAINT) {
        HDC dc = GetDC(w);
        gPixelAtBrowserPaint = win::testing::SurfaceColor(dc, 110, 110);
        ReleaseDC(w, dc);
    }
    return DefWindowProc(w, m, wp, lp);
}

// The handler's steps, as "Name" or "Name value" or "Name value text".
std::vector<std::string> gSteps;
// A value of 0 is left out, so a step reported with 0 reads as its bare name: "CardClickAction"
// came with 0, "CardClickAction 77" with 77. With a text, 40 and Notes give "RunActionResource 40
// 'Notes'".
void RecordStep(const char* step, int value, const char* text) {
    std::string s = step;
    if (value) s += " " + std::to_string(value);
    if (text) s += std::string(" '") + text + "'";
    gSteps.push_back(s);
}

// Tells whether the message came at least once since the log was last cleared, not how often or in
// what order.
bool Saw(UINT m) { return std::find(gBrowserSaw.begin(), gBrowserSaw.end(), m) != gBrowserSaw.end(); }

// Keeps the recorded order, whatever the order of the names. A step is matched by its whole first
// word, so "TrackButtonUp" picks neither "TrackButtonDown 5" nor a longer name that starts the
// same.
std::vector<std::string> Only(const std::vector<std::string>& steps, std::initializer_list<const char*> names) {
    std::vector<std::string> out;
    for (const std::string& s : steps)
        for (const char* n : names)
            if (s.compare(0, s.find(' '), n) == 0) out.push_back(s);
    return out;
}

// Compares the whole step, value and text included, so "TimerTick" is found only where the step
// came with 0 and no text.
bool Has(const std::vector<std::string>& steps, const std::string& s) {
    return std::find(steps.begin(), steps.end(), s) != steps.end();
}

// The casts keep a negative coordinate as its 16-bit pattern: -100 becomes 0xFF9C in its own half
// and does not spill into the other.
LPARAM At(int x, int y) { return MAKELPARAM(WORD(x), WORD(y)); }

// Ids of the two action resources in ClickStack: the first has the go flag, the second has no
// action set.
constexpr uint16_t kGoActn = 40, kEmptyActn = 41;
// Object ids, which come back as the value of a step: a press on the button is recorded as
// "TrackButtonDown 5".
constexpr uint16_t kButtonId = 5, kActionFieldId = 6, kPlainFieldId = 7, kDefaultButtonId = 8;
// ClickStack has no action resource under either number; they are there to tell the card's action
// from the stack's in the steps.
constexpr uint16_t kCardClick = 77, kStackClick = 88;

// The player attached to a page window whose procedure records what it
// is passed; a stack of the builder on its first card, its objects listed.
class MainHandler : public DocumentTest {
protected:
    // The order matters: the window must exist before the player is attached to it, and the
    // settling messages must have gone through before the logs are cleared and the hook is set.
    void SetUp() override {
        DocumentTest::SetUp();
        win::testing::ResetGdi();
        // The window class outlives the window of a single test, so one registration serves the
        // whole run.
        static bool registered = false;
        if (!registered) {
            WNDCLASS wc{};
            wc.lpfnWndProc = BrowserProc;
            wc.lpszClassName = "HandlerTestPage";
            RegisterClass(&wc);
            registered = true;
        }
        // A popup at 0, 0 without caption or frame: client, window and screen coordinates agree,
        // so a test can use the same point for all three.
        window_ = CreateWindowEx(0, "HandlerTestPage", "", WS_POPUP | WS_VISIBLE, 0, 0, 512, 342, 0, 0, 0, nullptr);
        ASSERT_NE(window_, 0u);
        // The first attach starts the player with its own handle table.
        if (!IsPlayerStarted()) DisposeAllHandles();
        AttachPlayerWindow(window_);
        ASSERT_EQ(gPlayerWindow, window_);
        ASSERT_EQ(InitDataBase(window_, 512, 342, 8, 0), 1);
        // What an earlier test left held or tracked ends with a release
        // off every object and a loss of focus.
        SendMessage(window_, WM_LBUTTONDOWN, MK_LBUTTON, At(-100, -100));
        SendMessage(window_, WM_LBUTTONUP, 0, At(-100, -100));
        SendMessage(window_, WM_KILLFOCUS, 0, 0);
        gBrowserSaw.clear();
        gSteps.clear();
        // Set last, so the steps of the attach and of the settling messages are not recorded.
        SetHandlerTraceHook(RecordStep);
    }
    // The hook goes first, so the clean-up records no steps. The player is detached while its
    // window may still exist, and the window is destroyed only if a test has not done so already.
    void TearDown() override {
        SetHandlerTraceHook(nullptr);
        ClearDataBase();
        DeleteScreenBitmap();
        DetachPlayerWindow(window_);
        if (IsWindow(window_)) DestroyWindow(window_);
        gPlayerWindow = 0;
        win::testing::ResetGdi();
        DocumentTest::TearDown();
    }

    // Builds one card with free ground around its objects: (60, 30) hits the button, (250, 50) the
    // field with the go action, (250, 200) the field whose action does nothing, and (400, 300) no
    // object at all. A cardClick of 0 leaves the card without a click action, while the stack
    // keeps its own.
    static sb::Stack ClickStack(uint16_t cardClick) {
        sb::Stack s;
        s.click = kStackClick;
        sb::Card& c = s.AddCard(1);
        c.click = cardClick;
        c.Add(sb::Button(kButtonId, {10, 10, 110, 50}, "Go").U16(button_record::kShape, 2));
        c.Add(sb::Field(kActionFieldId, {200, 10, 300, 110}, "Notes").U16(field_record::kActionID, kGoActn));
        c.Add(sb::Field(kPlainFieldId, {200, 150, 300, 250}, "Plain").U16(field_record::kActionID, kEmptyActn));
        // An action resource is laid out as a button record, so its flags are set at the button's
        // offsets.
        sb::Object go = sb::Button(kGoActn);
        go.U16(button_record::kActionFlags, button_record::kActGo);
        s.resources.push_back({sb::Type("Actn"), kGoActn, "", 0, sb::ButtonRecord(go)});
        s.resources.push_back({sb::Type("Actn"), kEmptyActn, "", 0, sb::ButtonRecord(sb::Button(kEmptyActn))});
        return s;
    }
    // Makes card 1 current by hand, index and id together, and lists its objects in place of those
    // listed before; without the list a click would find no object. The steps are cleared last, so
    // opening leaves none. A failed load ends only this helper, not the test that called it.
    void Open(const sb::Stack& s) {
        ASSERT_EQ(Load(s), 0);
        gCurCard = GetCardByIndex(1);
        gCurCardID = GetCardID(gCurCard);
        ClearDataBase();
        AddCardObjects(gCurCard);
        gSteps.clear();
    }
    // Every message waiting is handled, repaints included.
    static void Drain() {
        MSG m;
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    }
    // Sent, not posted, so both messages are handled before the call returns. The release goes
    // without MK_LBUTTON, as the button is then up; keys such as MK_CONTROL are held through both.
    void Click(int x, int y, WPARAM keys = 0) {
        SendMessage(window_, WM_LBUTTONDOWN, keys | MK_LBUTTON, At(x, y));
        SendMessage(window_, WM_LBUTTONUP, keys, At(x, y));
    }

    HWND window_ = 0;
};

// ---- The message table ----

struct MessageCase {
    // Printed when a row fails, since the loop itself does not tell which one it was.
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool passedOn;   // the browser's procedure sees it
    LRESULT answer;  // what the window procedure answers when consumed
};

// The rows share one window and run in order, so state carries over: the button down is followed
// by its release, and the row after the close works only because the close leaves the window
// alive. The row for a new palette needs MainPalette to be 0.
TEST_F(MainHandler, EachMessageIsConsumedOrPassedOnAsTheTableSays) {
    const MessageCase cases[] = {
        {"timer 1", WM_TIMER, kPlayerTimerId, 0, false, 1},
        {"another timer", WM_TIMER, 9, 0, false, 1},
        {"erase background", WM_ERASEBKGND, 0, 0, false, 1},
        {"paint", WM_PAINT, 0, 0, true, 0},
        {"mouse move", WM_MOUSEMOVE, 0, At(400, 300), false, 1},
        {"move with the right button", WM_MOUSEMOVE, MK_RBUTTON, At(400, 300), true, 0},
        {"move with the middle button", WM_MOUSEMOVE, MK_MBUTTON, At(400, 300), true, 0},
        {"set cursor in the client", WM_SETCURSOR, 0, MAKELPARAM(WORD(HTCLIENT), WORD(WM_MOUSEMOVE)), false, 1},
        {"set cursor on the frame", WM_SETCURSOR, 0, MAKELPARAM(WORD(HTCAPTION), WORD(WM_MOUSEMOVE)), true, 0},
        {"button down", WM_LBUTTONDOWN, MK_LBUTTON, At(400, 300), true, 0},
        {"button up", WM_LBUTTONUP, 0, At(400, 300), true, 0},
        {"double click", WM_LBUTTONDBLCLK, MK_LBUTTON, At(400, 300), true, 0},
        {"key down", WM_KEYDOWN, VK_LEFT, 1, true, 0},
        {"key up", WM_KEYUP, VK_LEFT, 1, true, 0},
        {"character", WM_CHAR, 'a', 1, true, 0},
        {"command", WM_COMMAND, 1, 0, true, 0},
        {"set focus", WM_SETFOCUS, 0, 0, true, 0},
        {"kill focus", WM_KILLFOCUS, 0, 0, true, 0},
        {"size", WM_SIZE, 0, MAKELPARAM(512, 342), true, 0},
        {"activate", WM_ACTIVATE, 1, 0, true, 0},
        {"display change", WM_DISPLAYCHANGE, 8, 0, true, 0},
        {"non-client paint", WM_NCPAINT, 1, 0, true, 0},
        {"parent notify", WM_PARENTNOTIFY, WM_LBUTTONDOWN, At(1, 1), true, 0},
        {"new palette without one", WM_QUERYNEWPALETTE, 0, 0, true, 0},
        {"palette changed", WM_PALETTECHANGED, 12345, 0, true, 0},
        {"sound finished", kSoundFinishedMessage, 3, 1, true, 0},
        {"session end query", WM_QUERYENDSESSION, 0, 0, false, TRUE},
        {"close", WM_CLOSE, 0, 0, false, 0},
        {"a message of its own", WM_USER + 7, 0, 0, true, 0},
    };
    for (const MessageCase& c : cases) {
        gBrowserSaw.clear();
        LRESULT r = SendMessage(window_, c.message, c.wParam, c.lParam);
        EXPECT_EQ(Saw(c.message), c.passedOn) << c.name;
        // For a message passed on, the result comes from the browser's side, so only consumed ones
        // are compared.
        if (!c.passedOn) { EXPECT_EQ(r, c.answer) << c.name; }
    }
}

TEST_F(MainHandler, APaintShowsTheCardPictureBeforeTheBrowserSeesIt) {
    // At 32 bits a pixel holds its colour directly, so the red can be compared exactly. The
    // display is set up again because the fixture made it with depth 8.
    SetDisplayDepth(32);
    ASSERT_EQ(InitDataBase(window_, 512, 342, 32, 0), 1);
    HDC windowDC = GetDC(window_);
    // The red goes into the screen bitmap only, not into the window. It can reach the window's
    // pixel at (110, 110), which lies inside the area, only if the handler copies it there before
    // it passes the paint on.
    HDC screen = GetScreenDC(windowDC);
    RECT area{100, 100, 140, 120};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(screen, &area, red);
    ReleaseScreenDC();
    DeleteObject(red);
    ReleaseDC(window_, windowDC);
    gPixelAtBrowserPaint = CLR_INVALID;
    InvalidateRect(window_, &area, FALSE);
    // UpdateWindow sends the paint at once, without the queue, so the sampled pixel is ready on
    // the next line.
    UpdateWindow(window_);
    EXPECT_EQ(gPixelAtBrowserPaint, RGB(255, 0, 0));
}

TEST_F(MainHandler, TheCloseIsKeptFromTheBrowserAndItsWindowStays) {
    SendMessage(window_, WM_CLOSE, 0, 0);
    EXPECT_FALSE(Saw(WM_CLOSE));
    // Passed on, the default procedure would have destroyed the page's window.
    EXPECT_TRUE(IsWindow(window_));
    EXPECT_FALSE(IsWindowVisible(window_));  // hidden behind the end splash
}

TEST_F(MainHandler, TheSessionEndQueryAnswersOnceWithTheDefault) {
    // The default procedure also answers TRUE here, so the answer alone proves little; the log
    // shows that the browser's procedure was not run.
    EXPECT_EQ(SendMessage(window_, WM_QUERYENDSESSION, 0, 0), TRUE);
    EXPECT_FALSE(Saw(WM_QUERYENDSESSION));
}

TEST_F(MainHandler, TheSameDisplayDepthTwiceAlertsOnce) {
    // Brings the handler to depth 16 whatever it knew before, and the alert this may raise is
    // dropped. After that 16 is no change, and of the two messages with 24 only the first is one.
    SendMessage(window_, WM_DISPLAYCHANGE, 16, 0);
    ClearAlerts();
    SendMessage(window_, WM_DISPLAYCHANGE, 16, 0);
    EXPECT_EQ(Alerts().size(), 0u);
    SendMessage(window_, WM_DISPLAYCHANGE, 24, 0);
    SendMessage(window_, WM_DISPLAYCHANGE, 24, 0);
    EXPECT_EQ(Alerts().size(), 1u);
}

TEST_F(MainHandler, DestroyStopsTheTimerAndPostsTheQuit) {
    RunMessageLoop(60);
    DestroyWindow(window_);
    MSG m;
    EXPECT_TRUE(PeekMessage(&m, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
    // Long enough for three more ticks of 55 ms if the timer were still running. Taking the quit
    // out above also keeps it from a later message loop.
    win::testing::AdvanceClock(200);
    EXPECT_FALSE(PeekMessage(&m, 0, WM_TIMER, WM_TIMER, PM_NOREMOVE));
}

TEST_F(MainHandler, ARestoredWindowOfAnotherHeightIsFittedToTheCard) {
    sb::Stack s = ClickStack(0);
    s.cardHeight = 300;
    Open(s);
    SendMessage(window_, WM_SIZE, 1, MAKELPARAM(512, 342));  // minimized: left alone
    RECT r;
    GetWindowRect(window_, &r);
    EXPECT_EQ(r.bottom - r.top, 342);
    // A wParam of 0 means restored. The height goes from 342 to the card's 300, and as the bottom
    // stays at 342 the top moves from 0 to 42.
    SendMessage(window_, WM_SIZE, 0, MAKELPARAM(512, 342));
    GetWindowRect(window_, &r);
    EXPECT_EQ(r.bottom - r.top, 300);
    EXPECT_EQ(r.bottom, 342);  // the bottom edge stays
}

TEST_F(MainHandler, ANewPaletteIsRealizedAndRepaintsTheWindow) {
    SetDisplayDepth(8);
    LOGPALETTE lp;
    lp.palNumEntries = 256;
    for (int i = 0; i < 256; ++i) lp.palPalEntry[i] = PALETTEENTRY{BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
    MainPalette = CreatePalette(&lp);
    // Nothing is left to repaint, so the update area found below can come only from the new
    // palette.
    ValidateRect(window_, nullptr);
    // With MainPalette set the message is consumed, unlike the row of the table above that has no
    // palette.
    EXPECT_EQ(SendMessage(window_, WM_QUERYNEWPALETTE, 0, 0), 1);
    EXPECT_FALSE(Saw(WM_QUERYNEWPALETTE));
    RECT dirty;
    EXPECT_TRUE(GetUpdateRect(window_, &dirty, FALSE));
    // Another window's change is answered too, this window's own is not.
    SendMessage(window_, WM_PALETTECHANGED, window_, 0);
    EXPECT_TRUE(Saw(WM_PALETTECHANGED));
    DeleteObject(MainPalette);
    // Back to 0, as the message table expects no palette when it runs later in the same process.
    MainPalette = 0;
}

// ---- The tick ----

TEST_F(MainHandler, ATickRunsItsStepsInOrderAfterTheIdleWork) {
    SendMessage(window_, WM_TIMER, kPlayerTimerId, 0);
    std::vector<std::string> steps = gSteps;
    // The sound step comes only on some ticks, and which ones depends on how many ran before, so
    // it is taken out to compare the fixed steps.
    steps.erase(std::remove(steps.begin(), steps.end(), "SoundIdle"), steps.end());
    // 275 is the number of WM_TIMER, handed on to the movies and to the event filter.
    const std::vector<std::string> expected = {"SpriteIdle",      "MoviesEvent 275",     "ZEBEventFilter 275",
                                               "FieldScrollTick", "StepFrameAnimations", "TimerTick",
                                               "NotifyZEBs 5"};
    EXPECT_EQ(steps, expected);
}

TEST_F(MainHandler, TheSoundKitGetsEveryFifthTickOfTheClock) {
    // Eleven timer periods of 55 ms, with 10 ms over so that the last tick is surely inside.
    RunMessageLoop(55 * 11 + 10);
    std::vector<std::string> steps = Only(gSteps, {"FieldScrollTick", "SoundIdle", "TimerTick"});
    std::vector<int> soundTicks;
    // FieldScrollTick comes once in a tick, so counting it numbers the ticks.
    int tick = 0;
    for (const std::string& s : steps) {
        if (s == "FieldScrollTick")
            ++tick;
        else if (s == "SoundIdle")
            soundTicks.push_back(tick);
    }
    EXPECT_EQ(tick, 11);
    // Every fifth of eleven ticks falls at least twice, wherever the count stands at the start:
    // ticks 5 and 10, or 1, 6 and 11. For the same reason the loop below compares distances and
    // not tick numbers.
    ASSERT_GE(soundTicks.size(), 2u);
    for (size_t i = 1; i < soundTicks.size(); ++i) EXPECT_EQ(soundTicks[i] - soundTicks[i - 1], 5);
    // The sound kit's turn falls between the field scroll and the timers.
    auto at = std::find(steps.begin(), steps.end(), "SoundIdle");
    EXPECT_EQ(*(at - 1), "FieldScrollTick");
    // Only the name is compared, since the step may carry a value.
    EXPECT_EQ((at + 1)->substr(0, 9), "TimerTick");
}

TEST_F(MainHandler, TheTickTakesTheStacksTimersSwitch) {
    sb::Stack s = ClickStack(0);
    s.timersOn = 0;
    Open(s);
    // Set against the stack's switch, so that a 0 after the tick shows that the tick took the
    // value over.
    gTimersOn = 1;
    SendMessage(window_, WM_TIMER, kPlayerTimerId, 0);
    EXPECT_EQ(gTimersOn, 0);
    EXPECT_TRUE(Has(gSteps, "TimerTick"));  // told with the switch off
}

// ---- Click routing ----

TEST_F(MainHandler, ClicksGoToTheFrontMostObjectOrTheCardAndTheStack) {
    Open(ClickStack(kCardClick));
    // The routed steps are listed in the order they must come. On free ground the card's action is
    // reported before the stack's, and the release follows both.
    struct Case {
        const char* name;
        int x, y;
        WPARAM keys;
        std::vector<std::string> routed;
    } cases[] = {
        {"a button is pressed and released", 60, 30, 0, {"TrackButtonDown 5", "TrackButtonUp"}},
        {"a field with a go action runs it under its name",
         250,
         50,
         0,
         {"RunActionResource 40 'Notes'", "TrackButtonUp"}},
        // Ctrl keeps the release from ending the field's tracking.
        {"Ctrl on such a field goes to its text", 250, 50, MK_CONTROL, {"FieldMouseDown 6", "TrackButtonUp"}},
        {"a field whose action does nothing goes to its text", 250, 200, 0, {"FieldMouseDown 7"}},
        {"on no object the card's action runs",
         400,
         300,
         0,
         {"CardClickAction 77", "StackClickAction 88", "TrackButtonUp"}},
    };
    for (const Case& c : cases) {
        gSteps.clear();
        Click(c.x, c.y, c.keys);
        // Only steps of the routing count; others that a click may cause are filtered out.
        EXPECT_EQ(Only(gSteps, {"TrackButtonDown", "TrackButtonUp", "RunActionResource", "FieldMouseDown",
                                "CardClickAction", "StackClickAction"}),
                  c.routed)
            << c.name;
    }
}

TEST_F(MainHandler, OnACardWithoutAClickActionTheStacksRuns) {
    Open(ClickStack(0));
    Click(400, 300);
    // The card's step is still reported, without a number because its action is 0, and the stack's
    // follows with 88.
    EXPECT_EQ(Only(gSteps, {"CardClickAction", "StackClickAction", "TrackButtonUp"}),
              (std::vector<std::string>{"CardClickAction", "StackClickAction 88", "TrackButtonUp"}));
}

TEST_F(MainHandler, AFieldNameLongerThanItsPlaceIsCutToIt) {
    Open(ClickStack(kCardClick));
    Handle card = 0;
    uint32_t offset = 0;
    ASSERT_TRUE(FindObject(kFieldKind, kActionFieldId, &card, &offset));
    {
        // The lock lives in a scope of its own, so the card is unlocked again before the click
        // makes the handler use it.
        HandleLock lock(card);
        uint8_t* name = lock.get() + offset + field_record::kName;
        name[0] = 255;  // a damaged count: the 32-byte field holds at most 31
        // The name is a count byte followed by its text. All 31 places are filled, with no
        // terminator, so a reader that trusted the count of 255 would run on into the bytes after
        // the name.
        for (uint32_t i = 1; i < field_record::kNameSize; ++i) name[i] = 'n';
    }
    Click(250, 50);
    EXPECT_TRUE(Has(gSteps, "RunActionResource 40 '" + std::string(31, 'n') + "'"));
}

TEST_F(MainHandler, ADoubleClickOnAButtonPressesItTwice) {
    Open(ClickStack(kCardClick));
    Click(60, 30);
    // Windows sends the second press of a double click as this message in place of a button down,
    // so the sequence is down, up, double click, up.
    SendMessage(window_, WM_LBUTTONDBLCLK, MK_LBUTTON, At(60, 30));
    SendMessage(window_, WM_LBUTTONUP, 0, At(60, 30));
    EXPECT_EQ(Only(gSteps, {"TrackButtonDown", "TrackButtonUp"}),
              (std::vector<std::string>{"TrackButtonDown 5", "TrackButtonUp", "TrackButtonDown 5", "TrackButtonUp"}));
    gSteps.clear();
    SendMessage(window_, WM_LBUTTONDBLCLK, MK_LBUTTON, At(250, 200));
    EXPECT_TRUE(Has(gSteps, "FieldMouseDown 7"));
}

TEST_F(MainHandler, TheSetCursorMessageTakesThePointersPlace) {
    sb::Stack s = ClickStack(0);
    // Object 0 is the button, the first one ClickStack adds, and (60, 30) lies on it.
    s.cards[0].objects[0].U16(button_record::kCursorID, 28016);
    Open(s);
    HCURSOR before = GetCursor();
    // The platform sends the set-cursor message before the move is posted.
    win::input::Mouse(WM_MOUSEMOVE, 60, 30);
    EXPECT_EQ(GetCursor(), LoadObjectCursor(28016));
    EXPECT_NE(GetCursor(), before);
    EXPECT_FALSE(Saw(WM_SETCURSOR));
}

// ---- Keys ----

TEST_F(MainHandler, ShiftAndCtrlTogetherShowTheButtonOutlines) {
    // The outlines need both keys: Shift alone leaves the count at 0, Ctrl on top of it gives 1,
    // and letting go of either one takes it back to 0.
    Open(ClickStack(0));
    SendMessage(window_, WM_KEYDOWN, VK_SHIFT, 1);
    EXPECT_EQ(ButtonOutlinesShown, 0u);
    SendMessage(window_, WM_KEYDOWN, VK_CONTROL, 1);
    EXPECT_EQ(ButtonOutlinesShown, 1u);
    SendMessage(window_, WM_KEYUP, VK_SHIFT, 1);
    EXPECT_EQ(ButtonOutlinesShown, 0u);
    SendMessage(window_, WM_KEYUP, VK_CONTROL, 1);
    // Losing the focus forgets the keys held.
    SendMessage(window_, WM_KEYDOWN, VK_SHIFT, 1);
    SendMessage(window_, WM_KILLFOCUS, 0, 0);
    SendMessage(window_, WM_KEYDOWN, VK_CONTROL, 1);
    // Shift went down before the focus was lost and no longer counts, so Ctrl stands alone here.
    EXPECT_EQ(ButtonOutlinesShown, 0u);
}

TEST_F(MainHandler, EnterPressesTheDefaultButtonElseGoesToTheField) {
    sb::Stack s = ClickStack(0);
    Open(s);
    SendMessage(window_, WM_CHAR, 13, 1);
    // Without a default button the press is tried first and finds none, and only then does the
    // character go to the field.
    EXPECT_EQ(Only(gSteps, {"PressDefaultButton", "FieldKeyChar"}),
              (std::vector<std::string>{"PressDefaultButton", "FieldKeyChar 13"}));

    // Shape 1 makes this the default button; the Go button has shape 2.
    s.cards[0].Add(sb::Button(kDefaultButtonId, {10, 100, 110, 140}, "OK").U16(button_record::kShape, 1));
    // The stack opened first is dropped before the changed one is loaded in its place.
    DiscardStack();
    Open(s);
    SendMessage(window_, WM_CHAR, 13, 1);
    EXPECT_EQ(Only(gSteps, {"PressDefaultButton", "FieldKeyChar"}), (std::vector<std::string>{"PressDefaultButton"}));
}

// ---- The modal pump step ----

TEST_F(MainHandler, APumpStepWithNothingWaitingOnlyFeedsTheSound) {
    // Empties the queue, repaints of the new window included, so that the pump step finds nothing.
    // The steps this records are cleared afterwards.
    Drain();
    gSteps.clear();
    EXPECT_EQ(ProcessOneEvent(), 0);
    EXPECT_EQ(gSteps, (std::vector<std::string>{"SoundIdle"}));
}

TEST_F(MainHandler, APumpStepDispatchesOneMessageAfterTheIdleWork) {
    Drain();
    PostMessage(window_, WM_USER + 3, 0, 0);
    gSteps.clear();
    EXPECT_EQ(ProcessOneEvent(), 1);
    // 1027 is WM_USER + 3, that is 1024 + 3. The sound is fed twice: at the start and again after
    // the idle work.
    const std::vector<std::string> expected = {"SoundIdle", "StepFrameAnimations", "AnimTimerProc", "SpriteIdle",
                                               "SoundIdle", "MoviesEvent 1027",    "Dispatch 1027"};
    // Then the handler has it.
    ASSERT_GE(gSteps.size(), expected.size());
    // The handler adds steps of its own once it has the message, so only the beginning is
    // compared. The size is checked first, as the range would otherwise reach past the end.
    std::vector<std::string> head(gSteps.begin(), gSteps.begin() + expected.size());
    EXPECT_EQ(head, expected);
    EXPECT_TRUE(Saw(WM_USER + 3));
    EXPECT_EQ(win::testing::QueuedMessageCount(), 0u);
}

// The answer is 1 even though the message stays in the queue: it tells that something was waiting,
// not that it was handled. The last two rows are held back for their first parameter alone, as
// another WM_USER message with 0 there is dispatched in the test before.
TEST_F(MainHandler, APumpStepLeavesInputForTheWaiter) {
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
    } cases[] = {
        {"mouse down", WM_LBUTTONDOWN, 0},           {"mouse move", WM_MOUSEMOVE, 0},
        {"right double click", WM_RBUTTONDBLCLK, 0}, {"key down", WM_KEYDOWN, 'A'},
        {"frame click", WM_NCLBUTTONDOWN, 2},        {"first parameter 3", WM_USER, 3},
        {"first parameter 5", WM_USER, 5},
    };
    for (const Case& c : cases) {
        // Takes out the message that the row before left in the queue, so the count of 1 below is
        // this row's own.
        Drain();
        gBrowserSaw.clear();
        PostMessage(window_, c.message, c.wParam, 0);
        EXPECT_EQ(ProcessOneEvent(), 1) << c.name;
        EXPECT_EQ(win::testing::QueuedMessageCount(), 1u) << c.name;
        EXPECT_FALSE(Saw(c.message)) << c.name;
    }
    // A key up is not one of them.
    Drain();
    PostMessage(window_, WM_KEYUP, 'A', 0);
    ProcessOneEvent();
    EXPECT_EQ(win::testing::QueuedMessageCount(), 0u);
}

// ---- Click actions ----

TEST_F(MainHandler, AClickActionDoesSomethingByItsKindsOrItsAnswer) {
    // Both extra resources must be in the builder's stack before Open loads it. Number 42 has no
    // action flag but the answer 3 and counts as doing something; 43 has only the launch flag and
    // does not.
    sb::Stack s = ClickStack(0);
    sb::Object answered = sb::Button(42);
    answered.U16(button_record::kAnswer, 3);
    s.resources.push_back({sb::Type("Actn"), 42, "", 0, sb::ButtonRecord(answered)});
    sb::Object launch = sb::Button(43);
    launch.U16(button_record::kActionFlags, button_record::kActLaunch);
    s.resources.push_back({sb::Type("Actn"), 43, "", 0, sb::ButtonRecord(launch)});
    Open(s);
    EXPECT_EQ(HasClickActions(0), 0);
    EXPECT_EQ(HasClickActions(99), 0);  // no such resource
    EXPECT_EQ(HasClickActions(kGoActn), 1);
    EXPECT_EQ(HasClickActions(kEmptyActn), 0);
    EXPECT_EQ(HasClickActions(42), 1);  // a test answer
    EXPECT_EQ(HasClickActions(43), 0);  // a launch alone is not among the kinds
}

}  // namespace
