// Bitmaps and device-independent bitmaps: making them, the packed header
// form, and moving pixels between DIBs and surfaces.
#include <algorithm>
#include <cstring>

#include "platform/win/drawing/gdi_internal.h"
#include "platform/byte_order.h"

namespace win {
namespace gdi {

// Creates bitmaps, translates packed DIB headers to and from BITMAPINFO, and copies pixels between
// caller memory and surfaces. The transfer functions share one path: the header is checked, the
// caller's bits are wrapped in a Surface view, colours are resolved through a DC, and
// StretchSurface converts and writes the pixels. Transfers to or from a bitmap use a stripped copy
// of the DC, while those that draw on a DC use the DC itself with its origins and clip. New
// bitmaps are built as a Surface and then moved into the object table, which owns them from then
// on.
int DisplayDepth();

namespace {

bool ValidBpp(int bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32; }

bool ValidHeader(const BITMAPINFOHEADER& h) {
    // INT32_MIN is refused because it has no positive counterpart for AbsHeight to return. A row
    // size of 0 is how DIBRowBytes reports input it cannot measure.
    return h.biWidth > 0 && h.biHeight != 0 && h.biHeight != INT32_MIN && ValidBpp(h.biBitCount) &&
           h.biCompression == BI_RGB && DIBRowBytes(h.biBitCount, h.biWidth) != 0;
}

// A negative height marks a top-down DIB, so the sign carries row order and only the magnitude is
// a row count.
int AbsHeight(const BITMAPINFOHEADER& h) { return h.biHeight < 0 ? -h.biHeight : h.biHeight; }

COLORREF QuadColor(const RGBQUAD& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }

RGBQUAD ColorQuad(COLORREF c) {
    RGBQUAD q;
    q.rgbRed = GetRValue(c);
    q.rgbGreen = GetGValue(c);
    q.rgbBlue = GetBValue(c);
    return q;
}

// A DC for colours only: the given one's state without its clip and
// origins, or the defaults.
struct ColourDC {
    DC dc;
    explicit ColourDC(HDC hdc) {
        // An unknown or null handle is not an error here: the colours then come from a default DC
        // state.
        if (DC* real = FindDC(hdc)) {
            dc.st = real->st;
            dc.memory = real->memory;
            dc.hwnd = real->hwnd;
        } else {
            ResetDCState(dc.st);
        }
        // This DC accompanies drawing into a bitmap or the caller's buffer, where a clip region in
        // the original DC's device coordinates would cut off unrelated pixels.
        dc.st.hasClip = false;
        dc.st.clip.clear();
        dc.st.viewportOrg = dc.st.windowOrg = dc.st.brushOrg = POINT{};
    }
};

// The colours of a DIB's table for a DC: RGB entries, or palette indices
// through the DC's palette.
std::vector<COLORREF> TableColors(DC& dc, const BITMAPINFO& info, UINT usage) {
    // The count can be below 2^bpp when biClrUsed is set, so callers pad the result before pixel
    // values index it.
    UINT n = DIBColorCount(info.bmiHeader);
    std::vector<COLORREF> out(n);
    Palette& pal = DCPalette(dc);
    for (UINT i = 0; i < n; ++i) {
        if (usage == DIB_PAL_COLORS) {
            UINT k = info.bmiIndices[i];
            // An index past the palette's end falls back to entry 0, so the palette needs at least
            // one entry.
            if (k >= pal.entries.size()) k = 0;
            const PALETTEENTRY& e = pal.entries[k];
            out[i] = RGB(e.peRed, e.peGreen, e.peBlue);
        } else {
            out[i] = QuadColor(info.bmiColors[i]);
        }
    }
    return out;
}

// For DIB_PAL_COLORS: destination values straight from the palette, so
// that duplicate colours keep their own system entries.
bool PalTable(DC& dc, const Surface& dst, const BITMAPINFO& info, UINT usage, std::vector<uint32_t>& out) {
    // On false the output is left alone and the callers pass no table, so the view's own colours
    // are converted instead.
    if (usage != DIB_PAL_COLORS || info.bmiHeader.biBitCount > 8) return false;
    size_t n = size_t(1) << info.bmiHeader.biBitCount;
    UINT count = DIBColorCount(info.bmiHeader);
    // There is a slot for each possible pixel value, not just each declared index. A 4-bit DIB
    // with biClrUsed 10 gets 16 slots, of which the last 6 stay 0.
    out.assign(n, 0);
    for (size_t i = 0; i < n && i < count; ++i) out[i] = ColorRefToValue(dc, dst, PALETTEINDEX(info.bmiIndices[i]));
    return true;
}

// The row count is passed separately because the bits may hold only a band of the image the header
// describes. The view refers to the caller's memory, which must outlive it.
void DIBView(DC& dc, const BITMAPINFO& info, UINT usage, int rows, const void* bits, Surface& view) {
    const BITMAPINFOHEADER& h = info.bmiHeader;
    ViewSurface(view, h.biWidth, rows, h.biBitCount, h.biHeight > 0, bits);
    if (h.biBitCount <= 8) {
        view.table = TableColors(dc, info, usage);
        // Pads with black so that every pixel value has a colour: a 4-bit DIB declaring 3 colours
        // gets 13 black entries.
        view.table.resize(size_t(1) << h.biBitCount, 0);
    }
}

// The top row (in top-down terms) of a chunk of DIB rows.
int ChunkTop(int height, int start, int lines, bool bottomUp) { return bottomUp ? height - start - lines : start; }

HBITMAP NewBitmap(Surface&& s) {
    auto bm = std::make_unique<Bitmap>();
    bm->surface = std::move(s);
    // The surface holds a raw pointer beside its buffer, so it is set again from the buffer the
    // Bitmap now owns.
    if (bm->surface.owned.size()) bm->surface.bits = bm->surface.owned.data();
    return AddObject(std::move(bm));
}

// Depth decides how pixel values are read later. One-bit surfaces get the mono flag and a black
// and white table; 8-bit ones are marked as holding system palette indices and so get no table of
// their own.
bool DeviceSurface(Surface& s, int w, int h, int bpp) {
    if (!InitSurface(s, w, h, bpp)) return false;
    if (bpp == 1) {
        s.mono = true;
        s.table = {0, RGB(255, 255, 255)};
    }
    s.device8 = bpp == 8;
    return true;
}

// The position of a colour here is the pixel value it gets in a 4-bit GetDIBits result, so
// reordering the list changes that output.
const COLORREF kVga[16] = {RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
                           RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(128, 128, 128),
                           RGB(192, 192, 192), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
                           RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};

}  // namespace
}  // namespace gdi

using namespace gdi;

// Rounds a row up to whole 32-bit units. Five pixels at 24 bits are 120 bits; (120 + 31) / 32 is 4
// units, so 16 bytes with one byte of fill.
size_t DIBRowBytes(int bitsPerPixel, int width) {
    if (bitsPerPixel <= 0 || width < 0) return 0;
    return ((size_t(bitsPerPixel) * size_t(width) + 31) / 32) * 4;
}

// A biClrUsed of 0 means a full table at 8 bits and less, and no table above. Otherwise the count
// is capped: 20 declared at 4 bits gives 16, and 300 declared at 24 bits gives 256.
UINT DIBColorCount(const BITMAPINFOHEADER& header) {
    UINT full = header.biBitCount <= 8 ? (1u << header.biBitCount) : 0;
    if (header.biClrUsed) {
        UINT n = header.biClrUsed > 256 ? 256 : UINT(header.biClrUsed);
        return full && n > full ? full : n;
    }
    return full;
}

// Returns the number of bytes taken by header and table, which is where pixels start in a packed
// DIB, or 0 on failure. Parsing goes into a local copy, so the output is untouched unless
// everything was accepted.
size_t ReadBitmapInfo(const void* packed, size_t size, UINT usage, BITMAPINFO* out) {
    const uint8_t* p = static_cast<const uint8_t*>(packed);
    if (!p || !out || size < 12) return 0;
    BITMAPINFO info;
    BITMAPINFOHEADER& h = info.bmiHeader;
    uint32_t headerSize = GetLE32(p);
    size_t entryBytes = usage == DIB_PAL_COLORS ? 2 : 4;
    // The 12-byte core header has 16-bit dimensions and three-byte colours without a reserved
    // byte. Palette indices still take two bytes.
    if (headerSize == 12) {
        h.biWidth = GetLE16(p + 4);
        h.biHeight = int16_t(GetLE16(p + 6));
        h.biPlanes = GetLE16(p + 8);
        h.biBitCount = GetLE16(p + 10);
        if (usage != DIB_PAL_COLORS) entryBytes = 3;
    } else {
        // Longer headers are accepted. Their extra fields are ignored, and the table is looked for
        // after the full declared size.
        if (headerSize < kBitmapInfoHeaderSize || headerSize > size) return 0;
        h.biWidth = int32_t(GetLE32(p + 4));
        h.biHeight = int32_t(GetLE32(p + 8));
        h.biPlanes = GetLE16(p + 12);
        h.biBitCount = GetLE16(p + 14);
        h.biCompression = GetLE32(p + 16);
        h.biSizeImage = GetLE32(p + 20);
        h.biXPelsPerMeter = int32_t(GetLE32(p + 24));
        h.biYPelsPerMeter = int32_t(GetLE32(p + 28));
        h.biClrUsed = GetLE32(p + 32);
        h.biClrImportant = GetLE32(p + 36);
    }
    // The result describes the standard header whatever form was read, so it can be handed to
    // WriteBitmapInfo.
    h.biSize = kBitmapInfoHeaderSize;
    if (h.biPlanes != 1 || !ValidHeader(h)) return 0;
    // Above 8 bits a table is only an optional hint: stepped over. At 8 bits
    // and less entries beyond 2^bpp are stepped over too.
    uint64_t declared = h.biClrUsed;
    if (h.biBitCount > 8) h.biClrUsed = 0;
    UINT n = DIBColorCount(h);
    // A 4-bit DIB declaring 20 RGB colours keeps 16 and skips 4 * 4 = 16 bytes, for a total of 40
    // + 64 + 16 = 120. The sums are 64-bit so that a huge declared count cannot wrap around and
    // pass the size check.
    uint64_t skip = declared > n ? (declared - n) * entryBytes : 0;
    uint64_t total = uint64_t(headerSize) + uint64_t(n) * entryBytes + skip;
    if (total > size) return 0;
    const uint8_t* t = p + headerSize;
    for (UINT i = 0; i < n; ++i, t += entryBytes) {
        if (usage == DIB_PAL_COLORS) {
            info.bmiIndices[i] = GetLE16(t);
        } else {
            info.bmiColors[i].rgbBlue = t[0];
            info.bmiColors[i].rgbGreen = t[1];
            info.bmiColors[i].rgbRed = t[2];
            info.bmiColors[i].rgbReserved = entryBytes == 4 ? t[3] : 0;
        }
    }
    *out = info;
    return size_t(total);
}

// Must agree with WriteBitmapInfo on entry count and width, since that function checks its buffer
// against this size. A full 8-bit table makes 40 + 1024 = 1064 bytes as RGB, or 40 + 512 = 552 as
// indices.
size_t BitmapInfoBytes(const BITMAPINFO& info, UINT usage) {
    return kBitmapInfoHeaderSize + size_t(DIBColorCount(info.bmiHeader)) * (usage == DIB_PAL_COLORS ? 2 : 4);
}

// Writes the layout that ReadBitmapInfo reads, byte by byte in little-endian order. A buffer that
// is too small gets nothing written and 0 returned.
size_t WriteBitmapInfo(const BITMAPINFO& info, UINT usage, void* packed, size_t size) {
    size_t total = BitmapInfoBytes(info, usage);
    if (!packed || size < total) return 0;
    uint8_t* p = static_cast<uint8_t*>(packed);
    const BITMAPINFOHEADER& h = info.bmiHeader;
    PutLE32(p, kBitmapInfoHeaderSize);
    PutLE32(p + 4, uint32_t(h.biWidth));
    PutLE32(p + 8, uint32_t(h.biHeight));
    PutLE16(p + 12, h.biPlanes);
    PutLE16(p + 14, h.biBitCount);
    PutLE32(p + 16, h.biCompression);
    PutLE32(p + 20, h.biSizeImage);
    PutLE32(p + 24, uint32_t(h.biXPelsPerMeter));
    PutLE32(p + 28, uint32_t(h.biYPelsPerMeter));
    PutLE32(p + 32, h.biClrUsed);
    PutLE32(p + 36, h.biClrImportant);
    uint8_t* t = p + kBitmapInfoHeaderSize;
    UINT n = DIBColorCount(h);
    for (UINT i = 0; i < n; ++i) {
        if (usage == DIB_PAL_COLORS) {
            PutLE16(t, info.bmiIndices[i]);
            t += 2;
        } else {
            t[0] = info.bmiColors[i].rgbBlue;
            t[1] = info.bmiColors[i].rgbGreen;
            t[2] = info.bmiColors[i].rgbRed;
            t[3] = info.bmiColors[i].rgbReserved;
            t += 4;
        }
    }
    return total;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    InitStockObjects();
    int bpp = int(planes * bitsPerPixel);
    // Zero is tested before negative sizes, so a zero in either dimension gives a 1 by 1 one-bit
    // bitmap instead of a failure.
    if (width == 0 || height == 0) return CreateBitmap(1, 1, 1, 1, nullptr);
    if (width < 0 || height < 0 || !ValidBpp(bpp)) return 0;
    Surface s;
    if (!DeviceSurface(s, width, height, bpp)) return 0;
    if (bits) {
        // Rows in the caller's data are aligned to 16 bits but surface rows to 32, so they cannot
        // be copied as one block. At 8 bits, width 5 takes 6 bytes in the source and 8 in the
        // surface.
        size_t wordRow = ((size_t(width) * bpp + 15) / 16) * 2;
        const uint8_t* src = static_cast<const uint8_t*>(bits);
        for (int y = 0; y < height; ++y) std::memcpy(s.Row(y), src + wordRow * y, wordRow);
    }
    return NewBitmap(std::move(s));
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    DC* dc = FindDC(hdc);
    if (!dc || width < 0 || height < 0) return 0;
    if (width == 0 || height == 0) return CreateBitmap(1, 1, 1, 1, nullptr);
    Surface* cur = Target(*dc);
    // A memory DC holding a one-bit device bitmap yields another one, whatever the display's
    // depth.
    if (dc->memory && cur && cur->mono) return CreateBitmap(width, height, 1, 1, nullptr);
    Surface s;
    if (dc->memory && cur && cur->dibSection) {
        if (!InitSurface(s, width, height, cur->bpp)) return 0;
        // The colour table is copied, so later changes to one bitmap's table do not reach the
        // other.
        s.table = cur->table;
        s.bottomUp = true;
        s.dibSection = true;
        return NewBitmap(std::move(s));
    }
    if (!DeviceSurface(s, width, height, DisplayDepth())) return 0;
    return NewBitmap(std::move(s));
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset) {
    // Cleared before any check, so each failure path leaves the caller with a null pointer.
    if (bits) *bits = nullptr;
    // Only memory allocated here can back the bitmap: a nonzero section handle is refused.
    if (!info || !ValidHeader(info->bmiHeader) || section) return 0;
    InitStockObjects();
    const BITMAPINFOHEADER& h = info->bmiHeader;
    Surface s;
    if (!InitSurface(s, h.biWidth, AbsHeight(h), h.biBitCount)) return 0;
    s.bottomUp = h.biHeight > 0;
    s.dibSection = true;
    if (h.biBitCount <= 8) {
        // The DC matters only for its palette, when the table holds palette indices.
        ColourDC cdc(hdc);
        s.table = TableColors(cdc.dc, *info, usage);
        s.table.resize(size_t(1) << h.biBitCount, 0);
    }
    HBITMAP bm = NewBitmap(std::move(s));
    // The pointer is taken from the stored bitmap and refers to memory that bitmap owns, so it is
    // valid no longer than the bitmap.
    if (bits) *bits = FindBitmap(bm)->surface.bits;
    return bm;
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage) {
    if (!header || header->biWidth <= 0 || header->biHeight == 0) return 0;
    InitStockObjects();
    int w = header->biWidth, h = AbsHeight(*header);
    // The header supplies only the size. Depth comes from the DC, or from the display when there
    // is none.
    HBITMAP bm = hdc ? CreateCompatibleBitmap(hdc, w, h) : CreateBitmap(w, h, 1, DisplayDepth(), nullptr);
    if (!bm) return 0;
    // The pixels are described by info, not by header. The result is ignored, so the bitmap is
    // returned even if no row could be set.
    if ((init & CBM_INIT) && bits && info) SetDIBits(hdc, bm, 0, UINT(h), bits, info, usage);
    return bm;
}

int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
    Bitmap* bm = FindBitmap(bitmap);
    if (!bm || !bits || !info || !ValidHeader(info->bmiHeader)) return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    int height = AbsHeight(h);
    if (start >= UINT(height)) return 0;
    // The start was checked against the height above, so this subtraction cannot wrap around.
    lines = std::min<UINT>(lines, UINT(height) - start);
    if (lines == 0) return 0;
    ColourDC cdc(hdc);
    Surface view;
    DIBView(cdc.dc, *info, usage, int(lines), bits, view);
    std::vector<uint32_t> pal;
    bool usePal = PalTable(cdc.dc, bm->surface, *info, usage, pal);
    // For a bottom-up DIB the scan number counts from the bottom. With height 100, start 10 and 20
    // lines, the band begins at row 100 - 10 - 20 = 70 from the top.
    int top = ChunkTop(height, int(start), int(lines), h.biHeight > 0);
    // Rows of the DIB map onto the bitmap's rows from its top.
    StretchSurface(cdc.dc, bm->surface, 0, top, h.biWidth, int(lines), nullptr, view, 0, 0, h.biWidth, int(lines),
                   uint8_t(SRCCOPY >> 16), COLORONCOLOR, usePal ? &pal : nullptr);
    // Counts the rows that overlap the bitmap, not those supplied. On a 60-row bitmap, a band
    // covering rows 70 to 99 gives 60 - 70, which is returned as 0.
    int first = std::max(top, 0), last = std::min(top + int(lines), bm->surface.height);
    return std::max(0, last - first);
}

