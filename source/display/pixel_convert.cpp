/*
 * Repacks the pixels of a DIB from one depth or byte order into a newly allocated DIB, one pixel
 * at a time, through a triple of 8-bit channels. One template walks the rows, and each public
 * converter instantiates it with a reader for its source and a writer for its target. Readers of
 * 16-bit pixels need the widening table, which is filled on first use. SwapDIB16 stands apart and
 * changes its DIB in place.
 */
#include "display/pixel_convert.h"

#include <cstdlib>

uint32_t MacPixelOrder = 0;

namespace {

// Filled on first use; entry 0 doubles as the "not yet filled" flag.
uint8_t gExpand5[32] = {1};

void FillExpandTable() {
    // Five bits widen so that the top value reaches full intensity: 1 becomes 15 and 31 becomes
    // 255.
    for (unsigned n = 1; n < 32; ++n) gExpand5[n] = uint8_t(8 * n + 7);
    // Cleared last, because a nonzero entry 0 tells callers that the table is still to be filled.
    gExpand5[0] = 0;
}

struct Pixel {
    uint8_t r, g, b;
};

Pixel ReadMac16(const uint8_t* p) {
    unsigned v = (unsigned(p[0]) << 8) | p[1];
    return {gExpand5[(v >> 10) & 31], gExpand5[(v >> 5) & 31], gExpand5[v & 31]};
}
Pixel ReadBGR(const uint8_t* p) { return {p[2], p[1], p[0]}; }
Pixel ReadXRGB(const uint8_t* p) { return {p[1], p[2], p[3]}; }

// Dropping the low three bits exactly undoes the table: 5 widens to 47, and 47 >> 3 is 5 again.
void WriteMac16(uint8_t* p, Pixel c) {
    unsigned r = c.r >> 3, g = c.g >> 3, b = c.b >> 3;
    p[0] = uint8_t((r << 2) | (g >> 3));
    p[1] = uint8_t(((g & 7) << 5) | b);
}
void WriteBGR(uint8_t* p, Pixel c) {
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
}
void WriteBGR0(uint8_t* p, Pixel c) {
    WriteBGR(p, c);
    p[3] = 0;
}
void Write0RGB(uint8_t* p, Pixel c) {
    p[0] = 0;
    p[1] = c.r;
    p[2] = c.g;
    p[3] = c.b;
}

// One converter: read a source pixel of fromBpp, write a target pixel of toBpp.
template <int fromBpp, Pixel (*read)(const uint8_t*), int toBpp, void (*write)(uint8_t*, Pixel)>
DIBHandle ConvertPixels(const uint8_t* dib) {
    if (!dib || DIBBitCount(dib) != fromBpp) return 0;
    if (gExpand5[0]) FillExpandTable();
    int32_t width = DIBWidth(dib), height = std::abs(DIBHeight(dib));
    DIBHandle out = NewDIBWithRows(width, height, toBpp, DIBRowBytes(toBpp, width));
    if (!out) return 0;
    HandleLock l(out);
    const uint8_t* src = DIBBits(dib);
    uint8_t* dst = DIBBits(l.get());
    // DIB rows are padded to four bytes, so each side needs its own stride: three 24-bit pixels
    // take 12 bytes, not 9.
    size_t srcRow = size_t(DIBRowBytes(fromBpp, width)), dstRow = size_t(DIBRowBytes(toBpp, width));
    constexpr size_t srcStep = fromBpp / 8, dstStep = toBpp / 8;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = src + size_t(y) * srcRow;
        uint8_t* d = dst + size_t(y) * dstRow;
        for (int32_t x = 0; x < width; ++x, s += srcStep, d += dstStep) write(d, read(s));
    }
    return out;
}

}  // namespace

uint8_t Expand5To8(unsigned n) {
    if (gExpand5[0]) FillExpandTable();
    return gExpand5[n & 31];
}

DIBHandle Convert16To24(const uint8_t* dib) { return ConvertPixels<16, ReadMac16, 24, WriteBGR>(dib); }
DIBHandle Convert24To16(const uint8_t* dib) { return ConvertPixels<24, ReadBGR, 16, WriteMac16>(dib); }
DIBHandle Convert32To16(const uint8_t* dib) { return ConvertPixels<32, ReadBGR, 16, WriteMac16>(dib); }
DIBHandle Convert24To32(const uint8_t* dib) { return ConvertPixels<24, ReadBGR, 32, Write0RGB>(dib); }
DIBHandle Convert32To24Swap(const uint8_t* dib) { return ConvertPixels<32, ReadXRGB, 24, WriteBGR>(dib); }
DIBHandle Convert32To24(const uint8_t* dib) { return ConvertPixels<32, ReadBGR, 24, WriteBGR>(dib); }

DIBHandle Convert32To32(const uint8_t* dib) {
    if (MacPixelOrder == 1) return ConvertPixels<32, ReadBGR, 32, Write0RGB>(dib);
    return ConvertPixels<32, ReadXRGB, 32, WriteBGR0>(dib);
}

void SwapDIB16(uint8_t* dib) {
    if (!dib || DIBBitCount(dib) != 16) return;
    int32_t height = std::abs(DIBHeight(dib));
    size_t row = size_t(DIBRowBytes(16, DIBWidth(dib)));
    uint8_t* bits = DIBBits(dib);
    // The run covers whole rows, so padding bytes are swapped as well.
    for (size_t i = 0; i + 1 < row * size_t(height); i += 2) {
        uint8_t t = bits[i];
        bits[i] = bits[i + 1];
        bits[i + 1] = t;
    }
}
