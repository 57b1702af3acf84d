// The backend boundary and the headless backend behind it: the one clock and
// the one wait, message boxes, the cursor, the clipboard, sound out, the
// screen and window pictures.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/win/backend.h"
#include "platform/win/controls/clipboard.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/controls/cursors.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/system/library.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "platform/win/system/clock.h"
#include "window_fixture.h"

using namespace win;
using wintest::CountOf;
using wintest::Log;

namespace {

class Backends : public wintest::WindowTest {};

HWND gPlayer = 0;
// Starts at -1, so a timer that never fires fails the comparison with FALSE instead of passing for
// a disabled owner.
int gOwnerEnabledAt250 = -1;
// Notes the owner's state once and kills its own timer. The id comes from the call because a timer
// without a window gets its id from the system.
void NoteOwner(HWND, UINT, UINT_PTR id, DWORD) {
    gOwnerEnabledAt250 = IsWindowEnabled(gPlayer);
    KillTimer(0, id);
}

TEST_F(Backends, TimersFireWhileAMessageBoxWaitsForItsAnswer) {
    gPlayer = MakeWindow();
    SetTimer(gPlayer, 1, 100, nullptr);
    SetTimer(0, 0, 250, NoteOwner);
    Pump();
    Log().clear();
    // The answer arrives after 330 ms of simulated time. The 100 ms timer fires at 100, 200 and
    // 300, and the one at 250 looks at the owner in between, while the box is still open.
    headless::PushMessageBoxAnswer(IDNO, 330);
    EXPECT_EQ(MessageBox(gPlayer, "Go on?", "Question", MB_YESNO), IDNO);
    EXPECT_EQ(CountOf(WM_TIMER, gPlayer), 3);
    EXPECT_EQ(gOwnerEnabledAt250, FALSE);
    EXPECT_EQ(GetTickCount(), 330u);
    // The owner was disabled just for as long as the box waited.
    EXPECT_TRUE(IsWindowEnabled(gPlayer));
}

TEST_F(Backends, AMessageBoxAnsweredAtOnceRunsWhatIsQueuedAndKeepsTheClock) {
    HWND player = MakeWindow();
    SetTimer(player, 1, 100, nullptr);
    Pump();
    Log().clear();
    PostMessage(player, WM_USER, 0, 0);
    // No answer was pushed, so the box returns IDOK without waiting. The queued WM_USER is still
    // dispatched, but the clock stays at 0 and the 100 ms timer never comes due.
    EXPECT_EQ(MessageBox(player, "Stop", nullptr, MB_OK), IDOK);
    EXPECT_EQ(CountOf(WM_USER, player), 1);
    EXPECT_EQ(CountOf(WM_TIMER, player), 0);
    EXPECT_EQ(GetTickCount(), 0u);
}

TEST_F(Backends, AnIdleMessageLoopEndsWithoutMovingTheClock) {
    HWND w = MakeWindow();
    SetTimer(w, 1, 100, nullptr);
    Pump();
    MSG m;
    // A timer is pending, yet GetMessage does not advance the clock to reach it: with no input to
    // come it reports WM_QUIT, so a test's loop ends instead of hanging.
    EXPECT_FALSE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(GetTickCount(), 0u);
}

TEST_F(Backends, RunMessageLoopLetsItsTimeRunThroughTheTimers) {
    HWND w = MakeWindow();
    SetTimer(w, 1, 300, nullptr);
    Pump();
    Log().clear();
    // The timer fires at 300, 600 and 900; the next would be at 1200. The loop still uses up the
    // remaining 100 ms, so the clock ends at exactly 1000.
    EXPECT_TRUE(RunMessageLoop(1000));
    EXPECT_EQ(CountOf(WM_TIMER, w), 3);
    EXPECT_EQ(GetTickCount(), 1000u);
    // A run of 0 ms succeeds without moving the clock.
    EXPECT_TRUE(RunMessageLoop(0));
    EXPECT_EQ(GetTickCount(), 1000u);
}

TEST_F(Backends, AQuitEndsRunMessageLoopAndStaysQueued) {
    HWND w = MakeWindow();
    SetTimer(w, 1, 100, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(3); });
    // The quit posted at 100 ms stops the run early, which the false result tells. The message is
    // left in the queue with its exit code, so an outer loop can see it as well.
    EXPECT_FALSE(RunMessageLoop(1000));
    EXPECT_EQ(GetTickCount(), 100u);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
}

