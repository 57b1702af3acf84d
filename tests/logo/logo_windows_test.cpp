// The StackLogo editor's loop and the quit message of the loop around it.
#include <gtest/gtest.h>

#include <cstring>

#include "host/handles.h"
#include "logo/logo_windows.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "support/reset.h"

namespace {

using namespace win;

class LogoEditorLoop : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPlayer();
        InitHandles();
        WNDCLASS wc;
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "LogoEditorOwner";
        RegisterClass(&wc);
        owner_ = CreateWindow("LogoEditorOwner", "Player", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300, 0, 0,
                              0, nullptr);
    }
    void TearDown() override { ResetPlayer(); }
    HWND owner_ = 0;
};

TEST_F(LogoEditorLoop, AQuitEndsTheEditorAndStaysForTheCallersLoop) {
    Handle text = NewHandle(9);
    // Exactly nine characters, five for "TO A\r" and four for "END\r"; the literal's terminating
    // zero is left out.
    std::memcpy(HLock(text), "TO A\rEND\r", 9);
    HUnlock(text);
    // Posted before the editor opens, so its loop meets the quit without any scripted input and
    // the call can return.
    PostQuitMessage(7);
    EXPECT_EQ(OpenLogoEditor(owner_, &text, nullptr), 0);
    EXPECT_FALSE(LogoEditorOpen());
    EXPECT_EQ(gLogoWindows, nullptr);
    MSG m{};
    // The quit must still be waiting here, with exit code 7 in wParam; had the editor swallowed
    // it, the caller's loop would go on running.
    ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 7u);
    // The owner has the keys again.
    EXPECT_EQ(GetActiveWindow(), owner_);
    DisposeHandle(text);
}

}  // namespace
