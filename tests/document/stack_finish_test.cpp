// What an opened stack brings with it: its settings, its card size and
// depth, its title and home-stack note, and a clean slate for the answers
// and the changed flag.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/palette.h"
#include "display/screen_bitmap.h"
#include "document/card_list.h"
#include "document/card_navigation.h"
#include "document/resource_store.h"
#include "document/stack_conversion.h"
#include "document/stack_file.h"
#include "document/stack_open.h"
#include "document/stack_resources.h"
#include "host/file_slots.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "host/player_startup.h"
#include "host/preferences_file.h"
#include "host/stack_changes.h"
#include "host/window_helpers.h"
#include "objects/action_record.h"
#include "objects/button_record.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/controls/menus.h"
#include "platform/win/windows/window.h"
#include "support/document_fixture.h"
#include "support/temp_folder.h"

namespace sb = stack_builder;

namespace {

// Passes every message to the default procedure, so the windows in these tests keep a title and a
// size but add no behaviour of their own that could change what an open does to them.
win::LRESULT PlainProc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) {
    return win::DefWindowProc(w, m, wp, lp);
}

// Each test starts with a 32-bit display and a player window already in place, because opening a
// stack sizes and titles existing windows. Most tests then build a stack in memory, load it and
// compare the player's globals with it.
class StackFinishTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        StartDisplay(32);
    }
    // The result of RegisterClass is ignored: tests that also need a frame window come here a
    // second time, when the class name is already registered. The 512 by 342 start size differs
    // from the 640 by 480 that one test expects after its open.
    static win::HWND MakeWindow(const char* title) {
        win::WNDCLASS wc;
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "StackFinishTestWindow";
        win::RegisterClass(&wc);
        return win::CreateWindowEx(0, "StackFinishTestWindow", title, win::WS_POPUP, 0, 0, 512, 342, 0, 0, 0, nullptr);
    }
    // May be called again within a test to change the depth; the window from the first call is
    // then kept. The ASSERT ends only this function when it fails, not the test that called it.
    void StartDisplay(int depth) {
        win::SetDisplayDepth(depth);
        SetScreenDepth(0);
        if (!gPlayerWindow) gPlayerWindow = MakeWindow("before");
        ASSERT_NE(gPlayerWindow, 0u);
    }
    // Loads s from a file named name in the temporary folder.
    int LoadNamed(const sb::Stack& s, const char* name) {
        std::string path = WriteTemp(sb::Build(s).bytes);
        // Keeps the folder and replaces the file name: "/tmp/a/x1" has its last slash at 6, so the
        // first 7 characters stay and "Quiz.skx" gives "/tmp/a/Quiz.skx". The name matters because
        // the window title and the home-stack note depend on it.
        std::string named = path.substr(0, path.rfind('/') + 1) + name;
        EXPECT_EQ(std::rename(path.c_str(), named.c_str()), 0);
        // The path WriteTemp returned no longer exists after the rename, so the new one is
        // recorded as well.
        temps_.push_back(named);
        SetSlotHostPath(1, named);
        return LoadStack();
    }
    static std::string Title() {
        char title[160] = {};
        win::GetWindowText(gPlayerWindow, title, sizeof title);
        return title;
    }
    static sb::Stack TwoCards() {
        sb::Stack s;
        s.AddCard(1);
        s.AddCard(2);
        return s;
    }
};

TEST_F(StackFinishTest, HeaderSettingsBecomeThePlayers) {
    struct Case {
        uint16_t word;     // every flag word of the header
        uint16_t present;  // mode, flags and value
        int flag;          // what the player's flags become
        uint16_t value;    // the presentation value after the fix-up
    };
    // The first case turns everything on and keeps presentation value 2. The second turns
    // everything off and stores 0, which the open raises to 1, while mode and flags stay 0.
    for (const Case& c : std::vector<Case>{{1, 2, 1, 2}, {0, 0, 0, 1}}) {
        SCOPED_TRACE(c.word);
        sb::Stack s = TwoCards();
        s.timersOn = s.autoSave = s.showCardNumber = s.locked = c.word;
        // Ignoring extra clicks is a bit in the header's flags, unlike the four settings above,
        // which have a word each.
        s.flags = c.word ? stack_header::kFlagIgnoreClicks : 0;
        s.presentMode = s.presentFlags = s.presentValue = c.present;
        // The player's settings from before the open must not survive it.
        gTimersOn = gAutoSave = gShowCardNumber = gStackLocked = gIgnoreExtraClicks = !c.flag;
        // 7 is none of the values expected below (0, 1 or 2), so a setting the open failed to
        // write would show.
        gPresentMode = gPresentFlags = gPresentValue = 7;
        ASSERT_EQ(Load(s), 0);
        EXPECT_EQ(gTimersOn, c.flag);
        EXPECT_EQ(gAutoSave, c.flag);
        EXPECT_EQ(gShowCardNumber, c.flag);
        EXPECT_EQ(gStackLocked, c.flag);
        EXPECT_EQ(gIgnoreExtraClicks, c.flag);
        EXPECT_EQ(gPresentMode, c.present);
        EXPECT_EQ(gPresentFlags, c.present);
        EXPECT_EQ(gPresentValue, c.value);
        // The stack and its resources are released before the next case, so that each load starts
        // with nothing open.
        DiscardStack();
        CloseStackResources(0);
    }
}