int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
    Bitmap* bm = FindBitmap(bitmap);
    if (!bm || !info) return 0;
    const Surface& src = bm->surface;
    BITMAPINFOHEADER& h = info->bmiHeader;
    // A bit count of 0 asks for the format alone; neither the colour table nor the pixels are
    // touched.
    if (h.biBitCount == 0) {
        // Only the header: the bitmap's own format.
        h.biSize = kBitmapInfoHeaderSize;
        h.biWidth = src.width;
        h.biHeight = src.height;
        h.biPlanes = 1;
        h.biBitCount = WORD(src.bpp);
        h.biCompression = BI_RGB;
        h.biSizeImage = DWORD(DIBRowBytes(src.bpp, src.width) * size_t(src.height));
        h.biClrUsed = 0;
        return src.height;
    }
    if (h.biWidth <= 0) h.biWidth = src.width;
    if (h.biHeight == 0) h.biHeight = src.height;
    h.biPlanes = 1;
    h.biCompression = BI_RGB;
    if (!ValidHeader(h)) return 0;
    int height = AbsHeight(h);
    h.biSizeImage = DWORD(DIBRowBytes(h.biBitCount, h.biWidth) * size_t(height));
    // Zero stands for a full table, matching the 2^bpp entries filled in below.
    h.biClrUsed = 0;
    ColourDC cdc(hdc);
    // The colour table of the result.
    std::vector<COLORREF> table;
    int bpp = h.biBitCount;
    if (bpp <= 8) {
        size_t n = size_t(1) << bpp;
        Palette& pal = DCPalette(cdc.dc);
        // A DIB section's own colours are used only at equal depth. At any other depth its pixel
        // values would not index the result's table.
        if (src.dibSection && src.bpp == bpp) {
            table = src.table;
        } else if (bpp == 1) {
            table = {0, RGB(255, 255, 255)};
        } else if (bpp == 4 && !(usage == DIB_PAL_COLORS)) {
            table.assign(kVga, kVga + 16);
        } else {
            for (const PALETTEENTRY& e : pal.entries) table.push_back(RGB(e.peRed, e.peGreen, e.peBlue));
        }
        // Cuts or pads to the exact size: a 20-entry palette at 8 bits gains 236 blacks, while a
        // 256-entry one used at 4 bits keeps its first 16.
        table.resize(n, 0);
        for (size_t i = 0; i < n; ++i) {
            info->bmiColors[i] = ColorQuad(table[i]);
            info->bmiIndices[i] = WORD(i);
        }
    }
    // Comes after the header and table are filled, so a call with null bits still fetches both.
    if (!bits) return height;
    if (start >= UINT(height)) return 0;
    lines = std::min<UINT>(lines, UINT(height) - start);
    // Row fill and rows the bitmap does not have come out zero.
    std::memset(bits, 0, DIBRowBytes(bpp, h.biWidth) * lines);
    Surface view;
    // Here the view is the destination, so StretchSurface writes straight into the caller's
    // buffer.
    ViewSurface(view, h.biWidth, int(lines), bpp, h.biHeight > 0, bits);
    view.table = table;
    // The band's top row is now a row of the source bitmap, while the view starts at its own row
    // 0.
    int top = ChunkTop(height, int(start), int(lines), h.biHeight > 0);
    StretchSurface(cdc.dc, view, 0, 0, h.biWidth, int(lines), nullptr, src, 0, top, h.biWidth, int(lines),
                   uint8_t(SRCCOPY >> 16), COLORONCOLOR, nullptr);
    int first = std::max(top, 0), last = std::min(top + int(lines), src.height);
    return std::max(0, last - first);
}

