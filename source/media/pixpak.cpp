/*
 * Packs offscreen records into PixPaks, unpacks PixPaks into records and patches a record's
 * picture with delta frames. The pixels pass through a temporary DIB on each path: packing reads
 * the bitmap into one, flips, reorders and compresses it, while unpacking decodes into one, turns
 * it back and ends in SetDIBits. A delta reads the bitmap out, edits the bytes in stored order and
 * writes the bitmap back. Header fields are handled in host order, so SwapPixPakHeader must run
 * before a loaded PixPak is checked and after the last field of a saved one is written.
 */
#include "media/pixpak.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "display/compression.h"
#include "display/dib.h"
#include "display/dib_gdi.h"
#include "display/packbits.h"
#include "display/pixel_convert.h"
#include "document/colour_tables.h"
#include "host/memory_helpers.h"
#include "host/player_globals.h"
#include "platform/byte_order.h"
#include "platform/win/controls/message_box.h"

namespace {

// Windows pixel order to the Macintosh one and back: 16-bit units swapped,
// 32-bit pixels reversed.
void ReorderPixels(uint8_t* dib) {
    // Each case undoes itself, so the same call serves loading and saving. A 32-bit pixel lying in
    // memory as bytes 1 2 3 4 becomes 4 3 2 1; depths 1 and 8 pass through unchanged.
    int bpp = DIBBitCount(dib);
    if (bpp == 16) {
        SwapDIB16(dib);
    } else if (bpp == 32) {
        uint8_t* p = DIBBits(dib);
        for (uint32_t i = 0, n = DIBImageSize(dib); i + 4 <= n; i += 4) {
            std::swap(p[i], p[i + 3]);
            std::swap(p[i + 1], p[i + 2]);
        }
    }
}

bool InfoOf(const uint8_t* dib, win::BITMAPINFO* info) {
    return win::ReadBitmapInfo(dib, GetLE32(dib) + DIBColorTableBytes(dib), win::DIB_RGB_COLORS, info) != 0;
}

// Takes a selected record's bitmap out of its context for the time the
// bits are read or set, as a bitmap cannot be both.
struct Unselect {
    Offscreen* r;
    win::HBITMAP temp = 0;
    win::HGDIOBJ old = 0;
    explicit Unselect(Offscreen* record) : r(record) {
        // Needed only while the bitmap sits in the record's own context; a window record is left
        // as it is. A memory context always holds some bitmap, so a 1 x 1 one takes the place.
        if (r->selected && r->dc && !r->window) {
            temp = win::CreateBitmap(1, 1, 1, 1, nullptr);
            old = win::SelectObject(r->dc, temp);
        }
    }
    // The old bitmap goes back first, because GDI does not delete a bitmap that is still selected.
    ~Unselect() {
        if (temp) {
            win::SelectObject(r->dc, old);
            win::DeleteObject(temp);
        }
    }
};

win::HPALETTE RecordPalette(const Offscreen* r) { return r->palette ? r->palette : SpritePalette(); }

// The record's pixels as a DIB at its depth. 8-bit pixels are indices of the
// record's palette, found by colour: a deeper display reads no indices.
DIBHandle RecordToDIB(Offscreen* r) {
    Unselect off(r);
    if (r->depth != 8) return BitmapToDIBHandle(r->bitmap, r->depth, 0);
    win::HPALETTE palette = RecordPalette(r);
    DIBHandle deep = BitmapToDIBHandle(r->bitmap, 32, palette);
    if (!deep) return 0;
    HandleLock in(deep);
    win::RECT size{0, 0, DIBWidth(in.get()), DIBHeight(in.get())};
    DIBHandle dib = NewDIB(&size, 8);
    if (dib) {
        HandleLock out(dib);
        SetDIBPaletteColors(out.get(), palette);
        const uint8_t* from = DIBBits(in.get());
        uint8_t* to = DIBBits(out.get());
        int32_t inRow = DIBRowBytes(32, size.right), outRow = DIBRowBytes(8, size.right);
        // One palette search for each distinct colour instead of one for each pixel. Palette
        // entries that share a colour therefore come back as a single index, and without a palette
        // every pixel becomes index 0.
        std::unordered_map<uint32_t, uint8_t> found;
        for (int32_t y = 0; y < size.bottom; ++y)
            for (int32_t x = 0; x < size.right; ++x) {
                // DIB pixels lie as blue, green, red, so byte 2 is the red that win::RGB takes
                // first. The two DIBs need separate strides: 5 pixels take 20 bytes at 32 bits but
                // 8 at 8 bits.
                const uint8_t* px = from + size_t(y) * size_t(inRow) + size_t(x) * 4;
                uint32_t colour = win::RGB(px[2], px[1], px[0]);
                auto it = found.find(colour);
                if (it == found.end())
                    it = found.emplace(colour, uint8_t(palette ? win::GetNearestPaletteIndex(palette, colour) : 0))
                             .first;
                to[size_t(y) * size_t(outRow) + size_t(x)] = it->second;
            }
    }
    DisposeHandle(deep);
    return dib;
}

}  // namespace