TEST_F(StackFinishTest, A640By480StackOpensAt640By480WithItsTitle) {
    gFrameWindow = MakeWindow("frame");
    sb::Stack s = TwoCards();
    // The size is set in the header and again in each card, so the two agree throughout the file.
    s.cardWidth = 640;
    s.cardHeight = 480;
    for (sb::Card& c : s.cards) {
        c.width = 640;
        c.height = 480;
    }
    s.timersOn = 0;
    s.presentFlags = 0;  // no frame: the window is the card
    ASSERT_EQ(LoadNamed(s, "Big Card.skx"), 0);
    EXPECT_EQ(gCardWidth, 640);
    EXPECT_EQ(gCardHeight, 480);
    EXPECT_EQ(gCardRect.right, 640);
    EXPECT_EQ(gCardRect.bottom, 480);
    EXPECT_EQ(gTimersOn, 0);
    int width = 0, height = 0, depth = 0;
    GetScreenSize(&width, &height, &depth);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    win::RECT frame{};
    // The frame is a WS_POPUP window without caption, border or menu, so its outer rectangle can
    // equal the card size exactly.
    win::GetWindowRect(gFrameWindow, &frame);
    EXPECT_EQ(frame.right - frame.left, 640);
    EXPECT_EQ(frame.bottom - frame.top, 480);
    EXPECT_EQ(Title(), "Big Card.skx");
    EXPECT_STREQ(GetStackName(), "Big Card.skx");
    // What is made next takes the stack's size.
    Handle header = NewStackHeader();
    EXPECT_EQ(Native16(header, stack_header::kCardWidth), 640);
    EXPECT_EQ(Native16(header, stack_header::kCardHeight), 480);
    DisposeHandle(header);
}

TEST_F(StackFinishTest, DepthsFollowTheStackAndTheScreen) {
    struct Case {
        int stackDepth, screenDepth;
        int16_t playerDepth, convertDepth;
    };
    // In these cases the player's depth is the screen's and the conversion depth is the smaller of
    // the two. An 8-bit stack on a 32-bit screen gives 32 and 8; a 32-bit stack on a 16-bit screen
    // gives 16 and 16.
    for (const Case& c : std::vector<Case>{{8, 32, 32, 8}, {32, 16, 16, 16}, {16, 16, 16, 16}, {8, 8, 8, 8}}) {
        SCOPED_TRACE(std::to_string(c.stackDepth) + " on " + std::to_string(c.screenDepth));
        StartDisplay(c.screenDepth);
        sb::Stack s = TwoCards();
        s.depth = uint16_t(c.stackDepth);
        gConvertDepth = int16_t(c.screenDepth);  // as the start-up leaves it
        ASSERT_EQ(Load(s), 0);
        EXPECT_EQ(gStackDepth, c.playerDepth);
        EXPECT_EQ(gConvertDepth, c.convertDepth);
        // The header in memory is rewritten too: the stack built with depth 8 reads back 32 on the
        // 32-bit screen.
        EXPECT_EQ(Native16(gStackHeader, stack_header::kDepth), c.playerDepth);
        DiscardStack();
        CloseStackResources(0);
    }
}

