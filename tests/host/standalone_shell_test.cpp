/*
 * Drives the standalone player from single functions up to whole headless runs. The fixture resets
 * the window system, points the lock files at a temporary folder and opens a recorder window,
 * whose procedure stores the commands and key presses it receives in a global list that the
 * shortcut tests read back. Other tests hold the single-instance lock themselves, in this process
 * or a forked one, and look at the answer of the start-up check. The last ones write a demo stack
 * to disk, run the player on it and judge the run by its result, picture, dialogs and remaining
 * drawing objects.
 */
#include "host/standalone_shell.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "display/palette.h"
#include "document/stack_header.h"
#include "host/file_fixture.h"
#include "host/handles.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "host/player_startup.h"
#include "host/preferences_file.h"
#include "host/window_helpers.h"
#include "platform/win/backend.h"
#include "platform/win/system/clock.h"
#include "platform/win/system/debug_output.h"
#include "platform/win/system/files.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/headless/event_script.h"
#include "platform/win/headless/headless.h"
#include "platform/win/system/shell.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "support/demo_stack.h"

namespace {

using swtest::TempFolder;

// These are Windows virtual-key codes for punctuation keys, not characters: the semicolon key is
// 0xBA, while the character ';' is 0x3B.
constexpr int kVkSemicolon = 0xBA;
constexpr int kVkComma = 0xBC;
constexpr int kVkPeriod = 0xBE;
constexpr int kVkBackQuote = 0xC0;

// A key pressed or let go, as the loop takes the message from the queue.
void Hold(int vk, bool down) {
    win::input::Key(down ? win::WM_KEYDOWN : win::WM_KEYUP, vk);
    win::MSG m;
    // Emptying the queue of key messages keeps them away from the code under test; the filter
    // spans just WM_KEYDOWN and WM_KEYUP, so other messages stay queued.
    while (win::PeekMessage(&m, 0, win::WM_KEYDOWN, win::WM_KEYUP, win::PM_REMOVE)) {}
}

struct Sent {
    win::UINT message;
    win::WPARAM wParam;
    win::LPARAM lParam;
};
// Global because a window procedure has no parameter through which a test could pass its own list;
// SetUp empties it for each test.
std::vector<Sent> gSent;

// Notes commands and key presses, then lets the default procedure handle every message. Key
// releases and typed characters are not noted, so an empty list says nothing about those.
win::LRESULT RecordingProc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) {
    if (m == win::WM_COMMAND || m == win::WM_KEYDOWN || m == win::WM_SYSKEYDOWN) gSent.push_back({m, wp, lp});
    return win::DefWindowProc(w, m, wp, lp);
}

// Each test starts from a fresh window system with the single-instance rule on. The order matters:
// the window system is reset before the recorder's class and window are made, and TearDown shuts
// the player down before the rule and the lock folder are taken away.
class StandaloneShell : public filetest::FileSlotsTest {
protected:
    void SetUp() override {
        win::testing::ResetWindowSystem();
        // A class an earlier test registered outlives its windows.
        win::UnregisterClass(kStandaloneClassName, 0);
        win::UnregisterClass("SW_Bkgrnd", 0);
        win::headless::ClearScript();
        FileSlotsTest::SetUp();
        // Lock files go to the test's own disk folder, so a player really running on the machine
        // cannot affect the result.
        win::testing::SetMutexFolder(disk.path().c_str());
        gSingleInstanceRule = 1;
        gSent.clear();
        win::WNDCLASS wc;
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "Recorder";
        win::RegisterClass(&wc);
        recorder = win::CreateWindowEx(0, "Recorder", "", win::WS_POPUP, 0, 0, 100, 100, 0, 0, 0, nullptr);
        win::ShowWindow(recorder, win::SW_SHOW);
        // Keyboard input goes to the window with the focus, so the recorder must have it before
        // Hold is used.
        win::SetFocus(recorder);
    }
    void TearDown() override {
        ShutdownPlayer();  // lets the single-instance lock go
        win::UnregisterClass(kStandaloneClassName, 0);
        gSingleInstanceRule = 0;
        win::testing::SetMutexFolder(nullptr);
        // Undoes the depth set by the display depth test, which would otherwise reach later tests
        // through the global setting.
        SetScreenDepth(0);
        gPlayerWindow = 0;
        FileSlotsTest::TearDown();
        win::headless::ClearScript();
        win::testing::ResetWindowSystem();
    }