void SwapPixPakHeader(uint8_t* h) {
    for (uint32_t o : pixpak::kSwap16) SwapShort(h + o);
    for (uint32_t o : pixpak::kSwap32) SwapLong(h + o);
}

// Expects the header in host order. The length test stands first, so no field is read from a
// buffer shorter than the header. The compression type is not looked at here; PixPak_Decompress
// refuses an unknown one.
bool PixPakIsWhole(const uint8_t* h, uint32_t length) {
    using namespace pixpak;
    if (length < kHeaderSize || GetNative32(h + kTag) != kPPak || GetNative32(h + kTotalLength) != length) return false;
    uint32_t w = GetNative16(h + kWidth), ht = GetNative16(h + kHeight), d = GetNative16(h + kDepth);
    if (w == 0 || ht == 0 || w > kMaxSide || ht > kMaxSide) return false;
    if (d != 1 && d != 8 && d != 16 && d != 32) return false;
    if (GetNative32(h + kRowBytes) > kMaxRowBytes) return false;
    // Summed in 64 bits, as two 32-bit lengths could wrap round. The sum may be less than length
    // because SavePixPak pads to an even total: 58 + 100 + 51 = 209 is stored as 210.
    uint64_t inside = uint64_t(kHeaderSize) + GetNative32(h + kColorTableLength) + GetNative32(h + kPixelLength);
    return inside <= length;
}

// Size and depth are taken from the record, not from a header, so the record must describe the
// picture before the call.
int PixPak_Decompress(Offscreen* r, const uint8_t* data, uint32_t length, int type) {
    if (type != pixpak::kTypeRows && type != pixpak::kTypePackBits) {
        win::MessageBox(gPlayerWindow, "Unknown PixPak_Decompress type", "PixPak_Decompress", win::MB_OK);
        return -1;
    }
    int depth = r->depth;
    win::RECT size{0, 0, r->info.bmWidth, r->info.bmHeight};
    DIBHandle dib = NewDIB(&size, depth);
    if (!dib) return -1;
    uint8_t* p = HLock(dib);
    if (depth == 1) {
        // The colour table follows the DIB header, whose size is its first field. Entry 0 becomes
        // black and entry 1 white, with the fourth byte of each left 0.
        uint8_t* table = p + GetLE32(p);
        std::memset(table, 0, 8);
        table[4] = table[5] = table[6] = 255;
    } else if (depth <= 8) {
        SetDIBPaletteColors(p, RecordPalette(r));
    }
    int decoded = type == pixpak::kTypeRows ? DecompressDIBRows(p, data, length) : UnpackBitsToDIB(p, data, length);
    int result = -1;
    if (decoded == 0) {
        // The data holds the top row first, while the DIB that SetDIBits gets is bottom-up.
        FlipDIB(p);
        // A record may arrive with a size but no bitmap. The new one is made from the window's
        // context, since a fresh memory context would yield a monochrome bitmap.
        if (!r->bitmap) {
            win::HDC window = win::GetDC(gPlayerWindow);
            r->bitmap = win::CreateCompatibleBitmap(window, size.right, size.bottom);
            win::ReleaseDC(gPlayerWindow, window);
            DescribeOffscreenBitmap(r);
        }
        win::BITMAPINFO info;
        if (r->bitmap && InfoOf(p, &info)) {
            // Stored pixels are always in the Macintosh order, whatever system wrote them.
            ReorderPixels(p);
            Unselect out(r);
            win::HDC dc = r->dc;
            win::HPALETTE old = 0;
            // SetDIBits matches colours through the palette of the context, so an 8-bit bitmap
            // needs the record's palette there during the call. The previous palette is put back
            // straight after.
            if (depth <= 8 && r->info.bmBitsPixel == 8 && !r->selected && RecordPalette(r)) {
                old = win::SelectPalette(dc, RecordPalette(r), win::FALSE);
                win::RealizePalette(dc);
            }
            int rows = win::SetDIBits(dc, r->bitmap, 0, win::UINT(size.bottom), DIBBits(p), &info, win::DIB_RGB_COLORS);
            if (old) win::SelectPalette(dc, old, win::FALSE);
            // SetDIBits answers the number of rows it set; fewer than the full height counts as
            // failure.
            result = rows == size.bottom ? 0 : -1;
        }
    }
    DisposeHandle(dib);
    return result;
}

