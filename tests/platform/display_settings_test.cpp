// The display's modes headless: a modelled list at the run's depth, and a
// change that resizes the screen and tells every top-level window.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win/backend.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/headless/event_script.h"
#include "platform/win/system/display_settings.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "window_fixture.h"

using namespace win;

namespace {

class DisplaySettings : public wintest::WindowTest {
protected:
    // The current backend is dropped first, so a depth or screen size chosen here is not carried
    // into the next test.
    void TearDown() override {
        backend::SetBackend(nullptr);
        WindowTest::TearDown();
    }
    static DEVMODE Mode(DWORD bits, DWORD width, DWORD height) {
        DEVMODE m;
        m.dmBitsPerPel = bits;
        m.dmPelsWidth = width;
        m.dmPelsHeight = height;
        return m;
    }
};

TEST_F(DisplaySettings, TheModesAreFourSizesAtTheRunsDepth) {
    for (int depth : {32, 16, 8}) {
        script::UseScript({}, depth);
        std::vector<std::pair<DWORD, DWORD>> sizes;
        DEVMODE m;
        // The call fails at the first index past the list, which ends the loop.
        for (DWORD i = 0; EnumDisplaySettings(nullptr, i, &m); ++i) {
            EXPECT_EQ(m.dmBitsPerPel, DWORD(depth));
            sizes.emplace_back(m.dmPelsWidth, m.dmPelsHeight);
        }
        const std::vector<std::pair<DWORD, DWORD>> expected = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
        EXPECT_EQ(sizes, expected) << depth;
        ASSERT_TRUE(EnumDisplaySettings(nullptr, ENUM_CURRENT_SETTINGS, &m));
        EXPECT_EQ(m.dmPelsWidth, 1024u);
        EXPECT_EQ(m.dmBitsPerPel, DWORD(depth));
    }
}

TEST_F(DisplaySettings, AChangeResizesTheScreenAndTellsTheWindows) {
    HWND a = MakeWindow(), b = MakeWindow(WS_POPUP | WS_VISIBLE);
    DEVMODE want = Mode(32, 800, 600);
    // CDS_TEST asks whether the mode would do and changes nothing: the width is still 1024
    // afterwards.
    EXPECT_EQ(ChangeDisplaySettings(&want, CDS_TEST), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(ChangeDisplaySettings(&want, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
    int w = 0, h = 0;
    GetDisplaySize(&w, &h);
    // Both sizes in one number: 800 * 10000 + 600.
    EXPECT_EQ(w * 10000 + h, 8000600);
    // The backend answers the new size from now on.
    EXPECT_EQ(backend::Current().screen().width, 800);
    Pump();
    for (HWND hwnd : {a, b}) {
        // One message each, though two calls succeeded: the trial with CDS_TEST sends none.
        ASSERT_EQ(wintest::CountOf(WM_DISPLAYCHANGE, hwnd), 1);
        for (const auto& r : wintest::Log())
            if (r.msg == WM_DISPLAYCHANGE) {
                // wParam carries the bits per pixel; lParam packs the width in its low word and
                // the height in its high word.
                EXPECT_EQ(r.wParam, 32u);
                EXPECT_EQ(r.lParam, MAKELPARAM(800, 600));
            }
    }
    // Modes that are not listed change nothing.
    for (DEVMODE bad : {Mode(32, 1000, 700), Mode(24, 800, 600), Mode(8, 640, 480)})
        EXPECT_EQ(ChangeDisplaySettings(&bad, 0), DISP_CHANGE_BADMODE);
    // The modes above fail on an unlisted size, 1000 by 700, or on a depth other than the run's
    // 32. Null, which in Win32 asks for the default mode, is refused here as well.
    EXPECT_EQ(ChangeDisplaySettings(nullptr, 0), DISP_CHANGE_BADMODE);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
}

}  // namespace