    win::HWND recorder = 0;

    // The path of the running module is the name of the single-instance lock: a test that creates
    // a mutex under it makes CheckSingleInstance refuse.
    static std::string LibraryPath() {
        char path[win::MAX_PATH];
        EXPECT_TRUE(win::GetModuleFileName(0, path, sizeof path));
        return path;
    }

    // Makes a header that is all zero but for its locked word. The caller owns the handle and has
    // to dispose of it.
    Handle StackHeader(int locked) {
        Handle h = NewHandle(stack_header::kSize);
        HandleLock lock(h);
        std::memset(lock.get(), 0, stack_header::kSize);
        const uint16_t word = uint16_t(locked);  // held in host order
        std::memcpy(lock.get() + stack_header::kLocked, &word, sizeof word);
        return h;
    }
};

TEST_F(StandaloneShell, KeysGiveTheirShortcutsCommands) {
    // A command of -1 means that the key has no shortcut in that state. A locked stack refuses 'A'
    // and 'N' but still gives 'C', 'O' and 'S'. The lower-case 'a' gives nothing because letter
    // keys are known by their upper-case codes.
    struct Case {
        int key;
        bool shift;
        int locked;
        int command;
    } cases[] = {
        {win::VK_DELETE, false, 0, 154},
        {win::VK_DELETE, true, 0, -1},
        {'1', false, 0, 202},
        {'1', true, 0, -1},
        {'9', false, 0, 205},
        {'9', true, 0, -1},
        {'A', false, 0, 106},
        {'A', false, 1, -1},
        {'A', true, 0, 106},
        {'C', false, 1, 152},
        {'E', false, 0, 105},
        {'F', false, 0, 207},
        {'H', false, 0, 201},
        {'J', false, 0, 206},
        {'N', false, 0, 155},
        {'N', false, 1, -1},
        {'O', false, 1, 101},
        {'P', false, 0, 108},
        {'S', false, 0, 102},
        {'S', true, 1, 102},
        {'V', false, 0, 153},
        {'X', false, 0, 151},
        {'Z', false, 0, 150},
        {kVkSemicolon, false, 0, 651},
        {kVkSemicolon, true, 0, -1},
        {kVkComma, true, 0, 203},
        {kVkPeriod, false, 0, 204},
        {kVkBackQuote, false, 1, 200},
        {'B', false, 0, -1},
        {'2', false, 0, -1},
        {win::VK_RETURN, false, 0, -1},
        {'a', false, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "key " << c.key << " shift " << c.shift << " locked " << c.locked);
        // KeyToCommand is not told about Shift; it has to find it in the keyboard state, so the
        // key is put up or down before the call.
        Hold(win::VK_SHIFT, c.shift);
        EXPECT_EQ(KeyToCommand(c.key, c.locked), c.command);
    }
    Hold(win::VK_SHIFT, false);
}