// The check must pass before the pointer is formed, as it keeps table and pixels within length.
// With a table of 100 bytes the pixels start at 58 + 100 = 158.
int UnpackPixPakInto(Offscreen* r, const uint8_t* h, uint32_t length) {
    using namespace pixpak;
    if (!PixPakIsWhole(h, length)) return -1;
    uint32_t table = GetNative32(h + kColorTableLength);
    return PixPak_Decompress(r, h + kHeaderSize + table, GetNative32(h + kPixelLength), GetNative16(h + kCompression));
}

// The order of the checks decides the answer: a wrong total length is reported as 1 here, before
// PixPakIsWhole would turn it into -1. The swap stays in place even when loading fails, so a
// second call on the same bytes would swap the header back.
int LoadPixPak(uint8_t* h, uint32_t length, Handle* recordHandle) {
    using namespace pixpak;
    *recordHandle = 0;
    if (length < kHeaderSize) return -1;
    SwapPixPakHeader(h);
    if (GetNative32(h + kTotalLength) != length) return 1;
    if (!PixPakIsWhole(h, length)) return -1;
    win::RECT rect{0, 0, GetNative16(h + kWidth), GetNative16(h + kHeight)};
    Offscreen r;
    if (NewOffscreen(&r, &rect, GetNative16(h + kDepth), 1) != 0) return -1;
    // The picture's own colours at every display depth; only an 8-bit
    // context draws through them.
    uint32_t table = GetNative32(h + kColorTableLength);
    if (table != 0) {
        win::HPALETTE palette = CTabToPalette(h + kHeaderSize, table);
        if (palette) {
            if (r.info.bmBitsPixel == 8) {
                win::SelectPalette(r.dc, palette, win::FALSE);
                win::RealizePalette(r.dc);
            }
            // Must be set before unpacking, because RecordPalette looks here for the colours of an
            // 8-bit DIB. If no palette was made, the load goes on with the sprite palette.
            r.palette = palette;
            r.ownsPalette = 1;
        }
    }
    SetOffscreen(&r);
    int result = UnpackPixPakInto(&r, h, length);
    EndOffscreen(&r);
    if (result == 0) *recordHandle = NewOffscreenHandle(&r);
    // Covers both failures, pixels that did not unpack and a handle that could not be made; either
    // way the local record still has to be disposed of here.
    if (!*recordHandle) {
        DisposeOffscreen(&r);
        return -1;
    }
    return 0;
}

int PackOffscreenPixels(Offscreen* r, Handle* out, uint32_t* length, int* type) {
    *out = 0;
    *length = 0;
    *type = pixpak::kTypeRows;
    if (!r->bitmap) return -1;
    DIBHandle dib = RecordToDIB(r);
    if (!dib) return -1;
    Handle packed = 0;
    {
        HandleLock lock(dib);
        uint8_t* p = lock.get();
        // These steps work on a copy, so the record's bitmap keeps its Windows order. The lock
        // ends with the block, before the DIB is disposed of.
        FlipDIB(p);
        ReorderPixels(p);
        packed = CompressDIBRows(p);
    }
    DisposeHandle(dib);
    if (!packed) return -1;
    *out = packed;
    *length = GetHandlSize(packed);
    return 0;
}

