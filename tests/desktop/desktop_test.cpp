// The desktop backend on SDL's offscreen video and dummy audio drivers:
// windows show their surfaces, SDL's input reaches the window procedures
// as messages, the clock is real and a busy wait sleeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "desktop/offscreen_drivers.h"
#include "platform/win/backend.h"
#include "platform/win/desktop/desktop_sdl.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/headless/headless.h"
#include "platform/win/system/resources.h"
#include "platform/win/drawing/system_look.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/cursors.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/system/clock.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"

using namespace win;

namespace {

// One message as Recorder got it. Tests clear the log, push SDL events or call the window
// functions, pump, and then pick messages out with Of.
struct Received {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// The log outlives each test, so SetUp empties it, and tests clear it again once their windows'
// creation messages have gone by.
std::vector<Received>& Log() {
    static std::vector<Received> log;
    return log;
}

// Records a message before acting on it, so the log holds the order of arrival, including messages
// sent directly during window calls.
LRESULT Recorder(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Log().push_back({hwnd, msg, wp, lp});
    if (msg == WM_CLOSE) return 0;  // the test decides when a window goes
    return DefWindowProc(hwnd, msg, wp, lp);
}

// Returns copies in order of arrival, so a result stays valid when the log grows or is cleared.
std::vector<Received> Of(UINT msg) {
    std::vector<Received> out;
    for (const Received& r : Log())
        if (r.msg == msg) out.push_back(r);
    return out;
}

TEST(DesktopStart, WithoutADisplayTheDesktopDoesNotStartAndHeadlessStays) {
    // All three are cleared, because any one of them could lead SDL to a video driver. The change
    // holds for the whole process; the Desktop fixture calls UseOffscreenDrivers before it starts
    // SDL.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    const bool started = backend::UseDesktop();
    if (started) {
        // The name is copied into a string first, since SDL owns the original and LeaveDesktop
        // comes before its use.
        const std::string driver = SDL_GetCurrentVideoDriver();
        backend::LeaveDesktop();
        // SDL's stand-ins for a display never count as one.
        ASSERT_NE(driver, "offscreen");
        ASSERT_NE(driver, "dummy");
        GTEST_SKIP() << "this machine has a display without X or Wayland: " << driver;
    }
    // The same clock function in both tables shows that the headless backend is still current, and
    // SDL's video must not be left half started.
    EXPECT_EQ(backend::Current().now, backend::Headless().now);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

// Runs each test on a fresh window system with the desktop backend in use. SetUp picks the
// drivers, resets, then starts the backend; TearDown resets the windows while that backend is
// still there, and only then leaves it.
class Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        UseOffscreenDrivers();
        win::testing::ResetWindowSystem();
        headless::ClearScript();
        ASSERT_TRUE(backend::UseDesktop()) << SDL_GetError();
        Log().clear();
        WNDCLASS wc;
        wc.lpfnWndProc = Recorder;
        wc.lpszClassName = "DesktopRecorder";
        // Without CS_DBLCLKS a second quick press would arrive as another WM_LBUTTONDOWN, and the
        // double-click test could not pass.
        wc.style = CS_DBLCLKS;
        RegisterClass(&wc);
    }
    void TearDown() override {
        win::testing::ResetWindowSystem();
        backend::LeaveDesktop();
    }