// TranslateKeyCommand returns 1 when it has sent a command and 0 when the message is left to the
// caller. No message loop runs here, so a command found in the list must have been sent directly
// and not posted.
TEST_F(StandaloneShell, AShortcutIsSentAtOnceAsAKeyCommand) {
    struct Case {
        const char* what;
        win::UINT message;
        int key;
        bool ctrl, shift;
        int locked;
        int command;  // -1: nothing sent
    } cases[] = {
        {"Ctrl+S", win::WM_KEYDOWN, 'S', true, false, 0, 102},
        {"S alone", win::WM_KEYDOWN, 'S', false, false, 0, -1},
        {"Delete alone", win::WM_KEYDOWN, win::VK_DELETE, false, false, 0, 154},
        {"Ctrl+Delete", win::WM_KEYDOWN, win::VK_DELETE, true, false, 0, -1},
        {"Ctrl+Shift+1", win::WM_KEYDOWN, '1', true, true, 0, -1},
        {"Ctrl+A locked", win::WM_KEYDOWN, 'A', true, false, 1, -1},
        {"Ctrl+A unlocked", win::WM_KEYDOWN, 'A', true, false, 0, 106},
        {"Ctrl+S as a system key", win::WM_SYSKEYDOWN, 'S', true, false, 0, 102},
        {"Ctrl+S released", win::WM_KEYUP, 'S', true, false, 0, -1},
        {"Ctrl+S typed", win::WM_CHAR, 'S', true, false, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each row, since the checks below expect exactly one entry or none.
        gSent.clear();
        Hold(win::VK_CONTROL, c.ctrl);
        Hold(win::VK_SHIFT, c.shift);
        Handle header = StackHeader(c.locked);
        int sent = TranslateKeyCommand(recorder, c.message, win::WPARAM(c.key), 0, &header);
        EXPECT_EQ(sent, c.command >= 0 ? 1 : 0);
        if (c.command >= 0) {
            // An assertion that ends the test, because the next lines index the first entry.
            ASSERT_EQ(gSent.size(), 1u);
            EXPECT_EQ(gSent[0].message, win::WM_COMMAND);
            EXPECT_EQ(gSent[0].wParam, win::WPARAM(c.command));
            // The command number stands alone in wParam, and the mark of a key command is a 1 in
            // the high word of lParam: 1 << 16 = 0x10000.
            EXPECT_EQ(gSent[0].lParam, win::LPARAM(0x10000));
        } else {
            EXPECT_TRUE(gSent.empty());
        }
        DisposeHandle(header);
    }
    Hold(win::VK_CONTROL, false);
    Hold(win::VK_SHIFT, false);
    // Without a stack nothing is locked.
    Hold(win::VK_CONTROL, true);
    // 'N' is a shortcut that a locked stack refuses, so its being sent shows that a null header
    // counts as unlocked.
    Handle none = 0;
    EXPECT_EQ(TranslateKeyCommand(recorder, win::WM_KEYDOWN, 'N', 0, &none), 1);
    Hold(win::VK_CONTROL, false);
}

TEST_F(StandaloneShell, TheLoopTurnsShortcutsIntoCommandsAndEndsWithTheQuitCode) {
    // Control goes down before anything is posted, because Hold removes every waiting key message
    // and would swallow the two posted below.
    Hold(win::VK_CONTROL, true);
    win::PostMessage(recorder, win::WM_KEYDOWN, 'S', 0);
    win::PostMessage(recorder, win::WM_KEYDOWN, 'Q', 0);  // no shortcut: dispatched
    // WM_QUIT is delivered only once the posted messages are used up, so both keys are handled
    // before the loop ends and returns 7.
    win::PostQuitMessage(7);
    Handle none = 0;
    EXPECT_EQ(PlayerMessageLoop(&none), 7);
    Hold(win::VK_CONTROL, false);
    ASSERT_EQ(gSent.size(), 2u);
    EXPECT_EQ(gSent[0].message, win::WM_COMMAND);
    EXPECT_EQ(gSent[0].wParam, 102u);
    EXPECT_EQ(gSent[1].message, win::WM_KEYDOWN);
    EXPECT_EQ(gSent[1].wParam, win::WPARAM('Q'));
}

// A forked child plays the first player, so that the lock is tried across two real processes. One
// pipe carries the child's report that it holds the lock, the other the word to let go.
TEST_F(StandaloneShell, ASecondPlayerIsRefusedWhileTheFirstHoldsTheLock) {
    // The first player, in another process, holding the lock until told.
    int go[2], ready[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(ready), 0);
    const std::string library = LibraryPath();
    pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        // Preset to true, so that the child reports success only if CreateMutex itself says that
        // the mutex is new.
        win::BOOL existed = win::TRUE;
        win::HANDLE mutex = win::CreateMutex(nullptr, win::FALSE, library.c_str(), &existed);
        char c = mutex && !existed ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(go[0], &c, 1);
        // Leaves without running the exit handlers and test teardown the child has inherited from
        // its parent.
        _exit(0);
    }
    char c = 0;
    // Blocks until the child has tried for the lock; without this wait the check below could run
    // first and take the lock itself.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    EXPECT_EQ(CheckSingleInstance(0, win::SW_SHOW, kStandaloneClassName), 0);
    // Its lock file stays behind when it ends, and is free.
    ASSERT_EQ(write(go[1], &c, 1), 1);
    int status = 0;
    // The lock goes when its process ends, so the child must be gone before the check is repeated.
    // The file still exists then, which shows that its mere presence does not refuse a player.
    waitpid(first, &status, 0);
    EXPECT_TRUE(TempFolder::Exists(win::MutexFile(library.c_str())));
    EXPECT_EQ(CheckSingleInstance(0, win::SW_SHOW, kStandaloneClassName), 1);
    for (int fd : {go[0], go[1], ready[0], ready[1]}) close(fd);
}