int SavePixPak(Offscreen* r, int, Handle* out, uint32_t* length) {
    using namespace pixpak;
    *out = 0;
    *length = 0;
    Handle h = NewHandle(kHeaderSize);
    if (!h) return -1;
    Handle table = 0;
    // Only 8-bit pixels are indices that need colours beside them. When no table can be made the
    // save still succeeds, with a table length of 0.
    if (r->depth == 8) table = PaletteToCTab(RecordPalette(r), 0);
    uint32_t tableLength = table ? GetHandlSize(table) : 0;
    Handle pixels = 0;
    uint32_t pixelLength = 0;
    int type = kTypeRows;
    int failed = PackOffscreenPixels(r, &pixels, &pixelLength, &type);
    // The table must be appended before the pixels, as UnpackPixPakInto finds the pixels by
    // skipping it.
    if (!failed && table) failed = HandAndHand(table, h);
    if (!failed) failed = HandAndHand(pixels, h);
    DisposeHandle(table);
    DisposeHandle(pixels);
    uint32_t total = GetHandlSize(h);
    // The padding byte counts in the total length but not in the pixel length.
    if (!failed && (total & 1)) failed = SetHandleSize(h, total + 1), ++total;
    if (failed) {
        DisposeHandle(h);
        return -1;
    }
    uint8_t* p = HLock(h);
    PutNative32(p + kTag, kPPak);
    PutNative32(p + kTotalLength, total);
    PutNative16(p + kVersion, kCurrentVersion);
    PutNative16(p + kWidth, uint16_t(r->info.bmWidth));
    PutNative16(p + kHeight, uint16_t(r->info.bmHeight));
    PutNative16(p + kDepth, r->depth);
    PutNative32(p + kRowBytes, uint32_t(r->info.bmWidthBytes));
    PutNative16(p + kCompression, uint16_t(type));
    PutNative32(p + kColorTableLength, tableLength);
    PutNative32(p + kPixelLength, pixelLength);
    SwapPixPakHeader(p);
    HUnlock(h);
    *out = h;
    *length = total;
    return 0;
}

// The delta is a run of 4-byte pairs, a big-endian offset and then two bytes to store there. One
// to three bytes left over at the end are ignored.
int ApplyFrameDelta(Offscreen* r, const uint8_t* delta, uint32_t length) {
    if (!r || !r->bitmap) return -1;
    int depth = r->depth;
    DIBHandle dib = RecordToDIB(r);
    if (!dib) return -1;
    // RecordToDIB has put the bitmap back into its context by now, so it is taken out again until
    // the function returns, for SetDIBits.
    Unselect off(r);
    int result = 0;
    {
        HandleLock lock(dib);
        uint8_t* p = lock.get();
        // The values of a delta are in Macintosh order and its offsets count from the top row, so
        // the pixels are brought into that form before patching.
        ReorderPixels(p);
        FlipDIB(p);
        int32_t width = DIBWidth(p), height = DIBHeight(p);
        uint64_t m = uint64_t(MacRowBytes(depth, width)), d = uint64_t(DIBRowBytes(depth, width));
        uint64_t size = d * uint64_t(height);
        uint8_t* bits = DIBBits(p);
        // Every pair is checked before any is written, so a bad delta changes nothing.
        for (int pass = 0; pass < 2 && result == 0; ++pass) {
            // Has to restart at 0 in each pass, or the second would write at other places than the
            // first checked.
            uint64_t base = 0;
            for (uint32_t i = 0; i + 4 <= length; i += 4) {
                uint16_t offset = GetBE16(delta + i);
                if (offset == pixpak::kDeltaMarker) {
                    // A marker's own value bytes are not used. A marker followed by a pair with
                    // offset 10 addresses byte 32778.
                    base += 32768;
                    continue;
                }
                uint64_t at = base + offset;
                // Offsets count Macintosh rows, the buffer has DIB rows. With m = 6 and d = 8,
                // offset 14 is byte 2 of row 2 and becomes 14 - 2 * (6 - 8) = 18. The unsigned m -
                // d may wrap, but the subtraction wraps it back.
                if (m != d && m != 0) at -= (at / m) * (m - d);
                if (at + 2 > size) {
                    result = -1;
                    break;
                }
                if (pass == 1) std::memcpy(bits + at, delta + i + 2, 2);
            }
        }
        if (result == 0) {
            FlipDIB(p);
            ReorderPixels(p);
            win::BITMAPINFO info;
            if (!InfoOf(p, &info) || win::SetDIBits(r->dc, r->bitmap, 0, win::UINT(height), DIBBits(p), &info,
                                                    win::DIB_RGB_COLORS) != height)
                result = -1;
        }
    }
    DisposeHandle(dib);
    return result;
}
