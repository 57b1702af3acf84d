/*
 * Moves pictures between packed DIBs held in handles and device bitmaps, and builds colour
 * reductions, one-bit masks and card pictures on top of that. A typical path loads a DIB into a
 * display-compatible bitmap, lets GDI stretch or match its colours, and reads it back through
 * BitmapToDIBHandleDC. Palettes matter to GDI only on displays of 8 bits or less, and the scope
 * classes select them and put them back. The player window, MainPalette, CardPalette and gCardRect
 * are shared globals read here and not changed. DIBs, blocks and bitmaps returned belong to the
 * caller, and a DIB handle passed in stays the caller's.
 */
#include "display/dib_gdi.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "display/card_picture.h"
#include "display/compression.h"
#include "display/graphic_record.h"
#include "display/mask_block.h"
#include "display/packbits.h"
#include "display/palette.h"
#include "document/card_record.h"
#include "document/colour_tables.h"
#include "host/alerts.h"
#include "host/player_globals.h"
#include "host/player_startup.h"
#include "host/string_table.h"
#include "host/window_helpers.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/memory_dc.h"
#include "platform/win/system/memory.h"
#include "string_ids.h"

namespace {

constexpr unsigned kNoMoreDCsString = kStrCutOutNoMoreDCs;
constexpr unsigned kNoBitmapString = kStrCutOutNoBitmap;

bool PaletteDisplay(win::HDC hdc) { return win::GetDeviceCaps(hdc, win::BITSPIXEL) <= 8; }

// The player window's device context for the length of a scope.
class WindowDC {
public:
    WindowDC() : dc_(win::GetDC(gPlayerWindow)) {}
    ~WindowDC() {
        if (dc_) win::ReleaseDC(gPlayerWindow, dc_);
    }
    // Two copies would release the same device context twice.
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    win::HDC get() const { return dc_; }

private:
    win::HDC dc_;
};

// A palette selected and realised into a DC on an 8-bit display, put back
// when the scope ends.
class PaletteSelection {
public:
    // old_ stays 0 when there is no palette or the display is deeper than 8 bits, and the
    // destructor then leaves the DC alone.
    PaletteSelection(win::HDC hdc, win::HPALETTE palette) : dc_(hdc) {
        if (palette && hdc && PaletteDisplay(hdc)) {
            old_ = win::SelectPalette(hdc, palette, win::FALSE);
            win::RealizePalette(hdc);
        }
    }
    // Has to run while the DC still exists. Where a WindowDC and a selection share a scope the
    // selection is declared second, so it is destroyed first.
    ~PaletteSelection() {
        if (old_) win::SelectPalette(dc_, old_, win::FALSE);
    }
    PaletteSelection(const PaletteSelection&) = delete;
    PaletteSelection& operator=(const PaletteSelection&) = delete;

private:
    win::HDC dc_;
    win::HPALETTE old_ = 0;
};

// A memory DC compatible with another, holding a bitmap and (palette
// display) a palette until the scope ends.
win::MemoryDC HoldingDC(win::HDC like, win::HBITMAP bitmap, win::HPALETTE palette) {
    win::MemoryDC memory(like);
    if (palette && memory && PaletteDisplay(memory.get())) memory.UsePalette(palette, true);
    // GDI lets a bitmap be selected into one DC at a time, so the caller must not hold it in
    // another while this DC lives.
    memory.Select(bitmap);
    return memory;
}

// The drawing layer's form of a whole DIB's header and colour table.
bool ReadInfo(const uint8_t* dib, win::BITMAPINFO* info) {
    // The first four bytes of a DIB give its header size, so this length covers the header and the
    // colour table but no pixels.
    return win::ReadBitmapInfo(dib, GetLE32(dib) + DIBColorTableBytes(dib), win::DIB_RGB_COLORS, info) != 0;
}

bool GetBitmapInfo(win::HBITMAP bitmap, win::BITMAP* info) {
    // A bitmap without width or height is refused here, so callers can divide up rows and allocate
    // without testing for it again.
    return bitmap && win::GetObject(bitmap, sizeof *info, info) != 0 && info->bmWidth > 0 && info->bmHeight > 0;
}

void PutColor(uint8_t* entry, uint8_t red, uint8_t green, uint8_t blue) {
    entry[0] = blue;
    entry[1] = green;
    entry[2] = red;
    entry[3] = 0;
}

// A palette of the 256 entries of a colour table (blue, green, red, 0).
win::HPALETTE PaletteOfTable(const uint8_t* table) {
    win::LOGPALETTE log;
    // Always reads 256 entries, 1024 bytes. The table keeps blue first, so an entry 10, 20, 30, 0
    // becomes red 30, green 20, blue 10. The caller deletes the palette.
    log.palNumEntries = 256;
    for (int i = 0; i < 256; ++i) {
        log.palPalEntry[i].peRed = table[4 * i + 2];
        log.palPalEntry[i].peGreen = table[4 * i + 1];
        log.palPalEntry[i].peBlue = table[4 * i];
        log.palPalEntry[i].peFlags = 0;
    }
    return win::CreatePalette(&log);
}

// A display-compatible bitmap holding the whole DIB; 0 on failure.
win::HBITMAP DeviceBitmapOf(win::HDC hdc, const uint8_t* dib, win::HPALETTE palette) {
    win::BITMAPINFO info;
    if (!ReadInfo(dib, &info)) return 0;
    int32_t width = DIBWidth(dib), height = DIBHeight(dib);
    win::HBITMAP bitmap = win::CreateCompatibleBitmap(hdc, width, height);
    if (!bitmap) return 0;
    PaletteSelection selection(hdc, palette);
    // SetDIBits returns the number of rows it copied; a partial copy counts as a failure and the
    // bitmap is dropped.
    if (win::SetDIBits(hdc, bitmap, 0, win::UINT(height), DIBBits(dib), &info, win::DIB_RGB_COLORS) < height) {
        win::DeleteObject(bitmap);
        return 0;
    }
    return bitmap;
}

// A display-compatible bitmap of width x height with the DIB stretched into
// it (colour table as RGB, SRCCOPY) with the palette realised; 0 on failure.
win::HBITMAP StretchedBitmap(win::HDC hdc, const uint8_t* dib, int32_t width, int32_t height, win::HPALETTE palette) {
    win::BITMAPINFO info;
    if (!hdc || !dib || width <= 0 || height <= 0 || !ReadInfo(dib, &info)) return 0;
    win::HBITMAP bitmap = win::CreateCompatibleBitmap(hdc, width, height);
    if (!bitmap) return 0;
    bool drawn;
    {
        // The memory DC ends with this block. The bitmap must be out of every DC before a caller
        // reads it with GetDIBits or deletes it.
        win::MemoryDC memory = HoldingDC(hdc, bitmap, palette);
        drawn =
            memory.get() && win::StretchDIBits(memory.get(), 0, 0, width, height, 0, 0, DIBWidth(dib), DIBHeight(dib),
                                               DIBBits(dib), &info, win::DIB_RGB_COLORS, win::SRCCOPY) != 0;
    }
    if (!drawn) {
        win::DeleteObject(bitmap);
        return 0;
    }
    return bitmap;
}

}  // namespace

