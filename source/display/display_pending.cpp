#include "display/display_pending.h"

#include <cstring>
#include <vector>

#include "display/card_picture.h"
#include "display/dib.h"
#include "host/byte_order.h"
#include "platform/win/gdi.h"

// Until their owners land: the browse tool is current, nothing is recorded
// for undo, cards have no timers, movies, sprites or frame animations, and
// the stack has no icons.
uint32_t GetCurrentTool() { return 18; }
void ClearUndo() {}
void CollectTimers() {}
void StartCardMovies() {}
int OpenObjectMovie(const uint8_t*, uint16_t, int, uint32_t) { return -1; }
void DrawMoviePoster(uint16_t, win::HDC) {}
void DrawSpriteOnCard(const uint8_t*, win::HDC) {}
win::HBITMAP FirstFrameToBitmap(const uint8_t*) { return 0; }
int DoButtonById(win::HWND, uint16_t, int) { return 0; }
Handle GetIconResource(uint16_t) { return 0; }
void InvalidateZoomNav() {}

// The picture code's drawing-layer operations, until they land: a mask
// block into a one-bit bitmap, the mask's pixel, and a DIB's indices moved
// to a palette's nearest colours.
int UnpackMask(const uint8_t* block, size_t blockSize, win::HBITMAP* bitmap, uint16_t* x, uint16_t* y) {
    *bitmap = 0;
    if (!block || !MaskBlockIsWhole(block, blockSize)) return -1;
    int32_t width = int16_t(GetNative16(block)), height = int16_t(GetNative16(block + 2));
    *x = GetNative16(block + 4);
    *y = GetNative16(block + 6);
    size_t deviceRow = size_t((width + 15) / 16) * 2;
    std::vector<uint8_t> rows(deviceRow * size_t(height) + 1);
    for (int32_t r = 0; r < height; ++r)
        std::memcpy(rows.data() + size_t(r) * deviceRow, block + kMaskHeadBytes + size_t(r) * MaskRowBytes(width),
                    deviceRow);
    *bitmap = win::CreateBitmap(width, height, 1, 1, height > 0 && width > 0 ? rows.data() : nullptr);
    return *bitmap ? 0 : -1;
}

int PtInMask(win::HWND, win::HBITMAP mask, int32_t x, int32_t y) {
    win::BITMAP bm;
    if (!mask || !win::GetObject(mask, sizeof bm, &bm) || bm.bmBitsPixel != 1) return 0;
    if (x < 0 || y < 0 || x >= bm.bmWidth || y >= bm.bmHeight) return 0;
    size_t row = size_t((bm.bmWidth + 15) / 16) * 2;
    std::vector<uint8_t> bits(row * size_t(y + 1));
    if (win::GetBitmapBits(mask, win::LONG(bits.size()), bits.data()) < win::LONG(bits.size())) return 0;
    return (bits[size_t(y) * row + size_t(x / 8)] & (0x80 >> (x % 8))) ? 1 : 0;
}

void MapDIBToPalette(uint8_t* dib, win::HPALETTE palette) {
    int bpp = DIBBitCount(dib);
    if ((bpp != 4 && bpp != 8) || !palette) return;
    uint8_t* table = dib + 40;
    uint32_t tableEntries = DIBColorTableBytes(dib) / 4;
    int cache[256];
    for (int& c : cache) c = -1;
    auto nearest = [&](unsigned index) {
        if (cache[index] < 0) {
            const uint8_t* e = table + 4 * (index < tableEntries ? index : 0);
            cache[index] = int(win::GetNearestPaletteIndex(palette, win::RGB(e[2], e[1], e[0])));
        }
        return uint8_t(cache[index]);
    };
    uint8_t* bits = DIBBits(dib);
    for (uint32_t i = 0, n = DIBImageSize(dib); i < n; ++i)
        bits[i] = bpp == 8 ? nearest(bits[i]) : uint8_t((nearest(bits[i] >> 4) << 4) | (nearest(bits[i] & 15) & 15));
    win::PALETTEENTRY entries[256];
    uint32_t got = win::GetPaletteEntries(palette, 0, bpp == 8 ? 256 : 16, entries);
    for (uint32_t i = 0; i < got && i < tableEntries; ++i) {
        table[4 * i] = entries[i].peBlue;
        table[4 * i + 1] = entries[i].peGreen;
        table[4 * i + 2] = entries[i].peRed;
        table[4 * i + 3] = 0;
    }
}