    // A shown top-level window with a client area of w x h.
    HWND MakeTop(int w, int h, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, HWND owner = 0) {
        // The rectangle grows outwards from the client area, so left and top can turn negative;
        // the differences give the outer size that CreateWindowEx takes.
        RECT r{0, 0, w, h};
        AdjustWindowRectEx(&r, style, FALSE, 0);
        HWND hwnd = CreateWindowEx(0, "DesktopRecorder", "Card", style, 40, 30, r.right - r.left, r.bottom - r.top,
                                   owner, 0, 0, nullptr);
        EXPECT_NE(hwnd, 0u);
        return hwnd;
    }
    HWND MakeChild(HWND parent, int x, int y, int w, int h) {
        return CreateWindowEx(0, "DesktopRecorder", "", WS_CHILD | WS_VISIBLE, x, y, w, h, parent, 0, 0, nullptr);
    }
    static void Pump() {
        MSG m;
        // The limit ends the loop if messages never run out, as with a window that stays invalid
        // and asks for WM_PAINT each time. TranslateMessage has to come before dispatch, as it
        // makes the WM_CHAR of a key press.
        for (int n = 0; n < 10000 && PeekMessage(&m, 0, 0, 0, PM_REMOVE); ++n) {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
    // Draws straight to the window outside WM_PAINT, so the result reaches the SDL window only at
    // a later wait such as WaitTick.
    static void Fill(HWND hwnd, COLORREF color) {
        HDC dc = GetDC(hwnd);
        RECT r;
        GetClientRect(hwnd, &r);
        HBRUSH b = CreateSolidBrush(color);
        FillRect(dc, &r, b);
        DeleteObject(b);
        ReleaseDC(hwnd, dc);
    }
    // What the SDL window shows, 0x00RRGGBB row by row.
    static std::vector<uint32_t> Shown(HWND hwnd, int* w, int* h) {
        // Reads SDL's own surface rather than the window's pixels, so it tells what was presented,
        // not just what was drawn. On failure w and h keep the caller's values.
        SDL_Surface* s = SDL_GetWindowSurface(desktop::SdlWindowOf(hwnd));
        EXPECT_NE(s, nullptr);
        if (!s) return {};
        *w = s->w;
        *h = s->h;
        std::vector<uint32_t> px(size_t(s->w) * s->h);
        // Converts from whatever format and row pitch the SDL surface has to tightly packed 32-bit
        // pixels.
        SDL_ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_RGB888, px.data(),
                          s->w * 4);
        // The top byte of this format carries no colour; clearing it lets pixels be compared with
        // plain 0xRRGGBB values.
        for (uint32_t& p : px) p &= 0xFFFFFF;
        return px;
    }
    // SDL_PushEvent gives 1 for a queued event, 0 for a filtered one and a negative number on
    // error. A failed assertion here leaves only Push, not the test that called it.
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static SDL_Event Button(HWND hwnd, Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        // SDL events name their window by ID, and x and y are relative to that window, so the HWND
        // must have a shown SDL window.
        e.button.windowID = SDL_GetWindowID(desktop::SdlWindowOf(hwnd));
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    // Names no window: the ID stays 0. Scancode and modifiers stay 0 too, so the virtual key must
    // follow from the keycode alone.
    static SDL_Event Key(Uint32 type, SDL_Keycode sym) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        return e;
    }
    static SDL_Event Text(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // The event holds its text in a small fixed array, so a longer string would be cut.
        SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
        return e;
    }
    static SDL_Event WindowEvent(HWND hwnd, Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(desktop::SdlWindowOf(hwnd));
        e.window.event = event;
        return e;
    }
};

TEST_F(Desktop, AWindowShowsItsSurfaceWithItsChildrenClippedToTheirParents) {
    for (int depth : {32, 16, 8}) {
        SCOPED_TRACE(depth);
        // The three fill colours are pure red, green and blue, which are expected back exactly
        // even at 16 and 8 bits.
        SetDisplayDepth(depth);
        HWND top = MakeTop(120, 80);
        HWND child = MakeChild(top, 20, 10, 50, 30);
        HWND grandchild = MakeChild(child, 40, 20, 30, 30);  // sticks out of the child on two sides
        Pump();
        Fill(top, RGB(255, 0, 0));
        Fill(child, RGB(0, 0, 255));
        Fill(grandchild, RGB(0, 255, 0));
        WaitTick();  // drawn outside paint messages: shown at the next wait

        int w = 0, h = 0;
        const std::vector<uint32_t> shown = Shown(top, &w, &h);
        ASSERT_EQ(w, 120);
        ASSERT_EQ(h, 80);
        auto expected = [](int x, int y) -> uint32_t {
            // The child covers x 20 to 69 and y 10 to 39. The grandchild starts at 60,30 and would
            // reach 89,59, so only the 10 x 10 pixels up to 69,39 stay in view.
            if (x >= 60 && x < 70 && y >= 30 && y < 40) return 0x00FF00;  // the grandchild, within the child
            if (x >= 20 && x < 70 && y >= 10 && y < 40) return 0x0000FF;
            return 0xFF0000;
        };
        // Counts every wrong pixel but reports only the first four, so that a wholly wrong picture
        // does not flood the output.
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (shown[size_t(y) * w + x] != expected(x, y) && ++wrong < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << shown[size_t(y) * w + x];
        EXPECT_EQ(wrong, 0);
        DestroyWindow(top);
    }
}

// A picture control without a picture leaves what its dialog draws beneath
// it in view (the alert draws its own picture there); one holding an icon
// shows the icon on its face.
TEST_F(Desktop, AnEmptyPictureControlShowsItsParentsDrawing) {
    HWND top = MakeTop(100, 60);
    HWND empty = CreateWindowEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_ICON, 4, 4, 32, 32, top, 0, 0, nullptr);
    HWND full = CreateWindowEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_ICON, 50, 4, 32, 32, top, 0, 0, nullptr);
    ASSERT_NE(empty, 0u);
    ASSERT_NE(full, 0u);
    // Only this control gets an icon; the two are otherwise alike, so a difference between them
    // comes from the icon.
    SendMessage(full, STM_SETICON, WPARAM(LoadIcon(0, IDI_HAND)), 0);
    Pump();
    // The parent is filled after both controls have painted. RGB(10, 200, 90) is 0x0AC85A in the
    // form Shown returns, the value counted below.
    Fill(top, RGB(10, 200, 90));
    WaitTick();
    int w = 0, h = 0;
    const std::vector<uint32_t> shown = Shown(top, &w, &h);
    ASSERT_EQ(w, 100);
    int parent = 0, parentInIcon = 0;
    for (int y = 4; y < 36; ++y) {
        for (int x = 4; x < 36; ++x) parent += shown[size_t(y) * w + x] == 0x0AC85A;
        for (int x = 50; x < 82; ++x) parentInIcon += shown[size_t(y) * w + x] == 0x0AC85A;
    }
    EXPECT_EQ(parent, 32 * 32);
    EXPECT_EQ(parentInIcon, 0);
    DestroyWindow(top);
}

TEST_F(Desktop, APaintedWindowIsPresentedAtOnceAndMatchesItsSurface) {
    HWND top = MakeTop(64, 48);
    Pump();
    PAINTSTRUCT ps;
    InvalidateRect(top, nullptr, FALSE);
    HDC dc = BeginPaint(top, &ps);
    // With i at most 47, red ends at 235 and green at 20, so no channel wraps and each pixel of
    // the diagonal has its own colour.
    for (int i = 0; i < 48; ++i) SetPixel(dc, i, i, RGB(i * 5, 255 - i * 5, 17));
    EndPaint(top, &ps);

    std::vector<uint32_t> surface;
    int sw = 0, sh = 0, w = 0, h = 0;
    ASSERT_TRUE(CopyWindowPixels(top, &surface, &sw, &sh));
    // No WaitTick or Pump comes between EndPaint and this look, so equal pixels mean that EndPaint
    // itself presented the window.
    EXPECT_EQ(Shown(top, &w, &h), surface);
    EXPECT_EQ(w, sw);
    EXPECT_EQ(h, sh);
}

TEST_F(Desktop, ShownTopLevelAndOwnedWindowsHaveSdlWindowsHiddenAndDestroyedOnesGo) {
    HWND top = MakeTop(100, 60);
    HWND popup = MakeTop(40, 20, WS_POPUP | WS_BORDER | WS_VISIBLE, top);
    HWND child = MakeChild(top, 0, 0, 10, 10);
    ASSERT_NE(desktop::SdlWindowOf(top), nullptr);
    ASSERT_NE(desktop::SdlWindowOf(popup), nullptr);
    // A child is drawn into its top-level window's SDL window and has none of its own.
    EXPECT_EQ(desktop::SdlWindowOf(child), nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(desktop::SdlWindowOf(top)), "Card");
    EXPECT_TRUE(SDL_GetWindowFlags(desktop::SdlWindowOf(popup)) & SDL_WINDOW_BORDERLESS);

    SetWindowText(top, "Caf\xE9");
    SetWindowPos(top, 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // The code page's single byte E9 must reach SDL as the two UTF-8 bytes C3 A9.
    EXPECT_STREQ(SDL_GetWindowTitle(desktop::SdlWindowOf(top)), "Caf\xC3\xA9");

    ShowWindow(popup, SW_HIDE);
    // Hiding removes the SDL window instead of keeping it hidden, so a pointer from SdlWindowOf
    // must not be kept across ShowWindow.
    EXPECT_EQ(desktop::SdlWindowOf(popup), nullptr);
    ShowWindow(popup, SW_SHOW);
    EXPECT_NE(desktop::SdlWindowOf(popup), nullptr);
    DestroyWindow(top);  // its owned popup goes with it
    EXPECT_EQ(desktop::SdlWindowOf(top), nullptr);
    EXPECT_EQ(desktop::SdlWindowOf(popup), nullptr);
}

TEST_F(Desktop, MouseEventsReachTheWindowUnderThemInClientCoordinates) {
    HWND top = MakeTop(100, 60);
    HWND child = MakeChild(top, 50, 0, 50, 60);
    Pump();
    Log().clear();
    // The child begins at x 50, so the presses at x 10 belong to the parent, while 70,5 becomes
    // 20,5 in the child.
    Push(Button(top, SDL_MOUSEBUTTONDOWN, 10, 20));
    Push(Button(top, SDL_MOUSEBUTTONUP, 10, 20));
    Push(Button(top, SDL_MOUSEBUTTONDOWN, 70, 5));  // over the child
    Pump();
    const auto downs = Of(WM_LBUTTONDOWN), ups = Of(WM_LBUTTONUP);
    ASSERT_EQ(downs.size(), 2u);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(downs[0].hwnd, top);
    EXPECT_EQ(downs[0].lParam, MAKELPARAM(10, 20));
    EXPECT_EQ(ups[0].lParam, MAKELPARAM(10, 20));
    EXPECT_EQ(downs[1].hwnd, child);
    EXPECT_EQ(downs[1].lParam, MAKELPARAM(20, 5));
    EXPECT_FALSE(Of(WM_SETCURSOR).empty());  // before each mouse message
}

TEST_F(Desktop, TwoQuickPressesInOnePlaceAreADoubleClickEvenAfterALongIdle) {
    HWND top = MakeTop(100, 60);
    Pump();
    Log().clear();
    // Input that comes after a while with no message taken is stamped with
    // the time it comes, not the time of the last message.
    SDL_Delay(GetDoubleClickTime() + 100);
    // Each pair is pumped before the next is pushed, so the second press is judged against a first
    // one already taken. It replaces the second WM_LBUTTONDOWN, hence one of each below.
    for (int i = 0; i < 2; ++i) {
        Push(Button(top, SDL_MOUSEBUTTONDOWN, 30, 30));
        Push(Button(top, SDL_MOUSEBUTTONUP, 30, 30));
        Pump();
    }
    EXPECT_EQ(Of(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(Of(WM_LBUTTONDBLCLK).size(), 1u);
}

TEST_F(Desktop, KeysBecomeVirtualKeysAndTextComesOnceInTheCodePage) {
    HWND top = MakeTop(100, 60);
    Pump();
    // The pushed key events name no window, so the focus decides who receives them; the last loop
    // checks that nothing went elsewhere.
    SetFocus(top);
    Log().clear();
    // A letter: its key message makes the character; SDL's text for the
    // same press does not make it again.
    Push(Key(SDL_KEYDOWN, SDLK_a));
    Push(Text("a"));
    Push(Key(SDL_KEYUP, SDLK_a));
    Push(Key(SDL_KEYDOWN, SDLK_RETURN));
    Push(Key(SDL_KEYUP, SDLK_RETURN));
    Push(Key(SDL_KEYDOWN, SDLK_F5));
    Push(Text("\xC3\xA9"));       // é
    Push(Text("\xE2\x82\xAC!"));  // € and !
    Push(Text("\xE4\xB8\xAD"));   // outside the code page: dropped
    Pump();
    std::vector<WPARAM> keys, chars;
    for (const Received& r : Of(WM_KEYDOWN)) keys.push_back(r.wParam);
    for (const Received& r : Of(WM_CHAR)) chars.push_back(r.wParam);
    // The lower-case keycode gives the upper-case virtual key 'A', and F5 is VK_F1 + 4 as the
    // function keys are numbered in a row. Text events add no key messages.
    EXPECT_EQ(keys, (std::vector<WPARAM>{'A', WPARAM(VK_RETURN), WPARAM(VK_F1 + 4)}));
    // The characters of key messages come as they are translated, after the
    // input already queued.
    std::sort(chars.begin(), chars.end());
    // Sorted by value: Return is 13, then '!', one 'a', the euro sign at 0x80 and the accented e
    // at 0xE9. A second 'a' would mean that SDL's text was not matched to its key press.
    EXPECT_EQ(chars, (std::vector<WPARAM>{WPARAM(VK_RETURN), '!', 'a', 0x80, 0xE9}));
    // F5 is pressed but never released here, so only A and Return have a key-up.
    EXPECT_EQ(Of(WM_KEYUP).size(), 2u);
    for (const Received& r : Log()) EXPECT_EQ(r.hwnd, top);
}

TEST_F(Desktop, TheCloseBoxPostsCloseAndFocusActivates) {
    HWND first = MakeTop(100, 60);
    HWND second = MakeTop(100, 60);
    Pump();
    // The window made last starts out active, so the focus event for the first one has a visible
    // effect.
    ASSERT_EQ(GetActiveWindow(), second);
    Log().clear();
    Push(WindowEvent(first, SDL_WINDOWEVENT_FOCUS_GAINED));
    Push(WindowEvent(first, SDL_WINDOWEVENT_CLOSE));
    Pump();
    EXPECT_EQ(GetActiveWindow(), first);
    const auto closes = Of(WM_CLOSE);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].hwnd, first);
    // Recorder answers WM_CLOSE with 0 instead of passing it on, since DefWindowProc would destroy
    // the window.
    EXPECT_TRUE(IsWindow(first));  // only the program closes it
}

TEST_F(Desktop, TheClockRunsInRealTimeAndTimersFireOnIt) {
    HWND top = MakeTop(100, 60);
    SDL_Delay(40);  // no message taken meanwhile: the timer's period still starts when it is set
    const DWORD start = GetTickCount();
    // With no callback given, the timer arrives as WM_TIMER, which stops the loop below and is
    // left in m undispatched.
    SetTimer(top, 7, 30, nullptr);
    MSG m;
    while (GetMessage(&m, 0, 0, 0) && m.message != WM_TIMER) DispatchMessage(&m);
    EXPECT_EQ(m.message, UINT(WM_TIMER));
    // The unsigned difference stays right even if the tick count wraps between the two readings.
    EXPECT_GE(GetTickCount() - start, 30u);
    SYSTEMTIME t;
    GetLocalTime(&t);
    EXPECT_GE(t.wYear, 2024);
}

TEST_F(Desktop, ABusyWaitStepPresentsAndSleepsWithoutDispatching) {
    HWND top = MakeTop(30, 20);
    Pump();
    Log().clear();
    // One message waits in the program's own queue and one event in SDL's; the wait must leave
    // both where they are.
    PostMessage(top, WM_USER, 0, 0);
    Push(Button(top, SDL_MOUSEBUTTONDOWN, 5, 5));
    Fill(top, RGB(1, 2, 3));
    const DWORD before = GetTickCount();
    // WaitTick returns the tick count after its sleep, so the difference from before is the time
    // it took, at least one millisecond.
    const DWORD after = WaitTick();
    EXPECT_GE(after - before, 1u);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(win::testing::QueuedMessageCount(), 1u);  // the mouse waits in SDL's queue
    int w = 0, h = 0;
    EXPECT_EQ(Shown(top, &w, &h)[0], 0x010203u);
    Pump();
    // Both inputs arrive once the queues are pumped, so the wait delayed them without losing or
    // repeating either.
    EXPECT_EQ(Of(WM_USER).size(), 1u);
    EXPECT_EQ(Of(WM_LBUTTONDOWN).size(), 1u);
}

TEST_F(Desktop, AnInputWaitWithNothingShownOrDueEnds) {
    MSG m;
    // With no window, timer or posted message, nothing could ever end the wait. GetMessage returns
    // FALSE, as it does for WM_QUIT, so a message loop ends instead of hanging.
    EXPECT_FALSE(GetMessage(&m, 0, 0, 0));
}

// What a modal dialog shows while its loop runs, read from a timer in it.
struct DialogSeen {
    // Holds 0x00RRGGBB values row by row, width to a row, and stays empty if no surface could be
    // read.
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    RECT text{}, button{};  // in the dialog's client coordinates
    // Counts timer ticks, whether or not a surface was there, which bounds the retries in
    // LookedAtDialog.
    int looks = 0;
};

// Static storage carries the result out of the dialog procedure, which is gone by the time the
// test looks. The test resets it before opening the dialog.
DialogSeen& Seen() {
    static DialogSeen seen;
    return seen;
}

RECT ItemRect(HWND dlg, int id) {
    HWND item = GetDlgItem(dlg, id);
    RECT r;
    GetClientRect(item, &r);
    // GetClientRect gives a rectangle starting at 0,0 in the item, so both corners are mapped to
    // get its place in the dialog.
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    MapWindowPoints(item, dlg, corners, 2);
    return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// Pixels within r dark enough to be text or an edge, not a face.
int DarkPixels(const DialogSeen& s, RECT r) {
    int n = 0;
    // The rectangle is cut to the picture, so an item that sticks out cannot index past the
    // pixels. With no picture yet, height is 0 and the count is 0.
    for (LONG y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, s.height); ++y)
        for (LONG x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, s.width); ++x) {
            const uint32_t p = s.pixels[size_t(y) * s.width + size_t(x)];
            // All three channels must be below 0x50: black counts, but a dark blue such as
            // 0x000080 does not.
            if (((p >> 16) & 0xFF) < 0x50 && ((p >> 8) & 0xFF) < 0x50 && (p & 0xFF) < 0x50) ++n;
        }
    return n;
}

// Drives the modal dialog from inside: it sets the text, looks at the SDL surface on each timer
// tick, and ends the dialog once text and button are visible or the tries run out.
INT_PTR LookedAtDialog(HWND dlg, UINT msg, WPARAM, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        SetDlgItemText(dlg, 51, "Sounds cannot be played.");
        ShowWindow(GetDlgItem(dlg, 50), SW_HIDE);
        // DialogBoxParam holds the test's thread until the dialog ends, so a timer is what gets a
        // look at it while its loop runs.
        SetTimer(dlg, 1, 100, nullptr);
        return TRUE;
    case WM_TIMER: {
        DialogSeen& s = Seen();
        SDL_Surface* surface = SDL_GetWindowSurface(desktop::SdlWindowOf(dlg));
        if (surface) {
            s.width = surface->w;
            s.height = surface->h;
            s.pixels.assign(size_t(s.width) * s.height, 0);
            SDL_ConvertPixels(s.width, s.height, surface->format->format, surface->pixels, surface->pitch,
                              SDL_PIXELFORMAT_RGB888, s.pixels.data(), s.width * 4);
        }
        s.text = ItemRect(dlg, 51);
        s.button = ItemRect(dlg, 52);
        // On a loaded machine the first ticks may come before the loop has
        // painted everything: look again for a while before ending.
        if (++s.looks < 50 && (DarkPixels(s, s.text) <= 20 || DarkPixels(s, s.button) <= 20)) return TRUE;
        // After 50 looks at 100 ms, about five seconds, the dialog ends even if still blank, so
        // the test fails on its counts rather than hanging. The 52 becomes DialogBoxParam's
        // result.
        EndDialog(dlg, 52);
        return TRUE;
    }
    default: return FALSE;
    }
}