// Central read-back from bitmap to DIB: it allocates a DIB of the bitmap's size, has GDI convert
// the pixels into it, then writes the header and colour table that GDI reported. Without a
// palette, a palette display falls back to MainPalette. The bitmap must not be selected into a DC
// during the call.
DIBHandle BitmapToDIBHandleDC(win::HDC hdc, win::HBITMAP bitmap, int bpp, win::HPALETTE palette) {
    win::BITMAP bm;
    if (!hdc || !GetBitmapInfo(bitmap, &bm)) return 0;
    if (!palette && PaletteDisplay(hdc)) palette = MainPalette;
    // A depth of 0 asks for the bitmap's own: 1 plane of 16 bits gives 16. Depths above 32 are
    // treated the same way.
    if (bpp == 0 || bpp > 32) bpp = bm.bmPlanes * bm.bmBitsPixel;
    win::RECT r{0, 0, bm.bmWidth, bm.bmHeight};
    DIBHandle dib = NewDIB(&r, bpp);
    if (!dib) return 0;
    int rows = 0;
    {
        HandleLock l(dib);
        uint8_t* p = l.get();
        win::BITMAPINFO info;
        info.bmiHeader.biWidth = bm.bmWidth;
        // A positive height makes GDI deliver the rows bottom-up; callers that need top-down rows
        // flip the result afterwards.
        info.bmiHeader.biHeight = bm.bmHeight;
        info.bmiHeader.biBitCount = win::WORD(bpp);
        PaletteSelection selection(hdc, palette);
        rows = win::GetDIBits(hdc, bitmap, 0, win::UINT(bm.bmHeight), DIBBits(p), &info, win::DIB_RGB_COLORS);
        // GetDIBits fills in the colour table of info, so the header can be written only after it,
        // into the space in front of the pixels.
        if (rows >= bm.bmHeight) win::WriteBitmapInfo(info, win::DIB_RGB_COLORS, p, DIBBits(p) - p);
    }
    // Tested outside the block so that the lock is gone before the handle is disposed of.
    if (rows < bm.bmHeight) {
        DisposeHandle(dib);
        return 0;
    }
    return dib;
}

DIBHandle BitmapToDIBHandle(win::HBITMAP bitmap, int bpp, win::HPALETTE palette) {
    WindowDC hdc;
    return BitmapToDIBHandleDC(hdc.get(), bitmap, bpp, palette);
}

// Gives the DIB as a global memory block, which the caller frees with GlobalFree. The block starts
// with room for header and colours only and grows once the image size is known, so it may move; it
// is locked only after that.
win::HGLOBAL BitmapToDIB(win::HBITMAP bitmap) {
    win::BITMAP bm;
    if (!GetBitmapInfo(bitmap, &bm)) return 0;
    int bpp = bm.bmPlanes * bm.bmBitsPixel;
    win::BITMAPINFO info;
    info.bmiHeader.biWidth = bm.bmWidth;
    info.bmiHeader.biHeight = bm.bmHeight;
    info.bmiHeader.biBitCount = win::WORD(bpp);
    size_t headBytes = win::BitmapInfoBytes(info, win::DIB_RGB_COLORS);
    win::HGLOBAL block = win::GlobalAlloc(win::GHND, headBytes);
    if (!block) return 0;
    WindowDC hdc;
    PaletteSelection selection(hdc.get(), MainPalette);
    // First pass: the system fills in the image size.
    if (!hdc.get() ||
        !win::GetDIBits(hdc.get(), bitmap, 0, win::UINT(bm.bmHeight), nullptr, &info, win::DIB_RGB_COLORS)) {
        win::GlobalFree(block);
        return 0;
    }
    uint64_t image = info.bmiHeader.biSizeImage;
    // Falls back on rows times height when no size was filled in: 8 bits at 10 pixels wide takes
    // 12 bytes a row, so 3 rows need 36. The product is formed in 64 bits so that it can't wrap
    // before the limit below is tested.
    if (image == 0) image = uint64_t(DIBRowBytes(bpp, bm.bmWidth)) * uint64_t(bm.bmHeight);
    if (image == 0 || image > 0x40000000u) {
        win::GlobalFree(block);
        return 0;
    }
    // A failed GlobalReAlloc leaves the old block valid, so it is kept in its own variable and
    // freed. After success only the new handle may be used.
    win::HGLOBAL grown = win::GlobalReAlloc(block, headBytes + size_t(image), win::GMEM_MOVEABLE);
    if (!grown) {
        win::GlobalFree(block);
        return 0;
    }
    block = grown;
    auto* p = static_cast<uint8_t*>(win::GlobalLock(block));
    int rows =
        p ? win::GetDIBits(hdc.get(), bitmap, 0, win::UINT(bm.bmHeight), p + headBytes, &info, win::DIB_RGB_COLORS) : 0;
    // Written after the second read, when info holds the colours that belong to the pixels just
    // delivered.
    if (rows >= bm.bmHeight) win::WriteBitmapInfo(info, win::DIB_RGB_COLORS, p, headBytes);
    if (p) win::GlobalUnlock(block);
    if (rows < bm.bmHeight) {
        win::GlobalFree(block);
        return 0;
    }
    return block;
}

// Copies a global DIB into a new handle and leaves the block to its owner. A null block gives 0,
// which StretchDIBHandle counts on when it passes on the result of BitmapToDIB untested.
DIBHandle GlobalDIBToHandle(win::HGLOBAL block) {
    size_t size = win::GlobalSize(block);
    auto* p = static_cast<const uint8_t*>(block ? win::GlobalLock(block) : nullptr);
    if (!p) return 0;
    DIBHandle dib = 0;
    if (DIBIsWhole(p, size)) {
        // Counts header, colours and pixels from the DIB itself, because GlobalSize may be larger
        // than what was asked for.
        size_t used = size_t(DIBBits(p) - p) + DIBImageSize(p);
        dib = NewHandle(uint32_t(used + 4));
        if (dib) {
            HandleLock l(dib);
            std::memcpy(l.get(), p, used);
        }
    }
    win::GlobalUnlock(block);
    return dib;
}

