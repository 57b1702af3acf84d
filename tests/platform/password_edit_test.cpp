// A password edit keeps its text and shows each character as a star.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/controls/controls.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "window_fixture.h"

using namespace win;

namespace {

class PasswordEdit : public wintest::WindowTest {
protected:
    // The edit's pixels as painted, row by row.
    std::vector<COLORREF> Painted(HWND edit) {
        // Invalidating and updating forces the paint to happen now, so the pixels read below show
        // the present text and not what an earlier paint left.
        InvalidateRect(edit, nullptr, TRUE);
        UpdateWindow(edit);
        HDC dc = GetDC(edit);
        std::vector<COLORREF> px;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 80; ++x) px.push_back(GetPixel(dc, x, y));
        ReleaseDC(edit, dc);
        return px;
    }
};

TEST_F(PasswordEdit, ItKeepsItsTextAndShowsStars) {
    HWND parent = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
    HWND secret =
        CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_PASSWORD, 5, 5, 80, 20, parent, 0, 0, nullptr);
    // Same size and styles as the other edit apart from ES_PASSWORD, so the two can be compared
    // pixel by pixel in client coordinates.
    HWND plain = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 5, 40, 80, 20, parent, 0, 0, nullptr);
    for (char c : std::string("abc")) SendMessage(secret, WM_CHAR, WPARAM(uint8_t(c)), 0);
    char text[16] = "";
    GetWindowText(secret, text, sizeof text);
    EXPECT_STREQ(text, "abc");
    SetWindowText(plain, "***");
    EXPECT_EQ(Painted(secret), Painted(plain));
    SetWindowText(plain, "abc");
    // Guards the comparison above: if the edits painted no text, or stars for both, that one would
    // pass too, but this one would fail.
    EXPECT_NE(Painted(secret), Painted(plain));
}

}  // namespace