TEST_F(Desktop, AModalDialogShowsItsTextAndButtonsWhileItsLoopRuns) {
    HWND top = MakeTop(200, 100);
    Pump();
    Seen() = DialogSeen{};
    EXPECT_EQ(DialogBoxParam(0, "DOGIEHELP", top, LookedAtDialog, 0), 52);
    const DialogSeen& s = Seen();
    ASSERT_FALSE(s.pixels.empty());
    EXPECT_GT(DarkPixels(s, s.text), 20) << "the text";
    EXPECT_GT(DarkPixels(s, s.button), 20) << "the default button's frame and label";
    // The button has its face, not the white a surface starts with.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // A COLORREF keeps red in its lowest byte, while the stored pixels keep it in the third, so
    // the channels are put in the other order before comparing.
    const uint32_t faceRgb = uint32_t(GetRValue(face)) << 16 | uint32_t(GetGValue(face)) << 8 | GetBValue(face);
    int faced = 0;
    for (LONG y = s.button.top; y < s.button.bottom && y < s.height; ++y)
        for (LONG x = s.button.left; x < s.button.right && x < s.width; ++x)
            faced += s.pixels[size_t(y) * s.width + size_t(x)] == faceRgb;
    // The face must fill more than half of the button's area; the rest is left for its frame and
    // label.
    EXPECT_GT(faced, (s.button.right - s.button.left) * (s.button.bottom - s.button.top) / 2);
}