DIBHandle CardImageToDIBOf(win::HBITMAP screenBitmap) {
    if (!screenBitmap) return 0;
    win::HPALETTE palette = MainPalette, copy = 0;
    // For this kind the screen bitmap is read through a copy of the system palette. Only that copy
    // is deleted below; MainPalette is shared and must survive.
    if (GetWindowsKind() == 2) {
        copy = SystemPaletteCopy(gPlayerWindow);
        if (copy) palette = copy;
    }
    DIBHandle dib = BitmapToDIBHandle(screenBitmap, 0, palette);
    if (copy) win::DeleteObject(copy);
    return dib;
}

// Sends the DIB through a display-compatible bitmap and back, so the result has the display's
// depth and its rendering of the colours. The source handle is only read; the caller still
// disposes of it.
DIBHandle DIBToDeviceDIB(DIBHandle dib) {
    HandleLock l(dib);
    if (!l || !DIBIsWhole(l.get(), GetHandlSize(dib))) return 0;
    WindowDC hdc;
    if (!hdc.get()) return 0;
    win::HBITMAP bitmap = DeviceBitmapOf(hdc.get(), l.get(), MainPalette);
    if (!bitmap) return 0;
    DIBHandle result = BitmapToDIBHandleDC(hdc.get(), bitmap, 0, MainPalette);
    win::DeleteObject(bitmap);
    return result;
}

// Stretches under MainPalette and returns by way of a global block. RenderDIBScaled does a similar
// job with a palette of the caller's choice and reads straight into a handle.
DIBHandle StretchDIBHandle(const uint8_t* dib, int32_t width, int32_t height) {
    WindowDC hdc;
    win::HBITMAP bitmap = StretchedBitmap(hdc.get(), dib, width, height, MainPalette);
    if (!bitmap) return 0;
    win::HGLOBAL packed = BitmapToDIB(bitmap);
    DIBHandle result = GlobalDIBToHandle(packed);
    if (packed) win::GlobalFree(packed);
    win::DeleteObject(bitmap);
    return result;
}

// Copies a rectangle of a bitmap into a new one that the caller owns. Right and bottom are
// exclusive: left 10 and right 14 give 4 columns. Missing DCs or a failed allocation show an error
// box before 0 is returned; a null rectangle or unusable bitmap returns 0 silently.
win::HBITMAP CutOutBitmap(win::HBITMAP bitmap, const win::RECT* rect) {
    win::BITMAP bm;
    if (!rect || !GetBitmapInfo(bitmap, &bm)) return 0;
    WindowDC hdc;
    win::MemoryDC source = HoldingDC(hdc.get(), bitmap, MainPalette);
    win::HDC sourceDC = source.get();
    win::MemoryDC target(hdc.get());
    char text[128];
    if (!sourceDC || !hdc.get() || !target) {
        GetIndString(kNoMoreDCsString, text, sizeof text);
        ErrorBox(text);
        return 0;
    }
    int width = rect->right - rect->left, height = rect->bottom - rect->top;
    // A one-bit source gets a one-bit copy, so a mask stays a mask; other bitmaps get the
    // display's format.
    win::HBITMAP result = bm.bmPlanes == 1 && bm.bmBitsPixel == 1
                              ? win::CreateBitmap(width, height, 1, 1, nullptr)
                              : win::CreateCompatibleBitmap(hdc.get(), width, height);
    if (!result) {
        GetIndString(kNoBitmapString, text, sizeof text);
        ErrorBox(text);
        return 0;
    }
    if (MainPalette && PaletteDisplay(target.get())) target.UsePalette(MainPalette, true);
    target.Select(result);
    win::BitBlt(target.get(), 0, 0, width, height, sourceDC, rect->left, rect->top, win::SRCCOPY);
    return result;
}

// Finds out how the display stores a colour by painting it into a small bitmap and reading one
// pixel back. When a step fails the outputs are left untouched, so callers set them beforehand.
void ColorToDevicePixel(int depth, uint8_t red, uint8_t green, uint8_t blue, uint16_t* pixel16, uint32_t* pixel32) {
    WindowDC hdc;
    win::HBITMAP bitmap = hdc.get() ? win::CreateCompatibleBitmap(hdc.get(), 8, 8) : 0;
    if (!bitmap) return;
    {
        // The block closes this DC before the bitmap is read back below.
        win::MemoryDC memory = HoldingDC(hdc.get(), bitmap, MainPalette);
        win::HBRUSH brush = win::CreateSolidBrush(win::RGB(red, green, blue));
        if (memory.get() && brush) {
            win::HGDIOBJ oldBrush = win::SelectObject(memory.get(), brush);
            win::HGDIOBJ oldPen = win::SelectObject(memory.get(), win::GetStockObject(win::NULL_PEN));
            // With the null pen GDI fills a rectangle one pixel smaller at the right and bottom,
            // so 9 is needed to cover all 8 columns and rows.
            win::Rectangle(memory.get(), 0, 0, 9, 9);
            // The old objects go back first, because a brush still selected into a DC can't be
            // deleted.
            win::SelectObject(memory.get(), oldPen);
            win::SelectObject(memory.get(), oldBrush);
        }
        if (brush) win::DeleteObject(brush);
    }
    // Read at the depth asked for, which is the display's in every caller.
    DIBHandle dib = BitmapToDIBHandleDC(hdc.get(), bitmap, depth, MainPalette);
    win::DeleteObject(bitmap);
    if (!dib) return;
    {
        HandleLock l(dib);
        const uint8_t* bits = DIBBits(l.get());
        int bpp = DIBBitCount(l.get());
        // The third pixel of the third row, well inside the painted area. At 16 bits a row takes
        // 16 bytes, so the offset is 32 + 4 = 36.
        const uint8_t* at = bits + size_t(2) * size_t(DIBRowBytes(bpp, 8)) + size_t(2 * bpp / 8);
        if (depth == 16 && pixel16)
            *pixel16 = GetLE16(at);
        else if (pixel32 && bpp >= 8)
            *pixel32 = GetNative32(at);
    }
    DisposeHandle(dib);
}