// Every wait reaches the backend's one wait hook, of the right kind.
std::vector<std::pair<WaitKind, DWORD>> gWaits;
// Records the wait and passes it on to the headless backend, so time and input behave as they
// would without the recorder.
bool RecordWait(WaitKind kind, DWORD ms) {
    gWaits.emplace_back(kind, ms);
    return backend::Headless().wait(kind, ms);
}

TEST_F(Backends, EveryWaitGoesThroughTheBackendsWait) {
    // A copy of the headless backend with one hook replaced; the other hooks keep their headless
    // behaviour.
    backend::Backend b = backend::Headless();
    b.wait = RecordWait;
    backend::SetBackend(&b);
    gWaits.clear();
    HWND w = MakeWindow();
    Pump();
    SetTimer(w, 1, 40, nullptr);
    MSG m;
    GetMessage(&m, 0, 0, 0);
    ASSERT_EQ(gWaits.size(), 1u);
    // GetMessage offers to wait for input just until the next timer is due, 40 ms away. The
    // headless wait brings no input and leaves the clock at 0.
    EXPECT_EQ(gWaits[0], std::make_pair(WaitKind::Input, DWORD(40)));
    EXPECT_EQ(WaitTick(), 1u);
    EXPECT_EQ(gWaits.back(), std::make_pair(WaitKind::Time, DWORD(1)));
    gWaits.clear();
    RunMessageLoop(100);  // no input comes, so the time passes timer by timer
    ASSERT_GE(gWaits.size(), 2u);
    // WaitTick moved the clock to 1, so 39 ms remain until the timer. The loop first waits for
    // input that long, and when none comes lets the same 39 ms pass as time.
    EXPECT_EQ(gWaits[0], std::make_pair(WaitKind::Input, DWORD(39)));
    EXPECT_EQ(gWaits[1], std::make_pair(WaitKind::Time, DWORD(39)));
    // The tick of WaitTick plus the 100 ms of the run.
    EXPECT_EQ(GetTickCount(), 101u);
}

// Clock 0 is midnight on Saturday, 1 January 2000. The cases take the last millisecond of that
// day, the step into February after 31 days, and the largest tick count: 49 days, 17:02:47.295,
// which is 31 days of January and 18 more, so 19 February. The unsigned factor matters, since
// 86400000 * 31 is 2678400000 and would overflow a signed int.
TEST_F(Backends, TheLocalTimeFollowsTheSimulatedClock) {
    struct Case {
        DWORD ms;
        WORD year, month, dayOfWeek, day, hour, minute, second, millis;
    } cases[] = {
        {0, 2000, 1, 6, 1, 0, 0, 0, 0},
        {86399999, 2000, 1, 6, 1, 23, 59, 59, 999},
        {86400000u * 31, 2000, 2, 2, 1, 0, 0, 0, 0},
        {0xFFFFFFFFu, 2000, 2, 6, 19, 17, 2, 47, 295},
    };
    for (const auto& c : cases) {
        win::testing::SetClock(c.ms);
        SYSTEMTIME t;
        GetLocalTime(&t);
        EXPECT_EQ(t.wYear, c.year) << c.ms;
        EXPECT_EQ(t.wMonth, c.month) << c.ms;
        EXPECT_EQ(t.wDayOfWeek, c.dayOfWeek) << c.ms;
        EXPECT_EQ(t.wDay, c.day) << c.ms;
        EXPECT_EQ(t.wHour, c.hour) << c.ms;
        EXPECT_EQ(t.wMinute, c.minute) << c.ms;
        EXPECT_EQ(t.wSecond, c.second) << c.ms;
        EXPECT_EQ(t.wMilliseconds, c.millis) << c.ms;
    }
    // A null result pointer has to be tolerated; the call passes by returning.
    GetLocalTime(nullptr);
}

