// A foreground palette realised again unchanged keeps its mapping: bitmaps
// made through it after the second realisation get the same pixels.
#include <gtest/gtest.h>

#include "platform/win/drawing/gdi.h"

namespace {

TEST(PaletteRealisation, RealisingAgainKeepsTheMapping) {
    win::testing::ResetGdi();
    win::SetDisplayDepth(8);
    win::HDC dc = win::GetDC(0);
    static win::LOGPALETTE lp;
    lp.palNumEntries = 256;
    ASSERT_EQ(win::GetSystemPaletteEntries(dc, 0, 256, lp.palPalEntry), 256u);
    // PC_NOCOLLAPSE asks for a system entry of its own instead of a match with a colour already
    // there, so entries 10 to 255 depend on where the realisation puts them.
    for (int i = 10; i < 256; ++i) lp.palPalEntry[i].peFlags = win::PC_NOCOLLAPSE;
    win::HPALETTE palette = win::CreatePalette(&lp);
    static win::BITMAPINFO info;
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = 1;
    info.bmiHeader.biHeight = 1;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 8;
    info.bmiHeader.biClrUsed = 256;
    for (int i = 0; i < 256; ++i)
        info.bmiColors[i] =
            win::RGBQUAD{lp.palPalEntry[i].peBlue, lp.palPalEntry[i].peGreen, lp.palPalEntry[i].peRed, 0};
    // One pixel of index 250, which is among the flagged entries; the other three bytes pad the
    // row to the four bytes a DIB row needs.
    const unsigned char pixel[4] = {250, 0, 0, 0};
    uint32_t first = 0;
    for (int round = 0; round < 3; ++round) {
        win::HPALETTE old = win::SelectPalette(dc, palette, win::FALSE);
        win::RealizePalette(dc);
        win::HBITMAP b = win::CreateDIBitmap(dc, &info.bmiHeader, win::CBM_INIT, pixel, &info, win::DIB_RGB_COLORS);
        uint32_t raw = win::testing::SurfacePixel(b, 0, 0);
        // The raw pixel is the system index, so it shows a mapping that moved even when the new
        // entry holds the same colour; the colour check below catches an index left pointing at
        // another colour.
        if (round == 0) first = raw;
        EXPECT_EQ(raw, first) << round;
        EXPECT_EQ(win::testing::SurfaceColor(b, 0, 0),
                  win::RGB(lp.palPalEntry[250].peRed, lp.palPalEntry[250].peGreen, lp.palPalEntry[250].peBlue));
        win::DeleteObject(b);
        // Deselecting here makes the next round select and realise the same palette anew.
        win::SelectPalette(dc, old, win::FALSE);
    }
    win::DeleteObject(palette);
    win::ReleaseDC(0, dc);
    win::testing::ResetGdi();
}

}  // namespace