// Rewrites a 4- or 8-bit DIB in place so that its pixels index the given palette. The pixels come
// first and the colour table last, because the lookup needs the old colours; swapping the two
// would match the new colours against themselves. Other depths, or no palette, leave the DIB
// unchanged.
void MapDIBToPalette(uint8_t* dib, win::HPALETTE palette) {
    int bpp = DIBBitCount(dib);
    if ((bpp != 4 && bpp != 8) || !palette) return;
    // The colour table starts right after the header, whose size is its first field.
    uint8_t* table = dib + GetLE32(dib);
    uint32_t tableEntries = DIBColorTableBytes(dib) / 4;
    // Holds the answer for each old index, -1 until it is first needed, so the palette is searched
    // at most 256 times and not once per pixel.
    int cache[256];
    std::fill(std::begin(cache), std::end(cache), -1);
    auto lookup = [&](unsigned index) {
        if (cache[index] < 0) {
            // An index past the colour table has no colour; black stands in.
            win::COLORREF c = index < tableEntries
                                  ? win::RGB(table[4 * index + 2], table[4 * index + 1], table[4 * index])
                                  : win::RGB(0, 0, 0);
            cache[index] = int(win::GetNearestPaletteIndex(palette, c) & 0xFF);
        }
        return unsigned(cache[index]);
    };
    uint8_t* bits = DIBBits(dib);
    uint32_t n = DIBImageSize(dib);
    // Runs over the image as plain bytes, row padding included. At 4 bits a byte holds two pixels:
    // 0x3A is looked up as 3 and 10, and the results are packed back in the same order.
    for (uint32_t i = 0; i < n; ++i) {
        if (bpp == 8)
            bits[i] = uint8_t(lookup(bits[i]));
        else
            bits[i] = uint8_t(((lookup(bits[i] >> 4) & 15) << 4) | (lookup(bits[i] & 15) & 15));
    }
    win::PALETTEENTRY entries[256];
    // Bounded by the DIB's own table, so a short table is not written past its end; entries the
    // palette doesn't supply keep their old colours.
    uint32_t count = std::min<uint32_t>(bpp == 8 ? 256 : 16, tableEntries);
    uint32_t got = win::GetPaletteEntries(palette, 0, count, entries);
    for (uint32_t i = 0; i < got; ++i) PutColor(table + 4 * i, entries[i].peRed, entries[i].peGreen, entries[i].peBlue);
}

// Replaces only the colour table and leaves the pixel indices alone, unlike MapDIBToPalette. It
// suits a DIB whose pixels already index the palette or are still to be filled in.
void SetDIBPaletteColors(uint8_t* dib, win::HPALETTE palette) {
    if (!palette) return;
    win::PALETTEENTRY entries[256];
    uint32_t count = std::min<uint32_t>(256, DIBColorTableBytes(dib) / 4);
    uint32_t got = win::GetPaletteEntries(palette, 0, count, entries);
    uint8_t* table = dib + GetLE32(dib);
    for (uint32_t i = 0; i < got; ++i) PutColor(table + 4 * i, entries[i].peRed, entries[i].peGreen, entries[i].peBlue);
}

// Reduces a 16-, 24- or 32-bit DIB to 8 bits by exact lookup: each of the 256 colours is turned
// into the value a source pixel of that colour would hold, and pixels are searched for among those
// keys. The table must hold 1024 bytes. Nothing is blended or matched to a nearest colour.
DIBHandle ConvertTo8BitWith(const uint8_t* colorTable, DIBHandle dib) {
    HandleLock source(dib);
    if (!colorTable || !source || !DIBIsWhole(source.get(), GetHandlSize(dib))) return 0;
    const uint8_t* s = source.get();
    int bpp = DIBBitCount(s);
    if (bpp != 16 && bpp != 24 && bpp != 32) return 0;
    int32_t width = DIBWidth(s), height = DIBHeight(s);
    win::RECT r{0, 0, width, height};
    DIBHandle result = NewDIB(&r, 8);
    if (!result) return 0;
    HandleLock target(result);
    uint8_t* t = target.get();
    std::memcpy(t + GetLE32(t), colorTable, 4 * 256);

    // Keys of the 256 colours as the source's pixels hold them, sorted with
    // their entry numbers.
    struct Key {
        uint32_t key;
        uint32_t entry;
    };
    std::vector<Key> keys(256);
    for (uint32_t e = 0; e < 256; ++e) {
        uint8_t blue = colorTable[4 * e], green = colorTable[4 * e + 1], red = colorTable[4 * e + 2];
        // Built in the byte order of the pixels: blue 255, green 128, red 0 gives 0xFF8000, and so
        // do the source bytes FF 80 00. The fourth byte of a 32-bit pixel is ignored.
        uint32_t key = uint32_t(blue) << 16 | uint32_t(green) << 8 | red;
        if (bpp == 16) {
            uint16_t pixel16 = 0;
            // At 16 bits several colours can share one pixel value, and how they are rounded is up
            // to the display, so the display is asked for each entry.
            ColorToDevicePixel(16, red, green, blue, &pixel16, nullptr);
            key = pixel16;
        }
        keys[e] = {key, e};
    }
    // Stability matters for duplicate colours: if entries 7 and 40 are equal, 7 stays in front and
    // lower_bound finds it.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.key < b.key; });

    size_t bytes = size_t(bpp / 8);
    size_t sourceRow = size_t(DIBRowBytes(bpp, width)), targetRow = size_t(DIBRowBytes(8, width));
    const uint8_t* sourceBits = DIBBits(s);
    uint8_t* targetBits = DIBBits(t);
    // Starting from the smallest key gives index a valid value even if the first pixel matches
    // nothing.
    uint32_t lastKey = keys[0].key;
    uint8_t index = uint8_t(keys[0].entry);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* p = sourceBits + size_t(y) * sourceRow;
        uint8_t* q = targetBits + size_t(y) * targetRow;
        for (int32_t x = 0; x < width; ++x, p += bytes) {
            uint32_t key = bpp == 16 ? GetLE16(p) : uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            // Runs of one colour skip the search. A pixel that isn't in the table takes the index
            // of the last match, which carries over from row to row.
            if (key != lastKey) {
                auto it =
                    std::lower_bound(keys.begin(), keys.end(), key, [](const Key& k, uint32_t v) { return k.key < v; });
                if (it != keys.end() && it->key == key) {
                    index = uint8_t(it->entry);
                    lastKey = key;
                }
            }
            q[x] = index;
        }
    }
    return result;
}

