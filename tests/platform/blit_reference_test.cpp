// Unscaled copies of DIB pixels (whole rows through the 256 destination
// values) against the general raster path: the same blit drawn with the
// code P | S and a black brush, which leaves S and takes the general path.
// Scaled copies between surfaces of one format against the general path.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "gdi_fixture.h"
#include "platform/win/drawing/gdi_internal.h"

namespace {

using gdi_test::GdiTest;

class BlitReference : public GdiTest {
protected:
    // A random packed DIB: header, colour table and pixels.
    static std::vector<uint8_t> RandomDIB(std::mt19937& rng, int w, int h, int bpp, win::BITMAPINFO* info) {
        *info = win::BITMAPINFO();
        info->bmiHeader.biWidth = w;
        info->bmiHeader.biHeight = rng() % 2 ? h : -h;
        info->bmiHeader.biBitCount = win::WORD(bpp);
        for (int i = 0; i < (1 << bpp); ++i) {
            info->bmiColors[i].rgbRed = win::BYTE(rng());
            info->bmiColors[i].rgbGreen = win::BYTE(rng());
            info->bmiColors[i].rgbBlue = win::BYTE(rng());
        }
        std::vector<uint8_t> bits(win::DIBRowBytes(bpp, w) * size_t(h));
        for (uint8_t& b : bits) b = uint8_t(rng());
        return bits;
    }

    win::HDC Target(int kind, int w, int h) {
        switch (kind) {
        case 0: return DeviceDC(w, h, 32);
        case 1: return DeviceDC(w, h, 8);
        case 2: return SectionDC(w, h, 8);  // black is entry 0 of its grey ramp
        case 3: return DeviceDC(w, h, 16);
        default: return DeviceDC(w, h, 24);
        }
    }

