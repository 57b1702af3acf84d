/*
 * Builds, measures and transforms packed bitmaps, reading every header field byte by byte at its
 * little-endian offset. Nearly everything rests on two derived values, the row length and the
 * start of the pixels, and both are worked out again from the header on each call, so a changed
 * depth, width or colour count moves what the other functions see. New bitmaps come from one
 * allocator that checks sizes and writes the header. The transforms work in place on ordinary DIB
 * rows, except the stretch, which returns a new handle.
 */
#include "display/dib.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/player_shell.h"
#include "platform/byte_order.h"

namespace {

constexpr size_t kHeaderSize = 40;
constexpr size_t kSpareBytes = 4;
// The largest picture any of these forms carries; keeps the size arithmetic
// far from 32-bit overflow.
constexpr int32_t kMaxSide = 32767;
// The side limit alone isn't enough: 32767 x 32767 at 32 bits is close to 4 GB. This cap keeps the
// total with header and table within the 32-bit size given to NewHandle.
constexpr uint64_t kMaxImage = 0x40000000u;

bool DepthIsKnown(int bpp) {
    return bpp == 1 || bpp == 2 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

uint32_t IndexedTableBytes(int bpp) { return bpp <= 8 ? 4u << bpp : 0u; }

}  // namespace

int32_t DIBWidth(const uint8_t* dib) { return int32_t(GetLE32(dib + 4)); }
int32_t DIBHeight(const uint8_t* dib) { return int32_t(GetLE32(dib + 8)); }
int DIBBitCount(const uint8_t* dib) { return GetLE16(dib + 14); }
uint32_t DIBClrUsed(const uint8_t* dib) { return GetLE32(dib + 32); }
uint32_t DIBSizeImage(const uint8_t* dib) { return GetLE32(dib + 20); }

// Fields not set here stay 0, which means no compression and a colour count of 0;
// DIBColorTableBytes takes that count as a full table for the depth.
void WriteDIBHeader(uint8_t* dib, int32_t width, int32_t height, int bpp, uint32_t sizeImage) {
    std::memset(dib, 0, kHeaderSize);
    PutLE32(dib + 0, uint32_t(kHeaderSize));
    PutLE32(dib + 4, uint32_t(width));
    PutLE32(dib + 8, uint32_t(height));
    PutLE16(dib + 12, 1);
    PutLE16(dib + 14, uint16_t(bpp));
    PutLE32(dib + 20, sizeImage);
}

// Rounds up to whole 32-bit words: 33 pixels at 1 bit give 64 / 32 = 2 words, 8 bytes. The width
// limit also keeps the product inside an int.
int32_t DIBRowBytes(int bpp, int32_t width) {
    if (bpp <= 0 || bpp > 32 || width < 0 || width > kMaxSide) return 0;
    return ((bpp * width + 31) / 32) * 4;
}

// A group of 16 pixels takes 2 x bpp bytes, so 17 pixels at 8 bits make two groups, 32 bytes.
int32_t MacRowBytes(int bpp, int32_t width) {
    if (bpp <= 0 || bpp > 32 || width < 0 || width > kMaxSide) return 0;
    return ((width + 15) / 16) * 2 * bpp;
}

// Worked out from the ordinary row length, not read from the header, so for a Mac-row DIB it can
// differ from DIBSizeImage.
uint32_t DIBImageSize(const uint8_t* dib) {
    return uint32_t(DIBRowBytes(DIBBitCount(dib), DIBWidth(dib))) * uint32_t(std::abs(DIBHeight(dib)));
}

uint32_t DIBNumColors(const uint8_t* header) {
    // A 12-byte core header has its depth at offset 10 and no colour count, so the depth alone
    // decides.
    if (GetLE32(header) == 12) {
        switch (GetLE16(header + 10)) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        default: return 0;
        }
    }
    if (uint32_t used = GetLE32(header + 32)) return used;
    switch (GetLE16(header + 14)) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

uint32_t InfoHeaderNumColors(const uint8_t* header) {
    // Only the low 16 bits count: 0x10000 reads as 0 and falls through to the depth.
    if (uint32_t used = GetLE32(header + 32) & 0xFFFF) return used;
    switch (GetLE16(header + 14)) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

uint32_t InfoHeaderColorBytes(const uint8_t* header) { return 4 * InfoHeaderNumColors(header); }

// A nonzero colour count wins at any depth, even above 8 bits. With a count of 0, 2 bits give 16
// bytes, 8 bits give 1024, and 16 bits or more give none.
uint32_t DIBColorTableBytes(const uint8_t* dib) {
    if (uint32_t used = DIBClrUsed(dib)) return used * 4;
    return IndexedTableBytes(DIBBitCount(dib));
}

// The pixels start right after the table, so changing the colour count of a filled DIB shifts
// where its pixels are looked for.
uint8_t* DIBBits(uint8_t* dib) { return dib + GetLE32(dib) + DIBColorTableBytes(dib); }
const uint8_t* DIBBits(const uint8_t* dib) { return dib + GetLE32(dib) + DIBColorTableBytes(dib); }

uint32_t LogPaletteSize(uint32_t n) { return 4 + 4 * n; }

bool DIBIsWhole(const uint8_t* dib, size_t size) {
    if (!dib || size < kHeaderSize || GetLE32(dib) != kHeaderSize) return false;
    int bpp = DIBBitCount(dib);
    int32_t w = DIBWidth(dib), h = DIBHeight(dib);
    if (!DepthIsKnown(bpp) || GetLE32(dib + 16) != win::BI_RGB) return false;
    if (w <= 0 || w > kMaxSide || h <= 0 || h > kMaxSide) return false;
    uint64_t used = DIBClrUsed(dib);
    if (used > 256) return false;
    // Summed in 64 bits so that header values can't wrap it. It assumes ordinary rows and doesn't
    // ask for the spare bytes.
    uint64_t need =
        kHeaderSize + (used ? used * 4 : IndexedTableBytes(bpp)) + uint64_t(DIBRowBytes(bpp, w)) * uint64_t(h);
    return need <= size;
}

// Writes only the header; the zeroed table and pixels come from NewHandle. StretchDIBPixels relies
// on that zero fill when it ORs in small pixels.
DIBHandle NewDIBWithRows(int32_t width, int32_t height, int bpp, int32_t rowBytes) {
    if (!DepthIsKnown(bpp) || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || rowBytes <= 0)
        return 0;
    uint64_t image = uint64_t(rowBytes) * uint64_t(height);
    if (image > kMaxImage) return 0;
    uint64_t total = kHeaderSize + IndexedTableBytes(bpp) + image + kSpareBytes;
    DIBHandle h = NewHandle(uint32_t(total));
    if (!h) return 0;
    HandleLock l(h);
    if (!l) {
        DisposeHandle(h);
        return 0;
    }
    WriteDIBHeader(l.get(), width, height, bpp, uint32_t(image));
    return h;
}

DIBHandle NewDIB(const win::RECT* rect, int bpp) {
    if (!rect) return 0;
    return NewDIBWithRows(rect->right, rect->bottom, bpp, DIBRowBytes(bpp, rect->right));
}

void SetDIBIndexColors(uint8_t* dib) {
    int bpp = DIBBitCount(dib);
    if (bpp > 8) return;
    uint8_t* table = dib + GetLE32(dib);
    for (uint32_t i = 0; i < (1u << bpp); ++i) PutLE32(table + 4 * i, i);
}

namespace {

// Through a block on the stack: a byte-wise swap runs far below memory speed.
void SwapBytes(uint8_t* a, uint8_t* b, size_t n) {
    uint8_t block[256];
    for (size_t done = 0; done < n; done += sizeof block) {
        size_t k = n - done < sizeof block ? n - done : sizeof block;
        std::memcpy(block, a + done, k);
        std::memcpy(a + done, b + done, k);
        std::memcpy(b + done, block, k);
    }
}

// Swap rows from the outside in; with a map every byte of both rows goes
// through it, the middle row of an odd height once.
void FlipRows(uint8_t* dib, const uint8_t* map) {
    int32_t height = std::abs(DIBHeight(dib));
    size_t row = size_t(DIBRowBytes(DIBBitCount(dib), DIBWidth(dib)));
    if (row == 0 || height == 0) return;
    uint8_t* bits = DIBBits(dib);
    // With 5 rows the pairs are 0-4 and 1-3, then row 2 meets itself: it is mapped once and not
    // swapped. The sign of the height stays as it was.
    for (int32_t top = 0, bottom = height - 1; top <= bottom; ++top, --bottom) {
        uint8_t* a = bits + size_t(top) * row;
        uint8_t* b = bits + size_t(bottom) * row;
        if (map) {
            for (size_t i = 0; i < row; ++i) a[i] = map[a[i]];
            if (a != b)
                for (size_t i = 0; i < row; ++i) b[i] = map[b[i]];
        }
        if (a == b) break;
        SwapBytes(a, b, row);
    }
}

}  // namespace

void FlipDIB(uint8_t* dib) { FlipRows(dib, nullptr); }

void FlipDIBAndRemapWith(uint8_t* dib, const uint8_t* map) { FlipRows(dib, map); }

void FlipDIBAndRemap(uint8_t* dib) { FlipRows(dib, gIdentityColorMap2); }

// Only the pixels change, not the table. Each static entry is matched against 10 to 245 by a
// squared distance weighted 3 red, 4 green, 2 blue; on a tie the lowest entry wins, because a
// later one must be strictly nearer.
void AvoidStaticColors(uint8_t* dib) {
    if (DIBBitCount(dib) != 8) return;
    const uint8_t* table = dib + GetLE32(dib);
    auto channel = [&](int entry, int c) { return int(table[4 * entry + c]); };  // 0 b, 1 g, 2 r
    uint8_t map[256];
    for (int i = 0; i < 256; ++i) map[i] = uint8_t(i);
    auto nearest = [&](int s) {
        int best = 10;
        long bestDistance = -1;
        for (int c = 10; c <= 245; ++c) {
            long dr = channel(c, 2) - channel(s, 2);
            long dg = channel(c, 1) - channel(s, 1);
            long db = channel(c, 0) - channel(s, 0);
            long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
            if (bestDistance < 0 || d < bestDistance) {
                best = c;
                bestDistance = d;
            }
            if (d == 0) break;
        }
        return uint8_t(best);
    };
    for (int s = 255; s >= 246; --s) map[s] = nearest(s);
    for (int s = 0; s <= 9; ++s) map[s] = nearest(s);
    uint8_t* bits = DIBBits(dib);
    // Covers whole rows, so the row fill is mapped as well, and zero fill turns into map[0].
    uint32_t n = DIBImageSize(dib);
    for (uint32_t i = 0; i < n; ++i) bits[i] = map[bits[i]];
}

void DitherToPalette(uint8_t* dib, const uint8_t* colorTable) {
    // The pixels come to index all 256 entries, so the DIB must hold 256.
    if (DIBBitCount(dib) != 8 || !colorTable || (DIBClrUsed(dib) != 0 && DIBClrUsed(dib) != 256)) return;
    // Nearest entry of every grid colour (blue, green, red in steps of 16).
    std::vector<uint8_t> cube(16 * 16 * 16);
    // Searching all 256 entries once for each of 4096 grid colours leaves a single lookup per
    // pixel in the dither loop.
    for (int b = 0; b < 16; ++b)
        for (int g = 0; g < 16; ++g)
            for (int r = 0; r < 16; ++r) {
                long bestDistance = -1;
                int best = 0;
                for (int e = 0; e < 256; ++e) {
                    long db = colorTable[4 * e] - b * 16;
                    long dg = colorTable[4 * e + 1] - g * 16;
                    long dr = colorTable[4 * e + 2] - r * 16;
                    long d = db * db + dg * dg + dr * dr;
                    if (bestDistance < 0 || d < bestDistance) {
                        bestDistance = d;
                        best = e;
                    }
                }
                cube[(b * 16 + g) * 16 + r] = uint8_t(best);
            }

    uint8_t* table = dib + GetLE32(dib);
    int32_t width = DIBWidth(dib), height = std::abs(DIBHeight(dib));
    size_t row = size_t(DIBRowBytes(8, width));
    uint8_t* bits = DIBBits(dib);
    struct Error {
        int b = 0, g = 0, r = 0;
    };
    // One entry per column, holding the error left by the row handled before; the first row starts
    // from zeros.
    std::vector<Error> below(static_cast<size_t>(width));
    auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
    for (int32_t y = 0; y < height; ++y) {
        Error carry;
        uint8_t* p = bits + size_t(y) * row;
        for (int32_t x = 0; x < width; ++x) {
            uint32_t index = p[x];
            // The pixel's colour still comes from the old table, which must therefore stay in
            // place until the last row is done.
            int b = clamp(table[4 * index] + carry.b + below[x].b);
            int g = clamp(table[4 * index + 1] + carry.g + below[x].g);
            int r = clamp(table[4 * index + 2] + carry.r + below[x].r);
            // The shift rounds down to the grid, so 201 looks up step 12, which stands for 192.
            uint8_t chosen = cube[((b >> 4) * 16 + (g >> 4)) * 16 + (r >> 4)];
            p[x] = chosen;
            // Measured against the chosen entry itself, not the grid colour, so the grid's
            // rounding is passed on too. An error of 9 sends 4 to the next pixel and 4 to the same
            // column of the next row.
            Error half{(b - colorTable[4 * chosen]) / 2, (g - colorTable[4 * chosen + 1]) / 2,
                       (r - colorTable[4 * chosen + 2]) / 2};
            carry = half;
            below[x] = half;
        }
    }
    // The pixels now index the new table.
    std::memcpy(table, colorTable, 4 * 256);
}

DIBHandle StretchDIBPixels(const uint8_t* dib, int32_t width, int32_t height) {
    int bpp = DIBBitCount(dib);
    int32_t fromWidth = DIBWidth(dib), fromHeight = DIBHeight(dib);
    if (fromWidth <= 0 || fromHeight <= 0 || width <= 0 || height <= 0) return 0;
    win::RECT r{0, 0, width, height};
    DIBHandle out = NewDIB(&r, bpp);
    HandleLock l(out);
    if (!l) {
        if (out) DisposeHandle(out);
        return 0;
    }
    uint8_t* o = l.get();
    // The new DIB has a full table for its depth; a source with a smaller colour count fills only
    // the front and the rest stays 0.
    std::memcpy(o + 40, dib + 40, std::min(DIBColorTableBytes(dib), DIBColorTableBytes(o)));
    const size_t fromRow = DIBRowBytes(bpp, fromWidth), toRow = DIBRowBytes(bpp, width);
    const uint8_t* in = DIBBits(dib);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = in + fromRow * size_t(int64_t(y) * fromHeight / height);
        uint8_t* t = DIBBits(o) + toRow * size_t(y);
        for (int32_t x = 0; x < width; ++x) {
            // Scales in 64 bits and rounds down: going from 4 pixels to 10, x = 7 takes source
            // pixel 28 / 10 = 2.
            int32_t sx = int32_t(int64_t(x) * fromWidth / width);
            if (bpp >= 8) {
                std::memcpy(t + size_t(x) * size_t(bpp / 8), s + size_t(sx) * size_t(bpp / 8), size_t(bpp / 8));
            } else {
                const int perByte = 8 / bpp, mask = (1 << bpp) - 1;
                // The leftmost pixel sits in the highest bits: at 4 bits, pixel 0 is shifted by 4
                // and pixel 1 by 0.
                int v = (s[sx / perByte] >> ((perByte - 1 - sx % perByte) * bpp)) & mask;
                t[x / perByte] = uint8_t(t[x / perByte] | (v << ((perByte - 1 - x % perByte) * bpp)));
            }
        }
    }
    return out;
}
