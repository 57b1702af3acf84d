// Helpers shared by the drawing tests: a fresh drawing state per test and
// memory DCs over bitmaps of any depth.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/win/drawing/gdi.h"
#include "support/reset.h"

namespace gdi_test {

class GdiTest : public ::testing::Test {
protected:
    void SetUp() override { ResetPlayer(); }
    void TearDown() override {
        for (win::HDC dc : dcs_) win::DeleteDC(dc);
        ResetPlayer();
    }

    // A memory DC with a device bitmap of the given depth selected.
    win::HDC DeviceDC(int w, int h, int bpp, win::HBITMAP* bitmap = nullptr) {
        win::HDC dc = win::CreateCompatibleDC(0);
        win::HBITMAP bm = win::CreateBitmap(w, h, 1, bpp, nullptr);
        win::SelectObject(dc, bm);
        if (bitmap) *bitmap = bm;
        dcs_.push_back(dc);
        return dc;
    }

    // A memory DC with a top-down DIB section; colours for 8 bits and less
    // (grey ramp by index when none are given).
    win::HDC SectionDC(int w, int h, int bpp, std::vector<win::COLORREF> colors = {}, win::HBITMAP* bitmap = nullptr,
                       void** bits = nullptr) {
        win::BITMAPINFO info;
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biBitCount = win::WORD(bpp);
        if (bpp <= 8) {
            int n = 1 << bpp;
            for (int i = 0; i < n; ++i) {
                win::COLORREF c = i < int(colors.size())
                                      ? colors[size_t(i)]
                                      : win::RGB(win::BYTE(i * 255 / (n - 1)), win::BYTE(i * 255 / (n - 1)),
                                                 win::BYTE(i * 255 / (n - 1)));
                info.bmiColors[i].rgbRed = win::GetRValue(c);
                info.bmiColors[i].rgbGreen = win::GetGValue(c);
                info.bmiColors[i].rgbBlue = win::GetBValue(c);
            }
        }
        void* p = nullptr;
        win::HBITMAP bm = win::CreateDIBSection(0, &info, win::DIB_RGB_COLORS, &p, 0, 0);
        win::HDC dc = win::CreateCompatibleDC(0);
        win::SelectObject(dc, bm);
        if (bitmap) *bitmap = bm;
        if (bits) *bits = p;
        dcs_.push_back(dc);
        return dc;
    }

    static uint32_t Raw(win::HDC dc, int x, int y) { return win::testing::SurfacePixel(dc, x, y); }
    static win::COLORREF Color(win::HDC dc, int x, int y) { return win::testing::SurfaceColor(dc, x, y); }

    // Rows of raw values as a picture: one character per pixel, '#' for
    // value on, '.' for value off.
    static std::vector<std::string> Picture(win::HDC dc, int w, int h, uint32_t on) {
        std::vector<std::string> rows;
        for (int y = 0; y < h; ++y) {
            std::string r;
            for (int x = 0; x < w; ++x) r += Raw(dc, x, y) == on ? '#' : '.';
            rows.push_back(r);
        }
        return rows;
    }

    std::vector<win::HDC> dcs_;
};

}  // namespace gdi_test