// Scans the pixels for a used index whose colour the palette doesn't hold exactly, and answers 1
// at the first one. Unused table entries have no influence. Depths other than 4 and 8, or no
// palette, answer 0.
int DIBNeedsRemapWith(win::HPALETTE palette, const uint8_t* dib) {
    int bpp = DIBBitCount(dib);
    if ((bpp != 4 && bpp != 8) || !palette) return 0;
    const uint8_t* table = dib + GetLE32(dib);
    uint32_t tableEntries = DIBColorTableBytes(dib) / 4;
    uint32_t colours = 1u << bpp, matched = 0;
    bool checked[256] = {};
    auto differs = [&](unsigned index) {
        // An index seen before was found to match, since a mismatch ends the scan at once.
        if (checked[index]) return false;
        checked[index] = true;
        // An index beyond the colour table has no colour to compare and counts as missing from the
        // palette.
        if (index >= tableEntries) return true;
        win::COLORREF c = win::RGB(table[4 * index + 2], table[4 * index + 1], table[4 * index]);
        win::PALETTEENTRY e{};
        // The nearest entry is fetched and compared in full: if even that one differs, no entry of
        // the palette has this colour.
        if (win::GetPaletteEntries(palette, win::GetNearestPaletteIndex(palette, c), 1, &e) != 1) return true;
        if (win::RGB(e.peRed, e.peGreen, e.peBlue) != c) return true;
        ++matched;
        return false;
    };
    const uint8_t* bits = DIBBits(dib);
    size_t row = size_t(DIBRowBytes(bpp, DIBWidth(dib)));
    int32_t width = DIBWidth(dib), height = DIBHeight(dib);
    // Once all 16 or 256 possible indices have matched, the remaining pixels can't change the
    // answer and the loops stop.
    for (int32_t y = 0; y < height && matched < colours; ++y) {
        const uint8_t* p = bits + size_t(y) * row;
        for (int32_t x = 0; x < width && matched < colours; ++x) {
            // At 4 bits the even pixel is the high half of its byte: pixel 4 is the upper half of
            // byte 2 and pixel 5 the lower.
            unsigned index = bpp == 8 ? p[x] : (x & 1 ? p[x / 2] & 15 : p[x / 2] >> 4);
            if (differs(index)) return 1;
        }
    }
    return 0;
}

// Leaves the colour matching to GDI: the DIB is loaded into a device bitmap under the card
// palette, then read back at 8 bits through a palette made from the card's colour table. The steps
// give a DIB indexed by that table first and by the card palette only after the last one.
DIBHandle DIBTo8BitColorsWith(const uint8_t* colorTable, win::HPALETTE palette, DIBHandle dib) {
    HandleLock l(dib);
    if (!colorTable || !l || !DIBIsWhole(l.get(), GetHandlSize(dib))) return 0;
    WindowDC hdc;
    if (!hdc.get()) return 0;
    win::HBITMAP bitmap = DeviceBitmapOf(hdc.get(), l.get(), palette);
    if (!bitmap) return 0;
    // Reading through a palette of the card's colours lets the system pick
    // the nearest of them for every pixel.
    win::HPALETTE colours = PaletteOfTable(colorTable);
    DIBHandle result = 0;
    if (colours) {
        if (win::MemoryDC memory(hdc.get(), 0, colours); memory)
            result = BitmapToDIBHandleDC(memory.get(), bitmap, 8, colours);
        win::DeleteObject(colours);
    }
    win::DeleteObject(bitmap);
    if (result) {
        HandleLock r(result);
        // The two palettes may order their colours differently, so the pixels are moved from the
        // table's entries to the card palette's.
        MapDIBToPalette(r.get(), palette);
    }
    return result;
}

// ---- Masks ---------------------------------------------------------------

int PackMask(win::HBITMAP bitmap, uint16_t x, uint16_t y, uint32_t* size, win::HGLOBAL* global) {
    *size = 0;
    *global = 0;
    // Read as one bit per pixel: the mask's own form.
    DIBHandle dib = BitmapToDIBHandle(bitmap, 1, MainPalette);
    // Both outputs are already 0 at this point, so a caller that gets -1 has nothing to free.
    if (!dib) return -1;
    int rc = -1;
    {
        HandleLock l(dib);
        uint8_t* p = l.get();
        // The DIB was read bottom-up, while the block keeps its top row first.
        FlipDIB(p);
        int32_t width = DIBWidth(p), height = DIBHeight(p);
        // A size of 0 skips the allocation and ends in -1, the same as running out of memory.
        uint32_t total = MaskBlockSize(width, height);
        win::HGLOBAL block = total ? win::GlobalAlloc(win::GHND, total) : 0;
        auto* out = static_cast<uint8_t*>(block ? win::GlobalLock(block) : nullptr);
        if (out) {
            PutNative16(out + mask_block::kWidth, uint16_t(width));
            PutNative16(out + mask_block::kHeight, uint16_t(height));
            PutNative16(out + mask_block::kX, x);
            PutNative16(out + mask_block::kY, y);
            // DIB rows and mask rows are both padded to 32 bits, so the whole image can be copied
            // in one piece. UnpackMask can't do this, as device rows are shorter.
            std::memcpy(out + kMaskHeadBytes, DIBBits(p), size_t(MaskRowBytes(width)) * size_t(height));
            // The block is handed over unlocked, and from here on the caller frees it.
            win::GlobalUnlock(block);
            *size = total;
            *global = block;
            rc = 0;
        } else if (block) {
            // Allocated but not lockable: it is freed here because the caller is told nothing
            // about it.
            win::GlobalFree(block);
        }
    }
    DisposeHandle(dib);
    return rc;
}

// Turns a mask block back into a one-bit device bitmap and returns the position stored with it. x
// and y are set only once the block has proved whole; after a -1 for a damaged block they keep
// their old values.
int UnpackMask(const uint8_t* block, size_t blockSize, win::HBITMAP* bitmap, uint16_t* x, uint16_t* y) {
    *bitmap = 0;
    if (!MaskBlockIsWhole(block, blockSize)) return -1;
    int32_t width = int16_t(GetNative16(block + mask_block::kWidth));
    int32_t height = int16_t(GetNative16(block + mask_block::kHeight));
    *x = GetNative16(block + mask_block::kX);
    *y = GetNative16(block + mask_block::kY);
    // Device rows are 16-bit aligned, the block's 32-bit aligned.
    size_t deviceRow = size_t((width + 15) / 16) * 2;
    // An image without pixels has no rows to copy, so the bitmap is created without data.
    if (size_t(height) * deviceRow == 0) {
        *bitmap = win::CreateBitmap(width, height, 1, 1, nullptr);
        return *bitmap ? 0 : -1;
    }
    std::vector<uint8_t> rows(deviceRow * size_t(height));
    size_t blockRow = MaskRowBytes(width);
    // Row by row, because the strides differ: a mask 40 pixels wide has 8 bytes a row in the block
    // but 6 in the device bitmap. The dropped bytes are padding.
    for (int32_t r = 0; r < height; ++r)
        std::memcpy(rows.data() + size_t(r) * deviceRow, block + kMaskHeadBytes + size_t(r) * blockRow, deviceRow);
    *bitmap = win::CreateBitmap(width, height, 1, 1, rows.data());
    return *bitmap ? 0 : -1;
}