// A backend whose user answers message boxes: what the platform tells it.
backend::MessageBoxInfo gShown;
std::string gShownText;
// Keeps a copy of the text as well, so the check after the box has closed does not depend on what
// box.text refers to. The 7 is the token by which the platform asks for this box's answer.
int ShowBox(const backend::MessageBoxInfo& box) {
    gShown = box;
    gShownText = box.text;
    return 7;
}
// Gives IDRETRY for ShowBox's token and 0 for another, so MessageBox can return IDRETRY just when
// the token was handed back unchanged.
int AnswerBox(int token, bool) { return token == 7 ? IDRETRY : 0; }

TEST_F(Backends, TheBackendShowsMessageBoxesAndBringsTheirAnswers) {
    backend::Backend b = backend::Headless();
    b.messageBoxShown = ShowBox;
    b.messageBoxAnswer = AnswerBox;
    backend::SetBackend(&b);
    HWND owner = MakeWindow();
    EXPECT_EQ(MessageBox(owner, "Disk full", nullptr, MB_RETRYCANCEL | MB_DEFBUTTON2), IDRETRY);
    EXPECT_EQ(gShown.owner, owner);
    EXPECT_EQ(gShownText, "Disk full");
    EXPECT_EQ(gShown.type, MB_RETRYCANCEL | MB_DEFBUTTON2);
    // MB_DEFBUTTON2 picks the second button of Retry and Cancel.
    EXPECT_EQ(gShown.defaultId, IDCANCEL);
    // The replaced hook took the box, so the headless log has no entry.
    EXPECT_TRUE(headless::MessageBoxLog().empty());
}

TEST_F(Backends, TheHeadlessCursorIsTheOneSetWhileShown) {
    HCURSOR arrow = LoadCursor(0, IDC_ARROW), wait = LoadCursor(0, IDC_WAIT);
    SetCursor(arrow);
    EXPECT_EQ(headless::CursorOnScreen(), arrow);
    ShowCursor(FALSE);
    EXPECT_EQ(headless::CursorOnScreen(), 0u);
    SetCursor(wait);
    // A cursor set while hidden is remembered but not shown until ShowCursor raises the count
    // again.
    EXPECT_EQ(headless::CursorOnScreen(), 0u);
    ShowCursor(TRUE);
    EXPECT_EQ(headless::CursorOnScreen(), wait);
    win::testing::ResetWindowSystem();
    EXPECT_EQ(headless::CursorOnScreen(), 0u);
}

TEST_F(Backends, ACursorHandleTellsTheBackendWhatToDraw) {
    backend::PointerName n;
    ASSERT_TRUE(backend::DescribePointer(LoadCursor(0, IDC_WAIT), &n));
    EXPECT_EQ(n.systemId, 32514);
    EXPECT_EQ(n.name, "");
    // A system cursor is described by its number with an empty name; one from a module by its
    // resource type and name, with system id 0 and a numeric name written after "#".
    ASSERT_TRUE(backend::DescribePointer(LoadCursor(kLibraryModule, MAKEINTRESOURCE(28016)), &n));
    EXPECT_EQ(n.systemId, 0);
    EXPECT_EQ(n.type, "CURSOR");
    EXPECT_EQ(n.name, "#28016");
    // Zero and handles that no LoadCursor call here returned must be refused, not described as
    // some neighbouring cursor.
    for (HANDLE bad : {HANDLE(0), HANDLE(LoadCursor(0, IDC_WAIT) + 1000),
                       HANDLE(LoadCursor(kLibraryModule, MAKEINTRESOURCE(28016)) + 1)})
        EXPECT_FALSE(backend::DescribePointer(bad, &n)) << bad;
    EXPECT_FALSE(backend::DescribePointer(LoadCursor(0, IDC_WAIT), nullptr));
}

