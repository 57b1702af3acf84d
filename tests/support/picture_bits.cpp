/*
 * Makes test pictures from a colour function, either as DIB bytes in memory or as a GDI bitmap.
 * Dib24 and Dib24At share the row size and the bottom-up order, so a change to one must be made in
 * the other.
 */
#include "support/picture_bits.h"

#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"

namespace picture_bits {

namespace {
// Rows are padded to a multiple of 4 bytes: 3 pixels are 72 bits and take 12 bytes.
size_t RowBytes(int width) { return size_t((24 * width + 31) / 32 * 4); }
}  // namespace

std::string Dib24(int width, int height, const ColourAt& colour) {
    const size_t row = RowBytes(width);
    // The zero fill also supplies the header fields not written below, among them the compression
    // (0, none), and the row padding.
    std::string d(40 + row * size_t(height), '\0');
    auto* p = reinterpret_cast<uint8_t*>(d.data());
    PutLE32(p, 40);
    PutLE32(p + 4, uint32_t(width));
    PutLE32(p + 8, uint32_t(height));
    PutLE16(p + 12, 1);
    PutLE16(p + 14, 24);
    PutLE32(p + 20, uint32_t(row * size_t(height)));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Row 0 is the top one and is stored last; the bytes of a pixel run blue, green, red.
            uint8_t* px = p + 40 + row * size_t(height - 1 - y) + 3 * size_t(x);
            const uint32_t c = colour(x, y);
            px[0] = uint8_t(c), px[1] = uint8_t(c >> 8), px[2] = uint8_t(c >> 16);
        }
    return d;
}

uint32_t Dib24At(const std::string& dib, int x, int y) {
    const auto* p = reinterpret_cast<const uint8_t*>(dib.data());
    const int width = int(GetLE32(p + 4)), height = int(GetLE32(p + 8));
    const uint8_t* px = p + 40 + RowBytes(width) * size_t(height - 1 - y) + 3 * size_t(x);
    return uint32_t(px[2]) << 16 | uint32_t(px[1]) << 8 | px[0];
}

win::HBITMAP Bitmap(int width, int height, const ColourAt& colour) {
    win::HDC screen = win::GetDC(0);
    // Made from the screen's DC, since a new memory DC holds a monochrome bitmap and would give
    // another of that kind.
    win::HBITMAP b = win::CreateCompatibleBitmap(screen, width, height);
    win::HDC dc = win::CreateCompatibleDC(screen);
    win::HGDIOBJ old = win::SelectObject(dc, b);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colour(x, y);
            win::SetPixel(dc, x, y, win::RGB(c >> 16, (c >> 8) & 255, c & 255));
        }
    // The bitmap must leave the DC before the DC is deleted; the caller then owns it.
    win::SelectObject(dc, old);
    win::DeleteDC(dc);
    win::ReleaseDC(0, screen);
    return b;
}

}  // namespace picture_bits
