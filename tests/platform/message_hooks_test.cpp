// Hooks on the messages the queue hands out: every loop offers them, the
// hook installed last first, each passing them on or not; a look that
// leaves the message in the queue offers nothing.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win/windows/message_hooks.h"
#include "platform/win/windows/messages.h"
#include "window_fixture.h"

using namespace win;

namespace {

std::vector<int> gSeen;
HHOOK gFirst = 0, gSecond = 0;
bool gPassOn = true;

LRESULT First(int code, WPARAM wParam, LPARAM lParam) {
    gSeen.push_back(1);
    return CallNextHookEx(gFirst, code, wParam, lParam);
}
LRESULT Second(int code, WPARAM wParam, LPARAM lParam) {
    const MSG* m = reinterpret_cast<const MSG*>(lParam);
    EXPECT_EQ(code, HC_ACTION);
    EXPECT_EQ(wParam, WPARAM(PM_REMOVE));
    gSeen.push_back(m && m->message == WM_USER + 1 ? 2 : 20);
    return gPassOn ? CallNextHookEx(gSecond, code, wParam, lParam) : 0;
}

class MessageHooks : public wintest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        gSeen.clear();
        gPassOn = true;
        gFirst = SetWindowsHookEx(WH_GETMESSAGE, First, 0, 0);
        gSecond = SetWindowsHookEx(WH_GETMESSAGE, Second, 0, 0);
    }
};

TEST_F(MessageHooks, EachMessageTakenIsOfferedLastHookFirst) {
    HWND w = MakeWindow();
    Pump();
    gSeen.clear();
    PostMessage(w, WM_USER + 1, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, 0, WM_USER + 1, WM_USER + 1, PM_NOREMOVE));
    EXPECT_TRUE(gSeen.empty());
    ASSERT_TRUE(GetMessage(&m, 0, WM_USER + 1, WM_USER + 1));
    EXPECT_EQ(gSeen, (std::vector<int>{2, 1}));
    // A hook that keeps it to itself stops the chain.
    gPassOn = false;
    gSeen.clear();
    PostMessage(w, WM_USER + 1, 0, 0);
    RunMessageLoop(1);
    EXPECT_EQ(gSeen, (std::vector<int>{2}));
    // Unhooked, it sees no more.
    EXPECT_TRUE(UnhookWindowsHookEx(gSecond));
    EXPECT_FALSE(UnhookWindowsHookEx(gSecond));
    gSeen.clear();
    PostMessage(w, WM_USER + 1, 0, 0);
    RunMessageLoop(1);
    EXPECT_EQ(gSeen, (std::vector<int>{1}));
    EXPECT_EQ(SetWindowsHookEx(WH_GETMESSAGE + 1, First, 0, 0), 0u);
    EXPECT_EQ(SetWindowsHookEx(WH_GETMESSAGE, nullptr, 0, 0), 0u);
}

// The window system's reset takes every hook away.
TEST_F(MessageHooks, AResetRemovesThem) {
    win::testing::ResetWindowSystem();
    HWND w = MakeWindow();
    gSeen.clear();
    PostMessage(w, WM_USER + 1, 0, 0);
    RunMessageLoop(1);
    EXPECT_TRUE(gSeen.empty());
}

}  // namespace