TEST_F(Backends, TheHeadlessClipboardKeepsEachFormatUntilEmptiedOrCleared) {
    const auto& b = backend::Current();
    std::string text = "left";
    // Starts with an entry so that the empty result proves the call clears the list, not merely
    // adds nothing.
    std::vector<UINT> formats{99};
    ASSERT_TRUE(b.clipboardFormats(&formats));
    EXPECT_TRUE(formats.empty());
    EXPECT_FALSE(b.getClipboard(CF_TEXT, &text));
    // The length is given because a plain C string would end at the zero byte: 4 + 2 + 4
    // characters, the zero and 5 more make 16.
    ASSERT_TRUE(b.putClipboard(CF_TEXT, std::string("line\r\nnext\0after", 16)));
    ASSERT_TRUE(b.putClipboard(CF_DIB, "dib"));
    ASSERT_TRUE(b.putClipboard(CF_TEXT, "again"));
    ASSERT_TRUE(b.clipboardFormats(&formats));
    // Putting CF_TEXT a second time replaced its data without adding a second entry or moving it
    // behind CF_DIB.
    EXPECT_EQ(formats, (std::vector<UINT>{CF_TEXT, CF_DIB}));
    ASSERT_TRUE(b.getClipboard(CF_TEXT, &text));
    EXPECT_EQ(text, "again");
    ASSERT_TRUE(b.emptyClipboard());
    EXPECT_FALSE(b.getClipboard(CF_DIB, &text));
    ASSERT_TRUE(b.putClipboard(CF_TEXT, std::string("a\0b", 3)));
    ASSERT_TRUE(b.getClipboard(CF_TEXT, &text));
    EXPECT_EQ(text, std::string("a\0b", 3));
    // The clipboard holds text at this point, so the failed read shows that ClearScript empties it
    // too.
    headless::ClearScript();
    EXPECT_FALSE(b.getClipboard(CF_TEXT, &text));
}

TEST_F(Backends, TheHeadlessRecorderKeepsEverySoundFramePlayed) {
    const auto& b = backend::Current();
    const int16_t first[] = {1, -1, 2, -2};
    const int16_t second[] = {32767, -32768};
    // The count is in frames, not samples: 2 frames are 4 values, one pair for left and right
    // each.
    EXPECT_TRUE(b.audioOut(first, 2));
    EXPECT_TRUE(b.audioOut(second, 1));
    EXPECT_TRUE(b.audioOut(nullptr, 0));
    // A null buffer is accepted with 0 frames but refused with 3, and the refused call adds
    // nothing to the recording.
    EXPECT_FALSE(b.audioOut(nullptr, 3));
    EXPECT_EQ(b.audioQueued(), 0u);
    EXPECT_EQ(headless::RecordedAudio(), (std::vector<int16_t>{1, -1, 2, -2, 32767, -32768}));
    headless::ClearScript();
    EXPECT_TRUE(headless::RecordedAudio().empty());
}

backend::ScreenInfo SmallScreen() { return backend::ScreenInfo{800, 600, 8}; }

TEST_F(Backends, TheScreenComesFromTheBackend) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetDisplayDepth(), 32);
    backend::Backend b = backend::Headless();
    b.screen = SmallScreen;
    backend::SetBackend(&b);
    int w = 0, h = 0;
    GetDisplaySize(&w, &h);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(GetDisplayDepth(), 8);
    // Null brings back the default backend, and the screen's size and depth follow at once, so
    // they are not held over from the previous one.
    backend::SetBackend(nullptr);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetDisplayDepth(), 32);
}

// Binary mode keeps the bytes as written. A file that cannot be opened gives an empty string,
// which the caller's size check catches.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(Backends, AWindowsPictureIsWrittenAsPng) {
    HWND w = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 40, 30);
    const std::string path = ::testing::TempDir() + "backend_window.png";
    // A picture left by an earlier run could otherwise pass for the one written now.
    std::remove(path.c_str());
    ASSERT_TRUE(WriteWindowPng(w, path.c_str()));
    const std::string png = ReadAll(path);
    // The signature takes 8 bytes, the chunk's length and type 8 more, and width and height 4
    // each, so 24 bytes reach the end of the height. Widths and heights below 256 show in the last
    // byte of each, at 19 and 23.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // The header's width and height (big-endian, after the signature and IHDR).
    EXPECT_EQ(uint8_t(png[19]), 40);
    EXPECT_EQ(uint8_t(png[23]), 30);
    std::remove(path.c_str());
    // No window, the desktop, no path and a folder that does not exist each have to give false.
    EXPECT_FALSE(WriteWindowPng(0, path.c_str()));
    EXPECT_FALSE(WriteWindowPng(GetDesktopWindow(), path.c_str()));
    EXPECT_FALSE(WriteWindowPng(w, nullptr));
    EXPECT_FALSE(WriteWindowPng(w, "/nonexistent-folder/x.png"));
}

}  // namespace
