// Unscaled blits of codes other than a plain copy work on stored bytes;
// each is drawn again through the general evaluator alone and the two
// bitmaps must be equal, over random sources, depths, codes, brushes,
// origins partly outside and clip regions.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "gdi_fixture.h"
#include "platform/win/drawing/gdi_internal.h"

namespace {

using gdi_test::GdiTest;

class BitwiseBlit : public GdiTest {
protected:
    void TearDown() override {
        win::gdi::SetGeneralRasterOnly(false);
        GdiTest::TearDown();
    }

    win::HDC Surface(int kind, int w, int h) {
        switch (kind) {
        case 0: return DeviceDC(w, h, 32);
        case 1: return DeviceDC(w, h, 8);
        case 2: return SectionDC(w, h, 8);
        case 3: return DeviceDC(w, h, 16);
        case 4: return DeviceDC(w, h, 1);
        case 5: return SectionDC(w, h, 4);
        case 6: return SectionDC(w, h, 32);
        case 7: return SectionDC(w, h, 1, {win::RGB(200, 10, 60), win::RGB(5, 90, 250)});
        default: return DeviceDC(w, h, 24);
        }
    }

    // The pixels' values: the bits a pixel does not use (the top byte at
    // 32 bits) are not compared, as a plain copy moves them unmasked.
    static std::vector<uint32_t> Values(win::HDC dc, int w, int h) {
        std::vector<uint32_t> out;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) out.push_back(Raw(dc, x, y));
        return out;
    }

    static void Fill(win::HDC dc, std::mt19937& rng) {
        win::HBITMAP bm = win::HBITMAP(win::GetCurrentObject(dc, win::OBJ_BITMAP));
        std::vector<uint8_t> bytes(size_t(win::GetBitmapBits(bm, 1 << 30, nullptr)));
        for (uint8_t& b : bytes) b = uint8_t(rng());
        win::SetBitmapBits(bm, win::DWORD(bytes.size()), bytes.data());
    }
};

TEST_F(BitwiseBlit, RowsMatchTheGeneralEvaluator) {
    // The masked copies' codes, the tint that keeps a colour where the
    // source is set, others of source and destination, and random ones.
    const uint8_t named[] = {0x66, 0x88, 0xEE, 0x22, 0xCC, 0x44, 0x33, 0xBB, 0x99, 0xB8, 0xE2, 0xFC, 0x5A};
    std::mt19937 rng(16);
    for (int round = 0; round < 600; ++round) {
        win::SetDisplayDepth(round % 2 ? 8 : 32);
        const int targets[] = {0, 1, 2, 3, 6};
        int target = targets[rng() % 5];
        int source = rng() % 3 == 0 ? target : int(rng() % 9);
        uint8_t code = rng() % 3 ? named[rng() % sizeof named] : uint8_t(rng());
        int sw = 1 + int(rng() % 90), sh = 1 + int(rng() % 20);
        int tw = 1 + int(rng() % 90), th = 1 + int(rng() % 20);
        int x = int(rng() % 40) - 10, y = int(rng() % 20) - 5;
        int sx = int(rng() % 12) - 3, sy = int(rng() % 8) - 2;
        int w = 1 + int(rng() % 80), h = 1 + int(rng() % 20);
        int brushKind = int(rng() % 4);  // solid, black, white, hatched (the general path in both)
        win::COLORREF colour = win::RGB(rng() % 256, rng() % 256, rng() % 256);
        win::COLORREF text = win::RGB(rng() % 256, rng() % 256, rng() % 256);
        win::COLORREF back = win::RGB(rng() % 256, rng() % 256, rng() % 256);
        bool clip = rng() % 3 == 0;
        win::RECT clipRect{int(rng() % 30), int(rng() % 10), int(rng() % 90), int(rng() % 20)};
        std::mt19937::result_type seed = rng();
        std::vector<uint32_t> result[2];
        for (int way = 0; way < 2; ++way) {
            win::gdi::SetGeneralRasterOnly(way == 1);
            std::mt19937 bits(seed);
            win::HDC src = Surface(source, sw, sh);
            win::HDC dst = Surface(target, tw, th);
            Fill(src, bits);
            Fill(dst, bits);
            win::SetTextColor(dst, text);
            win::SetBkColor(dst, back);
            win::SetBkColor(src, back);
            if (clip) {
                win::HRGN r = win::CreateRectRgnIndirect(&clipRect);
                win::SelectClipRgn(dst, r);
                win::DeleteObject(r);
            }
            win::HBRUSH brush = brushKind == 0   ? win::CreateSolidBrush(colour)
                                : brushKind == 3 ? win::CreateHatchBrush(win::HS_CROSS, colour)
                                                 : 0;
            if (brushKind == 1) win::SelectObject(dst, win::GetStockObject(win::BLACK_BRUSH));
            if (brushKind == 2) win::SelectObject(dst, win::GetStockObject(win::WHITE_BRUSH));
            if (brush) win::SelectObject(dst, brush);
            win::BitBlt(dst, x, y, w, h, src, sx, sy, win::DWORD(code) << 16);
            result[way] = Values(dst, tw, th);
            win::SelectObject(dst, win::GetStockObject(win::WHITE_BRUSH));
            if (brush) win::DeleteObject(brush);
        }
        ASSERT_EQ(result[0], result[1]) << "round " << round << ", code " << int(code) << ", target " << target
                                        << ", source " << source << ", brush " << brushKind;
    }
}