int PtInMask(win::HWND window, win::HBITMAP mask, int32_t x, int32_t y) {
    win::BITMAP bm;
    // A point outside the mask counts as not hit; the mask's own top left corner is 0, 0.
    if (!GetBitmapInfo(mask, &bm) || x < 0 || y < 0 || x >= bm.bmWidth || y >= bm.bmHeight) return 0;
    win::HDC hdc = win::GetDC(window);
    win::COLORREF c = 0;
    {
        // The memory DC is closed before the window's DC is released, and that also frees the mask
        // for use elsewhere.
        win::MemoryDC memory = HoldingDC(hdc, mask, 0);
        if (memory.get()) c = win::GetPixel(memory.get(), x, y);
    }
    win::ReleaseDC(window, hdc);
    // GetPixel reports failure as CLR_INVALID, which is not 0 and would otherwise pass for a set
    // pixel.
    return c != 0 && c != win::CLR_INVALID ? 1 : 0;
}

namespace {

// A top-down one-bit image with 32-bit aligned rows, set bits inside.
struct BitImage {
    int32_t width = 0, height = 0;
    size_t row = 0;
    std::vector<uint8_t> bits;

    // Sizes the image and clears every bit. An image without rows or columns gives false, and the
    // bits must not be touched then.
    bool Make(int32_t w, int32_t h) {
        width = w;
        height = h;
        row = MaskRowBytes(w);
        if (row == 0 || h <= 0) return false;
        bits.assign(row * size_t(h), 0);
        return true;
    }
    // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1 of its row. The
    // coordinates are not tested, so callers keep them inside the image.
    void Set(int32_t x, int32_t y) { bits[size_t(y) * row + size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7)); }
    // A device bitmap of it (16-bit aligned rows).
    win::HBITMAP ToBitmap() const {
        // For 40 pixels this is 6 bytes, against 8 in the 32-bit aligned image; only the padding
        // is left behind.
        size_t deviceRow = size_t((width + 15) / 16) * 2;
        std::vector<uint8_t> device(deviceRow * size_t(height));
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(device.data() + size_t(y) * deviceRow, bits.data() + size_t(y) * row, deviceRow);
        return win::CreateBitmap(width, height, 1, 1, device.data());
    }
};

// The bitmap as a DIB at the display's depth, through a display-compatible
// copy (a one-bit bitmap comes out black and white), in the palette of the
// card shown: while a card is being shown it is not yet the main one, and
// its objects' masks are read before it is.
DIBHandle DisplayPixelsOf(win::HBITMAP bitmap) {
    win::BITMAP bm;
    if (!GetBitmapInfo(bitmap, &bm)) return 0;
    WindowDC hdc;
    if (!hdc.get()) return 0;
    win::HBITMAP copy = win::CreateCompatibleBitmap(hdc.get(), bm.bmWidth, bm.bmHeight);
    if (!copy) return 0;
    const win::HPALETTE palette = CardPalette ? CardPalette : MainPalette;
    bool copied;
    {
        // Both DCs must be gone before the copy is read back, because GetDIBits needs a bitmap
        // that is not selected.
        win::MemoryDC from = HoldingDC(hdc.get(), bitmap, palette);
        win::MemoryDC to = HoldingDC(hdc.get(), copy, palette);
        copied = from.get() && to.get() &&
                 win::BitBlt(to.get(), 0, 0, bm.bmWidth, bm.bmHeight, from.get(), 0, 0, win::SRCCOPY);
    }
    DIBHandle dib = copied ? BitmapToDIBHandleDC(hdc.get(), copy, 0, palette) : 0;
    win::DeleteObject(copy);
    return dib;
}

// The pixel value of a DIB at (x, row), row counted from the DIB's first.
uint32_t DIBPixel(const uint8_t* bits, size_t row, int bpp, int32_t x, int32_t y) {
    // The fourth byte at 32 bits carries no colour and is masked off, so pixels that differ only
    // there compare equal. Depths below 8 are not decoded and read as 0.
    const uint8_t* p = bits + size_t(y) * row;
    switch (bpp) {
    case 8: return p[x];
    case 16: return GetLE16(p + 2 * size_t(x));
    case 24: return uint32_t(p[3 * x]) | uint32_t(p[3 * x + 1]) << 8 | uint32_t(p[3 * x + 2]) << 16;
    case 32: return GetLE32(p + 4 * size_t(x)) & 0xFFFFFF;
    default: return 0;
    }
}

// out[x] := whether DIBPixel of the row's pixel x is not 0.
void NonZeroPixels(const uint8_t* p, int bpp, int32_t width, uint8_t* out) {
    // Has to agree with DIBPixel on every depth, the ignored fourth byte included. The depth is
    // chosen once per row instead of once per pixel.
    size_t n = size_t(width);
    switch (bpp) {
    case 8:
        for (size_t x = 0; x < n; ++x) out[x] = p[x] != 0;
        return;
    case 16:
        for (size_t x = 0; x < n; ++x) out[x] = (p[2 * x] | p[2 * x + 1]) != 0;
        return;
    case 24:
        for (size_t x = 0; x < n; ++x) out[x] = (p[3 * x] | p[3 * x + 1] | p[3 * x + 2]) != 0;
        return;
    case 32:
        for (size_t x = 0; x < n; ++x) out[x] = (p[4 * x] | p[4 * x + 1] | p[4 * x + 2]) != 0;
        return;
    default: std::memset(out, 0, n);
    }
}

// Marks, along a run first..last of one line, width pixels from each end
// towards the other (the single pixel of a one-pixel run).
template <class Set>
void MarkRunEnds(int32_t first, int32_t last, int width, Set set) {
    if (first == last) {
        set(first);
        return;
    }
    // Run 3..9 with width 2 marks 3 and 4 here, then 9 and 8 below. In a short run such as 3..5
    // with width 5 the two loops overlap and mark it all. The sums are formed in 64 bits so that a
    // large width can't overflow.
    for (int32_t i = first; i < std::min<int64_t>(int64_t(first) + width, last); ++i) set(i);
    for (int32_t i = last; i > std::max<int64_t>(int64_t(last) - width, first); --i) set(i);
}

}  // namespace

