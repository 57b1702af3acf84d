/*
 * Checks the parts of the desktop's look that are drawn or answered by the system layer itself:
 * the alert icons, system colours, font settings and the display's information context. Icons are
 * drawn on a small device context and judged by single pixels, against a background colour they do
 * not use. The other tests compare query results, including the refusals for wrong sizes, names
 * and indexes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "gdi_fixture.h"
#include "platform/win/drawing/system_look.h"
#include "platform/win/controls/cursors.h"
#include "platform/win/windows/window.h"

using namespace win;

namespace {

// Takes its device contexts and pixel reading from the shared drawing fixture.
class SystemLook : public gdi_test::GdiTest {};

TEST_F(SystemLook, TheAlertIconsDrawOnlyTheirShapes) {
    const COLORREF green = RGB(0, 200, 0);
    struct Case {
        const char* name;
        int x, y;
        COLORREF color;
    } cases[] = {
        {IDI_HAND, 16, 16, RGB(255, 255, 255)},  // the cross
        {IDI_HAND, 16, 4, RGB(255, 0, 0)},       // the disc
        {IDI_HAND, 16, 1, RGB(128, 0, 0)},       // its rim
        {IDI_HAND, 0, 0, green},                 // corners keep what was there
        {IDI_HAND, 31, 31, green},
        {IDI_EXCLAMATION, 15, 12, RGB(0, 0, 0)},      // the mark
        {IDI_EXCLAMATION, 15, 25, RGB(0, 0, 0)},      // its dot
        {IDI_EXCLAMATION, 15, 23, RGB(255, 255, 0)},  // between them
        {IDI_EXCLAMATION, 16, 29, RGB(0, 0, 0)},      // the base
        {IDI_EXCLAMATION, 0, 0, green},
        {IDI_EXCLAMATION, 31, 10, green},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.name == IDI_HAND ? "stop " : "exclamation ") << c.x << "," << c.y);
        HDC dc = DeviceDC(40, 40, 32);
        RECT all{0, 0, 40, 40};
        // The whole surface is painted first, so any pixel the icon leaves alone still reads
        // green.
        HBRUSH b = CreateSolidBrush(green);
        FillRect(dc, &all, b);
        DeleteObject(b);
        // Drawn away from the origin so that ignoring or swapping the offsets would show; the
        // icon's pixel (16, 4) must land on (19, 9).
        EXPECT_TRUE(DrawIcon(dc, 3, 5, LoadIcon(0, c.name)));
        EXPECT_EQ(Color(dc, 3 + c.x, 5 + c.y), c.color);
        EXPECT_EQ(Color(dc, 2, 4), green);  // nothing outside the icon's square
    }
}

TEST_F(SystemLook, OtherIconsDrawNothing) {
    HDC dc = DeviceDC(40, 40, 32);
    EXPECT_FALSE(DrawIcon(dc, 0, 0, LoadIcon(0, IDI_QUESTION)));
    EXPECT_FALSE(DrawIcon(dc, 0, 0, 0));
    EXPECT_FALSE(DrawIcon(0, 0, 0, LoadIcon(0, IDI_HAND)));
    // A fresh surface is black, and the stop icon has white at this point, so none of the three
    // calls has drawn here.
    EXPECT_EQ(Color(dc, 16, 16), RGB(0, 0, 0));
}

TEST_F(SystemLook, CaptionColoursOfTheClassicScheme) {
    EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), RGB(0, 0, 128));
    EXPECT_EQ(GetSysColor(COLOR_INACTIVECAPTION), RGB(128, 128, 128));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
    // Indexes without a system colour answer 0, which is also the value of black.
    EXPECT_EQ(GetSysColor(-1), 0u);
    EXPECT_EQ(GetSysColor(21), 0u);
}

TEST_F(SystemLook, FontSettingsNeedTheirRecordsSize) {
    LOGFONT f;
    EXPECT_TRUE(SystemParametersInfo(SPI_GETICONTITLELOGFONT, sizeof f, &f, 0));
    // A negative height asks for a character height and not a cell height, as usual in a LOGFONT.
    EXPECT_LT(f.lfHeight, 0);
    EXPECT_GT(std::strlen(f.lfFaceName), 0u);
    // One byte short is enough for a refusal.
    EXPECT_FALSE(SystemParametersInfo(SPI_GETICONTITLELOGFONT, sizeof f - 1, &f, 0));
    EXPECT_FALSE(SystemParametersInfo(SPI_GETICONTITLELOGFONT, sizeof f, nullptr, 0));

    NONCLIENTMETRICS m;
    EXPECT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0));
    EXPECT_EQ(m.iMenuHeight, GetSystemMetrics(SM_CYMENU));
    EXPECT_EQ(m.lfCaptionFont.lfWeight, FW_BOLD);
    // The size inside the record is checked as well: the size argument is still correct, and the
    // call fails all the same.
    m.cbSize = 4;
    EXPECT_FALSE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0));
    EXPECT_FALSE(SystemParametersInfo(0x1234, sizeof m, &m, 0));
}

TEST_F(SystemLook, TheDisplaysInformationContextKnowsItsDepth) {
    for (int depth : {8, 16, 24, 32}) {
        // The depth is set before the context is made, so each new context has to report the
        // current one.
        SetDisplayDepth(depth);
        HDC ic = CreateIC("display", nullptr, nullptr, nullptr);
        ASSERT_NE(ic, 0u);
        EXPECT_EQ(GetDeviceCaps(ic, BITSPIXEL), depth);
        EXPECT_TRUE(DeleteDC(ic));
    }
    // Only the display has an information context; a printer driver's name and a null name both
    // give 0.
    EXPECT_EQ(CreateIC("WINSPOOL", nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(CreateIC(nullptr, nullptr, nullptr, nullptr), 0u);
}

}  // namespace