TEST_F(StackFinishTest, AnOpenedStackHasAFileAndNoChangesNorAnswers) {
    sb::Stack s = TwoCards();
    s.cards[0].bkgndKind = 1;
    s.cards[0].picture.colourTable = sb::MacColourTable(2, true);
    s.cards[0].picture.data = sb::StoredLZRW1({1, 2, 3, 4});
    sb::Built built = sb::Build(s);
    // File bytes where the card holds its answer's handle.
    for (size_t at : built.cardOffsets) PutBE32(&built.bytes[at + 24], 0x12345678);
    // The word after the answer gets a pattern of its own, so clearing four bytes too many would
    // turn it to zero and fail the comparison below.
    for (size_t at : built.cardOffsets) PutBE32(&built.bytes[at + 28], 0x0A0B0C0D);
    // Both start opposite to what the open must leave: no file, and a pending change.
    gStackHasFile = 0;
    SetStackChanged();
    ASSERT_EQ(Load(built.bytes), 0);
    EXPECT_EQ(gStackHasFile, 1);
    EXPECT_EQ(IsStackChanged(), 0);
    // The Macintosh colour table marks the stack without flag 0x10.
    EXPECT_EQ(IsMacStack(), 1);
    for (int i = 1; i <= CountCards(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Native32(GetCardByIndex(i), card_record::kAnswer), 0u);
        // Only the answer's word: the rest of the reserved bytes stay as read.
        EXPECT_EQ(Native32(GetCardByIndex(i), card_record::kAnswer + 4),
                  GetNative32(&built.bytes[built.cardOffsets[size_t(i - 1)] + 28]));
    }
}

TEST_F(StackFinishTest, TheTitleShowsTheCardNumberWhenTheStackAsks) {
    sb::Stack s = TwoCards();
    s.AddCard(3);
    // Card 3 differs from card 2 in these two background fields, and its numbered title has an
    // asterisk where card 2's has a dash.
    s.cards[2].bkgndKind = 3;
    s.cards[2].bkgndCardID = 1;
    s.showCardNumber = 1;
    win::SetWindowText(gPlayerWindow, "before");
    ASSERT_EQ(LoadNamed(s, "Quiz.skx"), 0);
    // Numbered titles wait for the card.
    EXPECT_EQ(Title(), "before");
    // The number comes from the current card, so gCurCard has to be set before the title is asked
    // for.
    gCurCard = GetCardByIndex(2);
    SetStackTitle(0);
    EXPECT_EQ(Title(), "Quiz.skx - Card 2");
    gCurCard = GetCardByIndex(3);
    SetStackTitle(0);
    EXPECT_EQ(Title(), "Quiz.skx * Card 3");
    // Turned off, the number goes at once, and the plain title then stays
    // until forced.
    PutNative16(DerefHandle(gStackHeader) + stack_header::kShowCardNumber, 0);
    SetStackTitle(0);
    EXPECT_EQ(Title(), "Quiz.skx");
    // Changes the window text without going through SetStackTitle. An unforced call leaves this
    // text alone; passing 1 writes the plain title again.
    win::SetWindowText(gPlayerWindow, "other");
    SetStackTitle(0);
    EXPECT_EQ(Title(), "other");
    SetStackTitle(1);
    EXPECT_EQ(Title(), "Quiz.skx");
}

TEST_F(StackFinishTest, AHomeStackIsNotedWhenOpened) {
    ASSERT_EQ(LoadNamed(TwoCards(), "Home.skx"), 0);
    EXPECT_EQ(gHomeStackKnown, 1);
    EXPECT_STREQ(gFileSlots[13].path, gFileSlots[1].path);
    DiscardStack();
    CloseStackResources(0);
    // Cleared by hand so that the 0 expected below shows that opening Other.skx did not set it,
    // rather than depending on the first open.
    gHomeStackKnown = 0;
    ASSERT_EQ(LoadNamed(TwoCards(), "Other.skx"), 0);
    EXPECT_EQ(gHomeStackKnown, 0);
}