// A masked copy as the sprites draw it, onto itself: the source and
// destination the same bitmap, overlapping.
TEST_F(BitwiseBlit, OverlappingSelfBlitsMatchTheGeneralEvaluator) {
    std::mt19937 rng(61);
    for (int round = 0; round < 100; ++round) {
        int target = round % 2 ? 0 : 1;
        int dx = int(rng() % 9) - 4, dy = int(rng() % 9) - 4;
        uint8_t code = round % 3 == 0 ? 0x66 : round % 3 == 1 ? 0x22 : 0xCC;
        std::mt19937::result_type seed = rng();
        std::vector<uint32_t> result[2];
        for (int way = 0; way < 2; ++way) {
            win::gdi::SetGeneralRasterOnly(way == 1);
            std::mt19937 bits(seed);
            win::HDC dc = Surface(target, 40, 30);
            Fill(dc, bits);
            win::BitBlt(dc, 5 + dx, 5 + dy, 30, 20, dc, 5, 5, win::DWORD(code) << 16);
            result[way] = Values(dc, 40, 30);
        }
        ASSERT_EQ(result[0], result[1]) << "round " << round;
    }
}

// The one-pass masked copy against the three blits it stands for (source
// inverted in, the mask's white cleared, source inverted again), drawn
// through the general evaluator: random sources, depths, masks, origins
// partly outside, clip regions and viewport origins.
TEST_F(BitwiseBlit, OnePassMaskedCopyMatchesItsThreeBlits) {
    std::mt19937 rng(36);
    int onePass = 0;
    for (int round = 0; round < 600; ++round) {
        win::SetDisplayDepth(round % 2 ? 8 : 32);
        const int targets[] = {0, 1, 2, 3, 6, 8};
        int target = targets[rng() % 6];
        int source = rng() % 3 == 0 ? target : int(rng() % 9);
        int sw = 1 + int(rng() % 90), sh = 1 + int(rng() % 20);
        int tw = 1 + int(rng() % 90), th = 1 + int(rng() % 20);
        int mw = 1 + int(rng() % 90), mh = 1 + int(rng() % 20);
        int x = int(rng() % 40) - 10, y = int(rng() % 20) - 5;
        int sx = int(rng() % 12) - 3, sy = int(rng() % 8) - 2;
        int mx = int(rng() % 12) - 3, my = int(rng() % 8) - 2;
        int w = 1 + int(rng() % 80), h = 1 + int(rng() % 20);
        if (rng() % 2) {
            // Inside the source and the mask, as the sprites draw.
            sx = int(rng() % 5), sy = int(rng() % 3), mx = int(rng() % 5), my = int(rng() % 3);
            sw = sx + w + int(rng() % 4), sh = sy + h + int(rng() % 3);
            mw = mx + w + int(rng() % 4), mh = my + h + int(rng() % 3);
        }
        bool clip = rng() % 3 == 0, origin = rng() % 4 == 0;
        win::RECT clipRect{int(rng() % 30), int(rng() % 10), int(rng() % 90), int(rng() % 20)};
        std::mt19937::result_type seed = rng();
        std::vector<uint32_t> result[2];
        for (int way = 0; way < 2; ++way) {
            win::gdi::SetGeneralRasterOnly(way == 1);
            std::mt19937 bits(seed);
            win::HDC src = Surface(source, sw, sh);
            win::HDC dst = Surface(target, tw, th);
            win::HBITMAP mask = 0;
            win::HDC maskDC = DeviceDC(mw, mh, 1, &mask);
            Fill(src, bits);
            Fill(dst, bits);
            Fill(maskDC, bits);
            if (clip) {
                win::HRGN r = win::CreateRectRgnIndirect(&clipRect);
                win::SelectClipRgn(dst, r);
                win::DeleteObject(r);
            }
            if (origin) win::SetViewportOrgEx(dst, 3, -2, nullptr);
            win::SetTextColor(dst, win::RGB(0, 0, 0));
            win::SetBkColor(dst, win::RGB(255, 255, 255));
            if (way == 0 &&
                win::MaskBlt(dst, x, y, w, h, src, sx, sy, mask, mx, my, win::MAKEROP4(win::SRCCOPY, win::DSTCOPY))) {
                ++onePass;
            } else {
                win::BitBlt(dst, x, y, w, h, src, sx, sy, win::SRCINVERT);
                win::BitBlt(dst, x, y, w, h, maskDC, mx, my, 0x00220326);
                win::BitBlt(dst, x, y, w, h, src, sx, sy, win::SRCINVERT);
            }
            if (origin) win::SetViewportOrgEx(dst, 0, 0, nullptr);
            result[way] = Values(dst, tw, th);
        }
        ASSERT_EQ(result[0], result[1]) << "round " << round << ", target " << target << ", source " << source;
    }
    EXPECT_GT(onePass, 100);
}

}  // namespace