// Draws the inner border of the non-black areas of a bitmap as a new one-bit mask. Every unbroken
// run of set pixels has its ends marked, first along the rows and then along the columns, and both
// sets of marks go into one image. The edge of the bitmap ends a run like a black pixel does, so
// an area touching it is outlined there too.
win::HBITMAP CreateOutlineMask(win::HBITMAP bitmap, int width) {
    DIBHandle dib = DisplayPixelsOf(bitmap);
    if (!dib) return 0;
    BitImage out;
    {
        HandleLock l(dib);
        const uint8_t* p = l.get();
        int bpp = DIBBitCount(p);
        int32_t w = DIBWidth(p), h = DIBHeight(p);
        if (!out.Make(w, h)) {
            DisposeHandle(dib);
            return 0;
        }
        const uint8_t* bits = DIBBits(p);
        size_t row = size_t(DIBRowBytes(bpp, w));
        // Each pixel read once, a row at a time: both scans below visit
        // every pixel.
        std::vector<uint8_t> set(size_t(w) * size_t(h));
        // One byte per pixel, packed without row padding, so pixel x of row r is at r * w + x.
        for (int32_t r = 0; r < h; ++r) NonZeroPixels(bits + size_t(r) * row, bpp, w, &set[size_t(r) * size_t(w)]);
        auto isSet = [&](int32_t x, int32_t r) { return set[size_t(r) * size_t(w) + size_t(x)] != 0; };
        // DIB rows run from the bottom; the mask's from the top.
        for (int32_t r = 0; r < h; ++r) {
            for (int32_t x = 0; x < w;) {
                if (!isSet(x, r)) {
                    ++x;
                    continue;
                }
                int32_t first = x;
                while (x + 1 < w && isSet(x + 1, r)) ++x;
                // Turns the row over for the mask: in an image of 10 rows, DIB row 0 becomes mask
                // row 9.
                MarkRunEnds(first, x, width, [&](int32_t i) { out.Set(i, h - 1 - r); });
                ++x;
            }
        }
        // The second pass supplies the horizontal edges. The row pass alone would mark just the
        // left and right sides of a filled box.
        for (int32_t x = 0; x < w; ++x) {
            for (int32_t r = 0; r < h;) {
                if (!isSet(x, r)) {
                    ++r;
                    continue;
                }
                int32_t first = r;
                while (r + 1 < h && isSet(x, r + 1)) ++r;
                MarkRunEnds(first, r, width, [&](int32_t i) { out.Set(x, h - 1 - i); });
                ++r;
            }
        }
    }
    DisposeHandle(dib);
    return out.ToBitmap();
}

// Flood fill: finds the connected area of one pixel value around the seed and returns it as a
// one-bit mask cut to its bounding box, with the box in rect. It returns 0, with an empty mask and
// rectangle, when the seed lies outside the bitmap or the pixels can't be read.
int CreateFillMask(win::HBITMAP bitmap, int32_t x, int32_t y, win::HBITMAP* mask, win::RECT* rect) {
    *mask = 0;
    *rect = win::RECT{0, 0, 0, 0};
    DIBHandle dib;
    {
        WindowDC hdc;
        dib = hdc.get()
                  ? BitmapToDIBHandleDC(hdc.get(), bitmap, win::GetDeviceCaps(hdc.get(), win::BITSPIXEL), MainPalette)
                  : 0;
    }
    if (!dib) return 0;
    BitImage image;
    win::RECT bounds{0, 0, 0, 0};
    bool filled = false;
    {
        HandleLock l(dib);
        const uint8_t* p = l.get();
        int bpp = DIBBitCount(p);
        int32_t w = DIBWidth(p), h = DIBHeight(p);
        // y counts rows from 1 at the top: the seed's top-down row is y - 1.
        if (x >= 0 && x < w && y >= 1 && y <= h && image.Make(w, h)) {
            const uint8_t* bits = DIBBits(p);
            size_t row = size_t(DIBRowBytes(bpp, w));
            // Takes rows counted from the top and turns them into the DIB's bottom-up order, so
            // the fill itself works in mask coordinates throughout.
            auto value = [&](int32_t px, int32_t top) { return DIBPixel(bits, row, bpp, px, h - 1 - top); };
            uint32_t seed = value(x, y - 1);
            std::vector<uint8_t> visited(size_t(w) * size_t(h), 0);
            // The area grows in rings: frontier holds the pixels found in the last round, next
            // their new neighbours. Lists instead of recursion keep a large area from using up the
            // stack.
            std::vector<win::POINT> frontier{{x, y - 1}}, next;
            visited[size_t(y - 1) * size_t(w) + size_t(x)] = 1;
            // Right and bottom are exclusive, so the seed alone is a box of 1 by 1: x = 5, y = 1
            // gives 5, 0, 6, 1.
            bounds = win::RECT{x, y - 1, x + 1, y};
            while (!frontier.empty()) {
                next.clear();
                for (const win::POINT& pt : frontier) {
                    image.Set(pt.x, pt.y);
                    bounds.left = std::min<int32_t>(bounds.left, pt.x);
                    bounds.top = std::min<int32_t>(bounds.top, pt.y);
                    bounds.right = std::max<int32_t>(bounds.right, pt.x + 1);
                    bounds.bottom = std::max<int32_t>(bounds.bottom, pt.y + 1);
                    // Only the four direct neighbours count; areas that touch at a corner stay
                    // separate.
                    const win::POINT around[4] = {
                        {pt.x - 1, pt.y}, {pt.x + 1, pt.y}, {pt.x, pt.y - 1}, {pt.x, pt.y + 1}};
                    for (const win::POINT& n : around) {
                        if (n.x < 0 || n.y < 0 || n.x >= w || n.y >= h) continue;
                        uint8_t& seen = visited[size_t(n.y) * size_t(w) + size_t(n.x)];
                        // Colours must be equal to the seed's, with no tolerance.
                        if (seen || value(n.x, n.y) != seed) continue;
                        // Marked when queued and not when visited, so a pixel reached from two
                        // sides enters the list only once.
                        seen = 1;
                        next.push_back(n);
                    }
                }
                frontier.swap(next);
            }
            filled = true;
        }
    }
    DisposeHandle(dib);
    if (!filled) return 0;
    // The image covers the full bitmap; the mask keeps only the part inside bounds, so its pixel
    // 0, 0 lies at rect's left and top.
    win::HBITMAP whole = image.ToBitmap();
    if (!whole) return 0;
    *mask = CutOutBitmap(whole, &bounds);
    win::DeleteObject(whole);
    *rect = bounds;
    return 1;
}

// ---- Card pictures ---------------------------------------------------------