TEST_F(StackFinishTest, AModuleWithoutARecordIsLookedForInTheModulesFolder) {
    // A program in a folder of the test's own, with its preferences beside it.
    swtest::TempFolder folder;
    // Slot 6 is set before the preference is written, because the preferences are kept beside the
    // program that this slot names. Only module 7 is given a file name; module 8 relies on its
    // record.
    SetSlotHostPath(6, folder.Write("player", std::string(1, '\0')));
    SetPrefString("ZEBIDs", "7", "Sparkle.zeb");
    char expected[kSlotPathSize];
    GetSlotFolder(6, expected);
    // strcat does not check the size, so the folder's path must leave room for these 17 characters
    // and the terminator.
    std::strcat(expected, "\\ZEBS\\Sparkle.zeb");
    sb::Object announced = sb::Button(40);
    // Flag 0x0008 announces that the button has a module action. Button 42 below holds the same
    // action for module 7 without the flag, and no lookup is expected for it.
    announced.U16(button_record::kActionFlags, 0x0008)
        .Add(sb::Action(action_record::kModule).U16(action_record::kModuleID, 7));
    sb::Object recorded = sb::Button(41);
    recorded.U16(button_record::kActionFlags, 0x0008)
        .Add(sb::Action(action_record::kModule).U16(action_record::kModuleID, 8));
    sb::Object unannounced = sb::Button(42);
    unannounced.Add(sb::Action(action_record::kModule).U16(action_record::kModuleID, 7));
    sb::Resource zebs;
    zebs.type = sb::Type("ZEBs");
    zebs.id = 8;
    zebs.data = {1, 2, 3, 4};
    sb::Resource action;
    action.type = sb::Type("Actn");
    action.id = 1;
    // The same announced button, stored as a resource instead of on a card, so the lookup must
    // also cover 'Actn' resources.
    action.data = sb::ButtonRecord(announced);
    struct Case {
        const char* what;
        std::vector<sb::Object> buttons;
        std::vector<sb::Resource> resources;
        bool lookedFor;
    };
    for (const Case& c : std::vector<Case>{{"a card's button", {announced}, {}, true},
                                           {"an 'Actn' resource", {}, {action}, true},
                                           {"a module with its record", {recorded}, {zebs}, false},
                                           {"a button that does not announce it", {unannounced}, {}, false}}) {
        SCOPED_TRACE(c.what);
        sb::Stack s = TwoCards();
        s.cards[1].objects = c.buttons;
        s.resources = c.resources;
        // Emptied before each load, so an empty path afterwards means no lookup took place and not
        // that an earlier case's result was cleared.
        gFileSlots[12] = FileSlot{};
        ASSERT_EQ(Load(s), 0);
        // The test never creates Sparkle.zeb. Slot 12 therefore records where the module was
        // looked for, and its absence must not raise an alert during the open.
        EXPECT_TRUE(Alerts().empty());
        EXPECT_STREQ(gFileSlots[12].path, c.lookedFor ? expected : "");
        EXPECT_STREQ(gFileSlots[12].name, c.lookedFor ? "Sparkle.zeb" : "");
        // The scan leaves no resource loaded behind it.
        if (!c.resources.empty()) {
            // With loading off, GetResource returns an empty handle for a resource that is not in
            // memory, so size 0 shows the scan let it go. Loading must be turned on again, or the
            // next case would get empty handles too.
            SetResLoad(0);
            EXPECT_EQ(GetHandlSize(GetResource(c.resources[0].type, c.resources[0].id)), 0u);
            SetResLoad(1);
        }
        DiscardStack();
        CloseStackResources(0);
    }
}

TEST_F(StackFinishTest, NewCardsFillTheMenuBarWordAndBlankOnesEraseTheScreen) {
    gFrameWindow = MakeWindow("frame");
    // The frame has a menu for the first new card and none for the second, which is what the menu
    // bar word of 1 and then 0 reflects.
    win::SetMenu(gFrameWindow, win::LoadMenu(gInstance, "SW"));
    ASSERT_EQ(Load(TwoCards()), 0);
    // The player's own colours: the stored screen takes its table from them.
    InitPalette(gPlayerWindow);
    gCurCard = GetCardByIndex(1);
    gCurCardID = GetCardID(gCurCard);
    auto paintBlack = [] {
        win::HDC screen = GetScreenDC(0);
        win::RECT all{0, 0, gCardWidth, gCardHeight};
        win::FillRect(screen, &all, win::HBRUSH(win::GetStockObject(win::BLACK_BRUSH)));
        ReleaseScreenDC(screen);
    };
    paintBlack();
    // The new card's picture is the screen stored by the stack writer; until
    // it is stored, showing the card would erase the screen by itself.
    CardNavigationCalls calls = gCardNavigationCalls;
    // The whole call table was copied first and is put back right after NewCard, so the second
    // card below is made with the real showCard.
    gCardNavigationCalls.showCard = [](Handle, int16_t, int16_t, uint32_t) {};
    Handle kept = NewCard(0, 0);
    gCardNavigationCalls = calls;
    ASSERT_NE(kept, 0u);
    EXPECT_EQ(Native16(kept, card_record::kMenuBar), 1);
    EXPECT_EQ(win::testing::SurfaceColor(GetScreenBitmap(), 5, 5), win::RGB(0, 0, 0));
    win::HMENU menu = win::GetMenu(gFrameWindow);
    // The menu is detached before it is destroyed, so the frame never refers to a dead handle.
    win::SetMenu(gFrameWindow, 0);
    win::DestroyMenu(menu);
    // The screen is still black at this point, as the pixel check above confirmed, so the white
    // pixel expected below cannot be left over from earlier.
    Handle blank = NewCard(1, 0);
    ASSERT_NE(blank, 0u);
    EXPECT_EQ(Native16(blank, card_record::kMenuBar), 0);
    EXPECT_EQ(win::testing::SurfaceColor(GetScreenBitmap(), 5, 5), win::RGB(255, 255, 255));
}

}  // namespace
