// A clean window system per test, and a window class that records what it
// receives.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/win/headless/headless.h"
#include "platform/win/windows/window.h"

namespace wintest {

struct Received {
    win::HWND hwnd;
    win::UINT msg;
    win::WPARAM wParam;
    win::LPARAM lParam;
};

// Every message that reached RecorderProc, in order.
std::vector<Received>& Log();
win::LRESULT RecorderProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM);
int CountOf(win::UINT msg, win::HWND hwnd = 0);

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // A visible top-level window of the recording class.
    win::HWND MakeWindow(win::DWORD style = win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, int x = 10, int y = 20,
                         int w = 300, int h = 200, win::HWND parent = 0);
    // Dispatches everything queued; answers the number of messages run.
    int Pump();
};

}  // namespace wintest