void SetDIBCardColorsFrom(const uint8_t* holder, uint32_t holderSize, uint8_t* dib) {
    // Fills the DIB's colour table from the holder's stored one, then lets MatchHiColorPalette
    // adjust the colours by way of palette entries. Without a usable table the DIB keeps its
    // colours.
    uint32_t length = 0;
    const uint8_t* table = CardColorTable(holder, holderSize, &length);
    if (!table) return;
    uint32_t count = uint32_t(CTabToDIBColors(table, length, dib));
    // A 16-bit display shows its own rendering of the colours.
    win::PALETTEENTRY entries[256];
    uint8_t* quads = dib + GetLE32(dib);
    // The table stores blue first and palette entries red first, so the bytes are swapped on the
    // way in and again on the way out.
    for (uint32_t i = 0; i < count && i < 256; ++i) entries[i] = {quads[4 * i + 2], quads[4 * i + 1], quads[4 * i], 0};
    MatchHiColorPalette(int(std::min(count, 256u)), entries);
    for (uint32_t i = 0; i < count && i < 256; ++i)
        PutColor(quads + 4 * i, entries[i].peRed, entries[i].peGreen, entries[i].peBlue);
}

// Unpacks the stored picture at the size of gCardRect, so a caller that wants another size sets
// that rectangle first. With cardColours the holder's colour table is then written into the DIB. A
// result of 0 can still leave *dib at 0; callers test both.
int UnpackCardPictureFrom(const uint8_t* holder, uint32_t holderSize, DIBHandle* dib, int depth, int flip,
                          int cardColours) {
    *dib = 0;
    int rc = UnpackCardPictureRecord(holder, holderSize, gCardRect.right, gCardRect.bottom, depth, flip, dib);
    if (rc != 0 || !*dib || !cardColours) return rc;
    HandleLock d(*dib);
    uint32_t length = 0;
    // Three cases: a usable table is applied, a table whose stored length is not 0 but which can't
    // be used makes the picture count as damaged, and no table at all leaves an indexed DIB with
    // black entries.
    if (CardColorTable(holder, holderSize, &length)) {
        SetDIBCardColorsFrom(holder, holderSize, d.get());
    } else if (GetNative32(holder + card_record::kPicCTabLength) != 0) {
        // A colour table that claims more entries than it holds.
        DisposeHandle(*dib);
        *dib = 0;
        return -1;
    } else if (DIBBitCount(d.get()) <= 8) {
        // No stored colours: an empty colour table, as the card has no palette.
        std::memset(d.get() + GetLE32(d.get()), 0, DIBColorTableBytes(d.get()));
    }
    return 0;
}

// Decodes the picture of a graphic object into a DIB of the object's size and depth, gives it the
// card's colours, and has GDI make a device bitmap of it. The DIB is only a working copy. A record
// too short, a DIB that can't be made or a failed decode gives 0.
win::HBITMAP GraphicToBitmapFrom(const uint8_t* record, size_t recordSize, const uint8_t* holder, uint32_t holderSize,
                                 win::HPALETTE palette) {
    if (!record || recordSize < graphic_record::kPicture) return 0;
    // Width and height are signed 16-bit values.
    int32_t width = int16_t(GetNative16(record + graphic_record::kBounds + 4));
    int32_t height = int16_t(GetNative16(record + graphic_record::kBounds + 6));
    int depth = GetNative16(record + graphic_record::kDepth);
    win::RECT r{0, 0, width, height};
    DIBHandle dib = NewDIB(&r, depth);
    if (!dib) return 0;
    win::HBITMAP bitmap = 0;
    {
        HandleLock l(dib);
        uint8_t* p = l.get();
        // Has to come before ReadInfo, which takes the colour table along into the info that GDI
        // works from.
        SetDIBCardColorsFrom(holder, holderSize, p);
        const uint8_t* picture = record + graphic_record::kPicture;
        size_t pictureLength = recordSize - graphic_record::kPicture;
        // One flag in the record tells which of the two packings was used; both decoders fill the
        // same DIB and report 0 on success.
        int rc = GetNative16(record + graphic_record::kPictureFlags) & graphic_record::kPictureRows
                     ? DecompressDIBRows(p, picture, pictureLength)
                     : UnpackBitsToDIB(p, picture, pictureLength);
        win::BITMAPINFO info;
        if (rc == 0 && ReadInfo(p, &info)) {
            // The decoded rows are turned over for CreateDIBitmap, which reads a DIB of positive
            // height from the bottom up.
            FlipDIB(p);
            WindowDC hdc;
            PaletteSelection selection(hdc.get(), palette ? palette : MainPalette);
            if (hdc.get())
                bitmap = win::CreateDIBitmap(hdc.get(), &info.bmiHeader, win::CBM_INIT, DIBBits(p), &info,
                                             win::DIB_RGB_COLORS);
        }
    }
    DisposeHandle(dib);
    return bitmap;
}

// Widens 4-bit pixels to 8 bits without changing their values, so they stay within 0 to 15. The
// colours come from the palette and not from the source's own table, so its first 16 entries have
// to fit the picture.
DIBHandle ExpandDIB4To8(const uint8_t* dib, win::HPALETTE palette) {
    if (!dib || DIBBitCount(dib) != 4) return 0;
    int32_t width = DIBWidth(dib), height = DIBHeight(dib);
    win::RECT r{0, 0, width, height};
    DIBHandle result = NewDIB(&r, 8);
    if (!result) return 0;
    HandleLock l(result);
    uint8_t* p = l.get();
    SetDIBPaletteColors(p, palette);
    // The strides are worked out separately: a row of 6 pixels takes 4 bytes at 4 bits and 8 bytes
    // at 8 bits.
    size_t from = size_t(DIBRowBytes(4, width)), to = size_t(DIBRowBytes(8, width));
    const uint8_t* source = DIBBits(dib);
    uint8_t* target = DIBBits(p);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t b = source[size_t(y) * from + size_t(x / 2)];
            // The even pixel is the high half: byte 0x3A gives 3, then 10.
            target[size_t(y) * to + size_t(x)] = x & 1 ? b & 15 : b >> 4;
        }
    return result;
}

// Stretches the DIB to the given size on a display-compatible bitmap and reads it back at the
// display's depth. The same palette serves both steps, so the indices on a palette display are
// read with the colours they were drawn in.
DIBHandle RenderDIBScaled(const uint8_t* dib, int32_t width, int32_t height, win::HPALETTE palette) {
    WindowDC hdc;
    win::HBITMAP bitmap = StretchedBitmap(hdc.get(), dib, width, height, palette);
    if (!bitmap) return 0;
    DIBHandle result = BitmapToDIBHandleDC(hdc.get(), bitmap, 0, palette);
    win::DeleteObject(bitmap);
    return result;
}
