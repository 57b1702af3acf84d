// Bitmaps of the library's resources. Each is a bitmap file image: the
// 14-byte file header ("BM", file size, two reserved words, offset of the
// pixels), then a packed DIB header, its colour table and the rows.
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/win/drawing/gdi.h"
#include "platform/byte_order.h"
#include "platform/win/system/resources.h"
#include "platform/win/win_types.h"

namespace win {

namespace {

constexpr size_t kFileHeaderSize = 14;

bool IsBlack(const RGBQUAD& q) { return q.rgbRed == 0 && q.rgbGreen == 0 && q.rgbBlue == 0; }
bool IsWhite(const RGBQUAD& q) { return q.rgbRed == 255 && q.rgbGreen == 255 && q.rgbBlue == 255; }

// A one-bit image whose two colours are black and white loads as a
// monochrome bitmap (1 is white there); answers whether the table is the
// other way round.
bool BlackAndWhite(const BITMAPINFO& info, bool* inverted) {
    const BITMAPINFOHEADER& h = info.bmiHeader;
    if (h.biBitCount != 1 || DIBColorCount(h) != 2) return false;
    const RGBQUAD& a = info.bmiColors[0];
    const RGBQUAD& b = info.bmiColors[1];
    if (IsBlack(a) && IsWhite(b)) {
        *inverted = false;
        return true;
    }
    if (IsWhite(a) && IsBlack(b)) {
        *inverted = true;
        return true;
    }
    return false;
}

// Device rows are top row first, each a whole number of 16-bit words.
HBITMAP MonochromeBitmap(const BITMAPINFOHEADER& h, const uint8_t* bits, bool inverted) {
    const int width = h.biWidth;
    const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    const size_t dibRow = DIBRowBytes(1, width);
    const size_t wordRow = (size_t(width) + 15) / 16 * 2;
    const size_t used = (size_t(width) + 7) / 8;
    std::vector<uint8_t> rows(wordRow * size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = bits + dibRow * size_t(h.biHeight > 0 ? height - 1 - y : y);
        uint8_t* dst = rows.data() + wordRow * size_t(y);
        for (size_t i = 0; i < used; ++i) dst[i] = inverted ? uint8_t(~src[i]) : src[i];
    }
    return CreateBitmap(width, height, 1, 1, rows.data());
}

}  // namespace

HBITMAP LoadBitmap(HINSTANCE, const char* name) {
    if (!name) return 0;
    size_t size = 0;
    const uint8_t* data = FindResourceData("BITMAP", name, &size);
    if (!data || size < kFileHeaderSize || data[0] != 'B' || data[1] != 'M') return 0;
    BITMAPINFO info;
    const size_t table = ReadBitmapInfo(data + kFileHeaderSize, size - kFileHeaderSize, DIB_RGB_COLORS, &info);
    if (table == 0) return 0;
    const BITMAPINFOHEADER& h = info.bmiHeader;
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return 0;
    // The offset names where the rows start; writers that leave it 0 put them
    // right after the table.
    uint64_t start = GetLE32(data + 10);
    if (start == 0) start = kFileHeaderSize + table;
    const uint64_t height = uint64_t(h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight));
    const uint64_t need = uint64_t(DIBRowBytes(h.biBitCount, h.biWidth)) * height;
    if (need == 0 || start < kFileHeaderSize + table || start > size || size - start < need) return 0;
    const uint8_t* bits = data + start;

    bool inverted = false;
    if (BlackAndWhite(info, &inverted)) return MonochromeBitmap(h, bits, inverted);
    HDC screen = GetDC(0);
    HBITMAP bitmap = CreateDIBitmap(screen, &h, CBM_INIT, bits, &info, DIB_RGB_COLORS);
    ReleaseDC(0, screen);
    return bitmap;
}

}  // namespace win