    static std::vector<uint8_t> Bits(win::HDC dc) {
        win::HBITMAP bm = win::HBITMAP(win::GetCurrentObject(dc, win::OBJ_BITMAP));
        std::vector<uint8_t> out(size_t(win::GetBitmapBits(bm, 1 << 30, nullptr)));
        win::GetBitmapBits(bm, win::LONG(out.size()), out.data());
        return out;
    }
};

TEST_F(BlitReference, RowCopiesMatchTheGeneralPath) {
    std::mt19937 rng(3);
    for (int round = 0; round < 300; ++round) {
        win::SetDisplayDepth(round % 2 ? 8 : 32);
        int kind = int(rng() % 5), bpp = rng() % 4 ? 8 : 4;
        int w = 1 + int(rng() % 70), h = 1 + int(rng() % 30);
        int tw = 1 + int(rng() % 70), th = 1 + int(rng() % 30);
        // Every fourth round rows of several 32-pixel blocks.
        if (round % 4 == 3) {
            w += 140;
            tw += 140;
        }
        win::BITMAPINFO info;
        std::vector<uint8_t> bits = RandomDIB(rng, w, h, bpp, &info);
        if (kind == 2 && bpp == 8 && rng() % 2) {
            // Colours a step off the section's grey ramp: each index matches
            // its own, so the 256 values are the identity, unlike the tables.
            for (int i = 0; i < 256; ++i) {
                int off = i < 255 ? int(rng() % 2) : 0;
                info.bmiColors[i] = win::RGBQUAD{win::BYTE(i), win::BYTE(i + off), win::BYTE(i), 0};
            }
        }
        // Origins that put the copy partly outside either side.
        int x = int(rng() % 40) - 10, y = int(rng() % 20) - 5;
        int sx = int(rng() % 10) - 2, sy = int(rng() % 10) - 2;
        int cw = 1 + int(rng() % (round % 4 == 3 ? 200 : 60)), ch = 1 + int(rng() % 30);
        bool clip = rng() % 3 == 0;
        win::RECT clipRect{int(rng() % 20), int(rng() % 10), int(rng() % 70), int(rng() % 30)};
        std::vector<uint8_t> result[2];
        for (int way = 0; way < 2; ++way) {
            win::HDC dc = Target(kind, tw, th);
            win::HBRUSH white = win::HBRUSH(win::GetStockObject(win::WHITE_BRUSH));
            win::RECT all{0, 0, tw, th};
            win::FillRect(dc, &all, white);
            if (clip) {
                win::HRGN r = win::CreateRectRgnIndirect(&clipRect);
                win::SelectClipRgn(dc, r);
                win::DeleteObject(r);
            }
            win::SelectObject(dc, win::GetStockObject(win::BLACK_BRUSH));
            // P | S with a one-colour brush is fast too: the reference takes the general path alone.
            win::gdi::SetGeneralRasterOnly(way == 1);
            win::StretchDIBits(dc, x, y, cw, ch, sx, sy, cw, ch, bits.data(), &info, win::DIB_RGB_COLORS,
                               way == 0 ? win::SRCCOPY : 0x00FC0000);
            win::gdi::SetGeneralRasterOnly(false);
            result[way] = Bits(dc);
        }
        ASSERT_EQ(result[0], result[1]) << "round " << round << ", target " << kind << ", " << bpp << " bits";
    }
}

TEST_F(BlitReference, ScaledCopiesMatchTheGeneralPath) {
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        const int depths[] = {8, 16, 24, 32};
        const int bpp = depths[rng() % 4];
        win::SetDisplayDepth(bpp == 8 ? 8 : 32);
        const int w = 1 + int(rng() % 40), h = 1 + int(rng() % 30);
        const int tw = 1 + int(rng() % 90), th = 1 + int(rng() % 60);
        win::HDC source = DeviceDC(w, h, bpp);
        win::HBITMAP sbm = win::HBITMAP(win::GetCurrentObject(source, win::OBJ_BITMAP));
        std::vector<uint8_t> noise(size_t(win::GetBitmapBits(sbm, 1 << 30, nullptr)));
        for (uint8_t& b : noise) b = uint8_t(rng());
        win::SetBitmapBits(sbm, win::DWORD(noise.size()), noise.data());
        // Enlarged, shrunk (with colour-on-colour, which merges nothing) or
        // mirrored; partly outside either side; clipped or not.
        int cw = 1 + int(rng() % 80), ch = 1 + int(rng() % 50), sw = 1 + int(rng() % 40), sh = 1 + int(rng() % 30);
        if (rng() % 4 == 0) cw = -cw;
        if (rng() % 4 == 0) sh = -sh;
        const int x = int(rng() % 30) - 8, y = int(rng() % 20) - 5, sx = int(rng() % 10) - 2, sy = int(rng() % 10) - 2;
        const int mode = rng() % 2 ? win::COLORONCOLOR : win::BLACKONWHITE;
        const bool clip = rng() % 3 == 0;
        const win::RECT clipRect{int(rng() % 20), int(rng() % 10), int(rng() % 90), int(rng() % 60)};
        std::vector<uint8_t> result[2];
        for (int way = 0; way < 2; ++way) {
            win::HDC dc = DeviceDC(tw, th, bpp);
            win::RECT all{0, 0, tw, th};
            win::FillRect(dc, &all, win::HBRUSH(win::GetStockObject(win::WHITE_BRUSH)));
            if (clip) {
                win::HRGN r = win::CreateRectRgnIndirect(&clipRect);
                win::SelectClipRgn(dc, r);
                win::DeleteObject(r);
            }
            win::SetStretchBltMode(dc, mode);
            win::gdi::SetGeneralRasterOnly(way == 1);
            win::StretchBlt(dc, x, y, cw, ch, source, sx, sy, sw, sh, win::SRCCOPY);
            win::gdi::SetGeneralRasterOnly(false);
            result[way] = Bits(dc);
        }
        ASSERT_EQ(result[0], result[1]) << "round " << round << ", " << bpp << " bits";
    }
}

}  // namespace