int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
    DC* dc = FindDC(hdc);
    Surface* dst = dc ? Target(*dc) : nullptr;
    if (!dst || !bits || !info || !ValidHeader(info->bmiHeader)) return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    int H = AbsHeight(h);
    bool bottomUp = h.biHeight > 0;
    if (startScan >= UINT(H) || lines == 0) return 0;
    lines = std::min<UINT>(lines, UINT(H) - startScan);
    // An empty rectangle draws nothing but still reports the scans. Sizes above 0x7FFFFFFF would
    // turn negative as int, which StretchSurface takes as a request to mirror.
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return int(lines);
    Surface view;
    DIBView(*dc, *info, usage, int(lines), bits, view);
    std::vector<uint32_t> pal;
    bool usePal = PalTable(*dc, *dst, *info, usage, pal);
    int chunkTop = ChunkTop(H, int(startScan), int(lines), bottomUp);
    // A bottom-up DIB's source origin is its lower left corner.
    int top = bottomUp ? H - ySrc - int(height) : ySrc;
    // The view begins at chunkTop, so the source row is made relative to it. For a bottom-up DIB
    // of 100 rows with 40 lines from scan 0, chunkTop is 60; with ySrc 0 and height 50, top is 50
    // and the source row is -10, ten rows before the band.
    StretchSurface(*dc, *dst, DevX(*dc, xDest), DevY(*dc, yDest), int(width), int(height), nullptr, view, xSrc,
                   top - chunkTop, int(width), int(height), uint8_t(SRCCOPY >> 16), COLORONCOLOR,
                   usePal ? &pal : nullptr);
    return int(lines);
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    DC* dc = FindDC(hdc);
    Surface* dst = dc ? Target(*dc) : nullptr;
    if (!dst || !info || !ValidHeader(info->bmiHeader)) return 0;
    // The raster code sits in bits 16 to 23 of the operation.
    uint8_t code = uint8_t(rop >> 16);
    const BITMAPINFOHEADER& h = info->bmiHeader;
    int H = AbsHeight(h);
    // Operations that ignore the source are handled before bits is tested, so they work with a
    // null pointer.
    if (!RopUsesSource(code)) {
        PatBlt(hdc, xDest, yDest, destWidth, destHeight, rop);
        return H;
    }
    if (!bits) return 0;
    Surface view;
    DIBView(*dc, *info, usage, H, bits, view);
    std::vector<uint32_t> pal;
    bool usePal = PalTable(*dc, *dst, *info, usage, pal);
    // For 100 bottom-up rows, ySrc 10 and srcHeight 30 select rows 60 to 89 from the top.
    int top = h.biHeight > 0 ? H - ySrc - srcHeight : ySrc;
    // Source and destination sizes may differ here, so the DC's stretch mode applies instead of
    // the fixed COLORONCOLOR.
    StretchSurface(*dc, *dst, DevX(*dc, xDest), DevY(*dc, yDest), destWidth, destHeight, nullptr, view, xSrc, top,
                   srcWidth, srcHeight, code, dc->st.stretchMode, usePal ? &pal : nullptr);
    return H;
}