TEST_F(StandaloneShell, TheRuleHoldsOnlyOnTheDesktopAndYieldsToMultipleInstances) {
    const std::string library = LibraryPath();
    win::BOOL existed = win::FALSE;
    // Held by this same process for the whole test, so every answer of 1 below comes from the
    // setting just changed and not from a free lock.
    win::HANDLE other = win::CreateMutex(nullptr, win::FALSE, library.c_str(), &existed);
    ASSERT_NE(other, 0u);
    ASSERT_FALSE(existed);
    // The first player's window is brought forward.
    win::WNDCLASS wc;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = kStandaloneClassName;
    win::RegisterClass(&wc);
    win::HWND firstWindow =
        win::CreateWindowEx(0, kStandaloneClassName, "", win::WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
    // Shown without being activated, and the recorder is then put in front; only the check can
    // have brought this window forward afterwards.
    win::ShowWindow(firstWindow, win::SW_SHOWNA);
    win::SetForegroundWindow(recorder);
    EXPECT_EQ(CheckSingleInstance(0, win::SW_SHOW, kStandaloneClassName), 0);
    EXPECT_EQ(win::GetForegroundWindow(), firstWindow);

    gSingleInstanceRule = 0;  // headless
    EXPECT_EQ(CheckSingleInstance(0, win::SW_SHOW, kStandaloneClassName), 1);
    gSingleInstanceRule = 1;
    // The odd spelling shows that the letter case of the setting does not count.
    SetPrefString("user", "MultipleInstances", "yES");
    EXPECT_EQ(CheckSingleInstance(0, win::SW_SHOW, kStandaloneClassName), 1);
    win::CloseMutex(other);
}

TEST_F(StandaloneShell, ADisplayDepthThePlayerCannotDrawOnIsRefused) {
    // With the instance rule off, the depth alone decides the answer.
    gSingleInstanceRule = 0;
    for (int depth : {8, 16, 24, 32, 15, 4, 1}) {
        SCOPED_TRACE(depth);
        // Empties the message box log too, so that each depth is judged by its own box.
        win::headless::ClearScript();
        SetScreenDepth(depth);
        // Whole bytes per pixel are accepted: 8, 16, 24 and also 32, which the message does not
        // list. 15 leaves a remainder of 7, and 4 and 1 are below 8.
        const bool drawable = depth % 8 == 0 && depth >= 8;
        EXPECT_EQ(CheckSingleInstance(0, win::SW_SHOW, kStandaloneClassName), drawable ? 1 : 0);
        const auto& boxes = win::headless::MessageBoxLog();
        ASSERT_EQ(boxes.size(), drawable ? 0u : 1u);
        if (!drawable) {
            EXPECT_EQ(boxes[0].text,
                      "Stackwright currently requires that your computer be set to 8, 16 or 24 bit color.");
            EXPECT_EQ(boxes[0].caption, "Stackwright");
            // The mask keeps only the icon bits of the box type, so the buttons are not checked.
            EXPECT_EQ(boxes[0].type & 0xF0u, win::MB_ICONSTOP);
        }
    }
}

TEST_F(StandaloneShell, TheFramedWindowStartsThePlayersWindowState) {
    win::WNDCLASS wc;
    wc.style = win::CS_DBLCLKS;
    wc.lpfnWndProc = StandaloneWindowProc;
    wc.lpszClassName = kStandaloneClassName;
    ASSERT_TRUE(win::RegisterClass(&wc));
    // Cleared first, so that a palette found after the windows are made must come from their
    // creation.
    MainPalette = 0;
    win::HWND framed = 0, frameless = 0, background = 0;
    win::HWND made = CreatePlayerWindows(0, 0, kStandaloneClassName, &framed, &frameless, &background);
    ASSERT_NE(made, 0u);
    EXPECT_EQ(made, framed);
    const auto style = [](win::HWND w) { return win::DWORD(win::GetWindowLongPtr(w, win::GWL_STYLE)); };
    // WS_CAPTION is two bits, border and dialog frame, so it is compared whole; a test for
    // non-zero would also pass for a plain border.
    EXPECT_EQ(style(framed) & win::WS_CAPTION, win::WS_CAPTION);
    EXPECT_NE(style(framed) & win::WS_MINIMIZEBOX, 0u);
    EXPECT_EQ(style(frameless) & (win::WS_CAPTION | win::WS_POPUP), win::WS_POPUP);
    EXPECT_FALSE(win::IsWindowEnabled(background));
    win::RECT r;
    win::GetWindowRect(background, &r);
    EXPECT_EQ(r.right - r.left, win::GetSystemMetrics(win::SM_CXSCREEN));
    EXPECT_EQ(r.bottom - r.top, win::GetSystemMetrics(win::SM_CYSCREEN));
    // Only the framed window took the player: the default palette, the tick.
    EXPECT_EQ(gPlayerWindow, framed);
    EXPECT_NE(MainPalette, 0u);
    // Messages left over from creating the windows are dispatched first, before the clock is moved
    // on.
    win::MSG m;
    while (win::PeekMessage(&m, 0, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&m);
    win::testing::AdvanceClock(55);
    ASSERT_TRUE(win::PeekMessage(&m, 0, win::WM_TIMER, win::WM_TIMER, win::PM_REMOVE));
    EXPECT_EQ(m.hwnd, framed);
    EXPECT_EQ(m.wParam, kPlayerTimerId);
    // One tick is all there is: a second WM_TIMER would mean that another window had started a
    // timer as well.
    EXPECT_FALSE(win::PeekMessage(&m, 0, win::WM_TIMER, win::WM_TIMER, win::PM_REMOVE));
    for (win::HWND w : {framed, frameless, background}) win::DestroyWindow(w);
}

// The menu's top-level entries laid out in rows as wide as the card: each
// full row is written, the last one (not full) is not.
TEST_F(StandaloneShell, MenuRowsThatFillTheCardAreWrittenToTheDebugger) {
    win::HDC dc = win::GetDC(recorder);
    win::TEXTMETRIC metrics{};
    win::GetTextMetrics(dc, &metrics);
    // An entry takes its text width plus two of the font's widest characters. This has to match
    // the padding MeasureMenuRows uses, or the exact fit of two entries below no longer holds.
    auto width = [&](const char* text) {
        win::SIZE size{};
        win::GetTextExtentPoint32(dc, text, int(std::strlen(text)), &size);
        return int(size.cx) + 2 * int(metrics.tmMaxCharWidth);
    };
    const int firstTwo = width("&File") + width("&Edit");
    win::ReleaseDC(recorder, dc);
    const win::RECT saved = gCardRect;
    // A room of 1 puts each entry in a row of its own; a room of exactly two entries still holds
    // both; 10000 is never filled, so nothing is written.
    struct Case {
        int room, doIt, locked;
        std::string starts;
    } cases[] = {
        {1, 1, 0, "Row: 1\n\r&File\n\rRow: 2\n\r&Edit\n\rRow: 3\n\r&Move\n\r"},
        {firstTwo, 1, 0, "Row: 1\n\r&File &Edit\n\r"},
        {10000, 1, 0, ""},
        {1, 0, 0, ""},
        {1, 1, 1, ""},  // the player has no locked menu
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        gCardRect = win::RECT{0, 0, c.room, 342};
        win::testing::ClearDebugOutput();
        MeasureMenuRows(recorder, c.doIt, c.locked);
        const std::string& out = win::testing::DebugOutput();
        if (c.starts.empty())
            EXPECT_EQ(out, "");
        else
            EXPECT_EQ(out.substr(0, c.starts.size()), c.starts);
        EXPECT_EQ(out.find("&Help"), std::string::npos);  // the last row is never full
    }
    // The card rectangle is a global that TearDown does not restore.
    gCardRect = saved;
}

// What a run made it frees at its end: a second run leaves as many drawing
// objects behind as the first (none of its own).
TEST_F(StandaloneShell, ARunFreesTheDrawingObjectsItMade) {
    {
        auto bytes = stack_builder::Build(demo_stack::DemoStack()).bytes;
        disk.Write("stacks/demo.skx", std::string(bytes.begin(), bytes.end()));
    }
    std::string stack = disk / "stacks/demo.skx";
    std::string png = disk / "shown.png";
    StandaloneRun run;
    // The run keeps bare pointers into these strings, so they must outlive it and stay unchanged.
    run.stack = stack.c_str();
    run.png = png.c_str();
    std::string error;
    size_t after[2] = {0, 0};
    for (size_t& n : after) {
        DisposeAllHandles();
        ASSERT_EQ(RunStandalonePlayer(run, &error), 0) << error;
        // Counted after each run and compared with the other run, not with the count before the
        // first, so objects made once and kept do not fail the test.
        n = win::testing::LiveObjectCount();
    }
    EXPECT_EQ(after[1], after[0]);
}

TEST_F(StandaloneShell, ThePlayerRunsAStackHeadlessUntilTheInputEnds) {
    // Written empty just to learn the path; the real bytes replace it below.
    std::string stack = disk.Write("stacks/demo.skx", std::string());
    {
        auto bytes = stack_builder::Build(demo_stack::DemoStack()).bytes;
        disk.Write("stacks/demo.skx", std::string(bytes.begin(), bytes.end()));
    }
    std::string png = disk / "shown.png";
    win::HWND told = 0;
    // Starts as true, the opposite of what is expected, so the check fails if the callback never
    // runs.
    bool toldFramed = true;
    // The callback is a lambda without captures, which cannot reach the test's locals; it goes
    // through these static pointers, valid only while the test runs.
    static win::HWND* sTold;
    static bool* sToldFramed;
    sTold = &told;
    sToldFramed = &toldFramed;
    StandaloneRun run;
    run.stack = stack.c_str();
    run.png = png.c_str();
    run.windowReady = [](win::HWND w) {
        *sTold = w;
        *sToldFramed = (win::GetWindowLongPtr(w, win::GWL_STYLE) & win::WS_CAPTION) == win::WS_CAPTION;
    };
    std::string error;
    // The player makes its own handle table, as at a process's start.
    DisposeAllHandles();
    EXPECT_EQ(RunStandalonePlayer(run, &error), 0) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_NE(told, 0u);
    EXPECT_FALSE(win::IsWindow(told));  // all closed at the end
    EXPECT_FALSE(toldFramed);           // the window the demo plays in
    ASSERT_TRUE(TempFolder::Exists(png));
    std::string bytes = TempFolder::Read(png);
    // A PNG has an 8-byte signature, then a 4-byte length and a 4-byte type, so width is at 16,
    // height at 20 and the pair ends at 24.
    ASSERT_GE(bytes.size(), 24u);
    // The frameless window the demo asks for: exactly the card (the PNG
    // header's big-endian width and height).
    auto be32 = [&](size_t at) {
        uint32_t v = 0;
        // The cast stops bytes above 127 from being sign-extended. The bytes 0, 0, 2, 0 give 2 <<
        // 8 = 512.
        for (size_t i = 0; i < 4; ++i) v = v << 8 | uint8_t(bytes[at + i]);
        return v;
    };
    EXPECT_EQ(be32(16), 512u);
    EXPECT_EQ(be32(20), 342u);

    // A stack that does not exist has to end the run with a non-zero result and a readable error.
    StandaloneRun missing;
    std::string gone = disk / "stacks/none.skx";
    missing.stack = gone.c_str();
    DisposeAllHandles();
    EXPECT_NE(RunStandalonePlayer(missing, &error), 0);
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

// The demo closed by Alt+F4 as a person closes it: left as it was opened it
// goes without a question; once typed into, it asks to save first.
TEST_F(StandaloneShell, ClosingTheDemoAsksToSaveOnlyWhenThePersonChangedIt) {
    auto bytes = stack_builder::Build(demo_stack::DemoStack()).bytes;
    const std::string stack = disk.Write("stacks/demo.skx", std::string(bytes.begin(), bytes.end()));
    // The second script only clicks and is not asked, so clicks alone do not count as a change;
    // the third also types into the card and answers the question with Cancel.
    const struct {
        const char* script;
        bool asks;
    } cases[] = {
        {"wait 2000\nkey alt+F4\nwait 4000\n", false},
        {"click 460 315\nwait 1000\nclick 460 315\nwait 1000\nkey alt+F4\nwait 4000\n", false},
        {"click 460 315\nwait 600\nclick 460 315\nwait 600\nclick 460 315\nwait 1500\n"
         "click 150 60\ntype Hi\nwait 100\nkey alt+F4\nwait 500\nanswer Cancel\nwait 500\n",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // The dialog log has to start empty for each case, because the dialogs are counted below.
        win::headless::ClearScript();
        std::vector<win::script::Command> commands;
        std::string error;
        ASSERT_TRUE(win::script::ReadScript(c.script, &commands, &error)) << error;
        win::script::UseScript(std::move(commands));
        win::script::SetPathMapper(MapFromHostPath);
        StandaloneRun run;
        run.stack = stack.c_str();
        // The run hands its window to the script through this callback once it is ready.
        run.windowReady = win::script::SetPlayerWindow;
        DisposeAllHandles();
        EXPECT_EQ(RunStandalonePlayer(run, &error), 0) << error;
        const auto& shown = win::headless::DialogLog();
        // The question whether to save appears in the log under this dialog name.
        const auto alerts = std::count(shown.begin(), shown.end(), std::string("DOGIEHELP"));
        EXPECT_EQ(alerts, c.asks ? 1 : 0);
        // Closed, the player shows its end picture; asked and cancelled, it stays.
        EXPECT_EQ(std::count(shown.begin(), shown.end(), std::string("SW_PLAYER_SPLASH")), c.asks ? 0 : 1);
        win::backend::SetBackend(nullptr);
    }
}

}  // namespace
