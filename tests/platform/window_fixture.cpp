/*
 * Records each message that reaches a window of the "Recorder" class, so that tests can check what
 * was sent, to whom and in which order. SetUp empties the log and registers the class, MakeWindow
 * creates its windows, and Pump dispatches queued messages to RecorderProc, which fills the list
 * CountOf searches.
 */
#include "window_fixture.h"

#include "support/reset.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"

using namespace win;

namespace wintest {

std::vector<Received>& Log() {
    static std::vector<Received> log;
    return log;
}

LRESULT RecorderProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Log().push_back({hwnd, msg, wp, lp});
    return DefWindowProc(hwnd, msg, wp, lp);
}

int CountOf(UINT msg, HWND hwnd) {
    int n = 0;
    for (auto& r : Log())
        if (r.msg == msg && (!hwnd || r.hwnd == hwnd)) ++n;
    return n;
}

void WindowTest::SetUp() {
    ResetPlayer();
    Log().clear();
    WNDCLASS wc;
    wc.lpfnWndProc = RecorderProc;
    wc.lpszClassName = "Recorder";
    wc.style = CS_DBLCLKS;
    wc.cbWndExtra = 16;
    RegisterClass(&wc);  // stays registered across tests
}

void WindowTest::TearDown() { ResetPlayer(); }

HWND WindowTest::MakeWindow(DWORD style, int x, int y, int w, int h, HWND parent) {
    HWND hwnd = CreateWindowEx(0, "Recorder", "test", style, x, y, w, h, parent, 0, 0, nullptr);
    EXPECT_NE(hwnd, 0u);
    return hwnd;
}

int WindowTest::Pump() {
    int n = 0;
    MSG m;
    // The cap ends the loop even when handlers keep queuing new messages.
    while (n < 100000 && PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
        ++n;
    }
    return n;
}

}  // namespace wintest