// Works on the DIB section the DC currently draws on; other surfaces give 0. A range running past
// the table's end is shortened.
UINT GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* out) {
    DC* dc = FindDC(hdc);
    Surface* s = dc ? Target(*dc) : nullptr;
    if (!s || !s->dibSection || s->bpp > 8 || !out) return 0;
    UINT n = UINT(s->table.size());
    if (start >= n) return 0;
    count = std::min(count, n - start);
    for (UINT i = 0; i < count; ++i) out[i] = ColorQuad(s->table[start + i]);
    return count;
}

UINT SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colors) {
    DC* dc = FindDC(hdc);
    Surface* s = dc ? Target(*dc) : nullptr;
    if (!s || !s->dibSection || s->bpp > 8 || !colors) return 0;
    UINT n = UINT(s->table.size());
    if (start >= n) return 0;
    count = std::min(count, n - start);
    // Only the table changes. Pixels keep their indices, so the picture takes on the new colours
    // without being redrawn.
    for (UINT i = 0; i < count; ++i) s->table[start + i] = QuadColor(colors[i]);
    return count;
}

LONG GetBitmapBits(HBITMAP bitmap, LONG bytes, void* out) {
    Bitmap* bm = FindBitmap(bitmap);
    if (!bm || bytes <= 0) return 0;
    const Surface& s = bm->surface;
    size_t wordRow = ((size_t(s.width) * s.bpp + 15) / 16) * 2;
    size_t total = wordRow * size_t(s.height);
    // A null buffer asks for the size needed, but the byte count must still be positive to get
    // this far.
    if (!out) return LONG(total);
    size_t n = std::min(total, size_t(bytes));
    uint8_t* p = static_cast<uint8_t*>(out);
    for (size_t done = 0, y = 0; done < n; ++y) {
        // The last row may be partial. With 6-byte rows and room for 10 bytes, this copies 6 and
        // then 4. Row counts from the top, so bottom-up bitmaps also come out top-down.
        size_t k = std::min(wordRow, n - done);
        std::memcpy(p + done, s.Row(int(y)), k);
        done += k;
    }
    return LONG(n);
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD bytes, const void* bits) {
    Bitmap* bm = FindBitmap(bitmap);
    if (!bm || !bits) return 0;
    Surface& s = bm->surface;
    size_t wordRow = ((size_t(s.width) * s.bpp + 15) / 16) * 2;
    // Data beyond the bitmap's size is ignored, and rows past a short buffer keep their old
    // pixels.
    size_t n = std::min(wordRow * size_t(s.height), size_t(bytes));
    const uint8_t* p = static_cast<const uint8_t*>(bits);
    for (size_t done = 0, y = 0; done < n; ++y) {
        size_t k = std::min(wordRow, n - done);
        std::memcpy(s.Row(int(y)), p + done, k);
        done += k;
    }
    return LONG(n);
}

BOOL GetBitmapDimensionEx(HBITMAP bitmap, SIZE* out) {
    // Bitmaps store no preferred dimensions, so a valid handle reports 0 by 0.
    if (!FindBitmap(bitmap) || !out) return FALSE;
    *out = SIZE{};
    return TRUE;
}

}  // namespace win
