#include "display/graphic_pictures.h"

#include <algorithm>
#include <vector>

#include "display/card_picture.h"
#include "display/compression.h"
#include "display/dib.h"
#include "display/display_pending.h"
#include "display/graphic_objects.h"
#include "display/packbits.h"
#include "display/show_card.h"
#include "document/colour_tables.h"
#include "host/byte_order.h"
#include "platform/win/gdi.h"

namespace {

constexpr uint32_t kRecLength = 12, kRecFlags = 22, kPictureFlags = 28, kBounds = 30, kDepth = 54;
constexpr uint32_t kAfterMaskLength = 64, kPictureData = 80;
constexpr uint16_t kFlagPad = 0x0200, kRowBlocks = 0x10;

// The bytes of the stored picture: from offset 80 to the mask block, or to
// the data after it and the pad byte.
}  // namespace

bool GraphicPictureExtent(const uint8_t* record, uint32_t* length) {
    uint32_t recordLength = GetNative32(record + kRecLength);
    uint32_t offset = 0, maskLength = 0;
    uint32_t end = 0;
    if (FindGraphicMaskBlock(record, &offset, &maskLength)) {
        end = offset;
    } else {
        uint64_t after = uint64_t(GetNative32(record + kAfterMaskLength)) +
                         ((GetNative16(record + kRecFlags) & kFlagPad) ? 1 : 0) +
                         uint64_t(GetNative32(record + 60));
        if (after > recordLength) return false;
        end = uint32_t(recordLength - after);
    }
    if (end < kPictureData) return false;
    *length = end - kPictureData;
    return true;
}

void SetDIBCardColors(Handle card, uint8_t* dib) {
    Handle background = GetBackgroundCard(card);
    if (!background || !dib) return;
    HandleLock l(background);
    if (!l) return;
    uint32_t length = 0;
    const uint8_t* table = CardColorTable(l.get(), GetHandlSize(background), &length);
    if (table) CTabToDIBColors(table, length, dib);
}

DIBHandle GraphicToDIB(const uint8_t* record, Handle card) {
    int32_t width = int16_t(GetNative16(record + kBounds + 4));
    int32_t height = int16_t(GetNative16(record + kBounds + 6));
    int depth = GetNative16(record + kDepth);
    uint32_t length = 0;
    if (width <= 0 || height <= 0 || !GraphicPictureExtent(record, &length)) return 0;
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) return 0;
    win::RECT r{0, 0, width, height};
    DIBHandle dib = NewDIB(&r, depth);
    if (!dib) return 0;
    int decoded = -1;
    {
        HandleLock l(dib);
        uint8_t* p = l.get();
        if (depth <= 8) SetDIBIndexColors(p);
        SetDIBCardColors(card, p);
        const uint8_t* source = record + kPictureData;
        decoded = (GetNative16(record + kPictureFlags) & kRowBlocks) ? DecompressDIBRows(p, source, length)
                                                                     : UnpackBitsToDIB(p, source, length);
    }
    if (decoded != 0) {
        DisposeHandle(dib);
        return 0;
    }
    return dib;
}

win::HBITMAP GraphicToBitmap(const uint8_t* record, Handle card) {
    DIBHandle dib = GraphicToDIB(record, card);
    if (!dib) return 0;
    win::HBITMAP bitmap = 0;
    {
        HandleLock l(dib);
        uint8_t* p = l.get();
        static win::BITMAPINFO info;
        if (win::ReadBitmapInfo(p, GetHandlSize(dib), win::DIB_RGB_COLORS, &info)) {
            FlipDIB(p);
            win::HDC windowDC = win::GetDC(gPlayerWindow);
            win::HPALETTE palette = CardPalette ? CardPalette : MainPalette;
            win::HPALETTE old = palette ? win::SelectPalette(windowDC, palette, win::FALSE) : 0;
            bitmap = win::CreateDIBitmap(windowDC, &info.bmiHeader, win::CBM_INIT, DIBBits(p), &info,
                                         win::DIB_RGB_COLORS);
            if (old) win::SelectPalette(windowDC, old, win::FALSE);
            if (windowDC) win::ReleaseDC(gPlayerWindow, windowDC);
        }
    }
    DisposeHandle(dib);
    return bitmap;
}

win::HBITMAP CreateOutlineMask(win::HBITMAP bitmap, int width) {
    win::BITMAP bm;
    if (!bitmap || width <= 0 || !win::GetObject(bitmap, sizeof bm, &bm)) return 0;
    int w = bm.bmWidth, h = bm.bmHeight;
    if (w <= 0 || h <= 0) return 0;
    size_t row = size_t((w * bm.bmBitsPixel + 15) / 16) * 2;
    std::vector<uint8_t> bits(row * size_t(h));
    if (win::GetBitmapBits(bitmap, win::LONG(bits.size()), bits.data()) <= 0) return 0;
    // A pixel is set when its value is non-zero (one bit per pixel here; a
    // deeper bitmap counts any of its bytes).
    int bytesPer = bm.bmBitsPixel >= 8 ? bm.bmBitsPixel / 8 : 0;
    auto set = [&](int x, int y) {
        const uint8_t* p = bits.data() + size_t(y) * row;
        if (bytesPer == 0) return (p[x / 8] & (0x80 >> (x % 8))) != 0;
        for (int k = 0; k < std::min(bytesPer, 3); ++k)
            if (p[size_t(x) * size_t(bytesPer) + size_t(k)]) return true;
        return false;
    };
    size_t outRow = size_t((w + 15) / 16) * 2;
    std::vector<uint8_t> out(outRow * size_t(h), 0);
    auto mark = [&](int x, int y) { out[size_t(y) * outRow + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8)); };
    // Both ends of a run: width pixels inwards from each end.
    auto band = [&](int first, int last, const auto& put) {
        if (first == last) {
            put(first);
            return;
        }
        for (int i = first; i < std::min(first + width, last); ++i) put(i);
        for (int i = last; i > std::max(last - width, first); --i) put(i);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w;) {
            if (!set(x, y)) {
                ++x;
                continue;
            }
            int first = x;
            while (x + 1 < w && set(x + 1, y)) ++x;
            band(first, x, [&](int i) { mark(i, y); });
            ++x;
        }
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h;) {
            if (!set(x, y)) {
                ++y;
                continue;
            }
            int first = y;
            while (y + 1 < h && set(x, y + 1)) ++y;
            band(first, y, [&](int i) { mark(x, i); });
            ++y;
        }
    return win::CreateBitmap(w, h, 1, 1, out.data());
}