TEST_F(Desktop, AMessageBoxThatCannotBeShownTakesItsDefaultButton) {
    // The window is deliberately not pumped, so its first paint is still due when the message box
    // is asked for.
    HWND top = MakeTop(100, 60);
    // The box holds the thread while it is up: what is damaged behind it is
    // painted before it comes.
    Log().clear();
    EXPECT_EQ(MessageBox(top, "Sound is missing.", "Player", MB_OK), IDOK);
    const auto paints = Of(WM_PAINT);
    ASSERT_FALSE(paints.empty());
    EXPECT_EQ(paints[0].hwnd, top);
    // MB_DEFBUTTON2 makes No the default. IDNO shows that the flag is followed, not merely the
    // first button taken.
    EXPECT_EQ(MessageBox(top, "Launch?", "Player", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(MessageBox(top, "Done", "Player", MB_OK), IDOK);
}

TEST_F(Desktop, TheScreenIsSdlsDisplay) {
    SDL_DisplayMode mode;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &mode), 0);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), mode.w);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), mode.h);
    const int depth = backend::Current().screen().depth;
    EXPECT_TRUE(depth == 8 || depth == 16 || depth == 32) << depth;
}

TEST_F(Desktop, SoundIsQueuedOnTheAudioDevice) {
    // A frame is two samples, one for each channel, so 4410 frames need 8820 values.
    std::vector<int16_t> frames(2 * 4410, 100);
    EXPECT_TRUE(backend::Current().audioOut(frames.data(), 4410));
    // The queue is counted in frames, and the device may already have taken some, so only an upper
    // bound holds.
    EXPECT_LE(backend::Current().audioQueued(), 4410u);
    // A null buffer with a frame count above zero is refused by returning false.
    EXPECT_FALSE(backend::Current().audioOut(nullptr, 10));
}

}  // namespace
