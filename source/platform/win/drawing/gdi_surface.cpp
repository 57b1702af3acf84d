// Surfaces: pixel rows of every depth, raw values and colours, colour
// matching, the display's settings and the test access to pixels.
#include <png.h>

#include <bit>
#include <cstdio>
#include <cstring>

#include "platform/win/drawing/gdi_internal.h"

namespace win {
namespace gdi {

namespace {

// Stores and reads pixels of 1 to 32 bits, converts raw values to colours and back, finds the
// nearest of a set of colours, and answers for the display and printer pages. A Surface is set up
// over its own memory by InitSurface or over the caller's by ViewSurface; from then on Get, Put
// and the row methods work through Row and bpp without checking bounds. The three display
// variables are shared state: SetDisplayDepth and SetDisplaySize change them and GetDeviceCaps
// reports them. Matcher gathers its candidates first and builds its index at the first Match after
// an Add.
int gDisplayDepth = 32;
int gDisplayWidth = 1024;
int gDisplayHeight = 768;

// Refuses surfaces whose pixels would not fit a sane allocation.
constexpr size_t kMaxSurfaceBytes = size_t(1) << 30;

}  // namespace

uint32_t Surface::ValueMask() const {
    switch (bpp) {
    case 1: return 0x1;
    case 4: return 0xF;
    case 8: return 0xFF;
    case 16: return 0x7FFF;
    default: return 0xFFFFFF;
    }
}

uint32_t Surface::Get(int x, int y) const {
    const uint8_t* r = Row(y);
    switch (bpp) {
    // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 7 - 2 = 5. With
    // 4 bits the even x has the upper half of the byte.
    case 1: return (r[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? (r[x >> 1] & 0xF) : (r[x >> 1] >> 4);
    case 8: return r[x];
    case 16: return (r[2 * x] | (r[2 * x + 1] << 8)) & 0x7FFF;
    case 24: {
        const uint8_t* p = r + 3 * x;
        return p[0] | (p[1] << 8) | (uint32_t(p[2]) << 16);
    }
    default: {
        const uint8_t* p = r + 4 * x;
        return p[0] | (p[1] << 8) | (uint32_t(p[2]) << 16);
    }
    }
}

// Pixels below 8 bits share a byte, so the bits of the neighbours are kept. The unused bits at 16
// and 32 are written as zero.
void Surface::Put(int x, int y, uint32_t v) {
    uint8_t* r = Row(y);
    switch (bpp) {
    case 1: {
        uint8_t bit = uint8_t(0x80 >> (x & 7));
        if (v & 1)
            r[x >> 3] |= bit;
        else
            r[x >> 3] &= uint8_t(~bit);
        break;
    }
    case 4:
        if (x & 1)
            r[x >> 1] = uint8_t((r[x >> 1] & 0xF0) | (v & 0xF));
        else
            r[x >> 1] = uint8_t((r[x >> 1] & 0x0F) | ((v & 0xF) << 4));
        break;
    case 8: r[x] = uint8_t(v); break;
    case 16:
        r[2 * x] = uint8_t(v);
        r[2 * x + 1] = uint8_t((v >> 8) & 0x7F);
        break;
    case 24: {
        uint8_t* p = r + 3 * x;
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
        break;
    }
    default: {
        uint8_t* p = r + 4 * x;
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
        p[3] = 0;
        break;
    }
    }
}

void Surface::GetRow(int y, int x, int n, uint32_t* out) const {
    const uint8_t* r = Row(y);
    switch (bpp) {
    case 8:
        for (int i = 0; i < n; ++i) out[i] = r[x + i];
        return;
    case 32: {
        const uint8_t* p = r + 4 * size_t(x);
        // On a little-endian machine the four bytes already form the value, so one copy and a mask
        // replace the byte shifts; the other branch gives the same result elsewhere.
        if constexpr (std::endian::native == std::endian::little) {
            for (int i = 0; i < n; ++i, p += 4) {
                std::memcpy(&out[i], p, 4);
                out[i] &= 0xFFFFFF;
            }
        } else {
            for (int i = 0; i < n; ++i, p += 4) out[i] = p[0] | (p[1] << 8) | (uint32_t(p[2]) << 16);
        }
        return;
    }
    case 1: {
        // Masks are read a row at a time by every masked blit: whole
        // bytes where the row allows.
        int i = 0;
        // Single pixels up to a byte boundary, whole bytes, then the rest: x = 5 and n = 20 takes
        // 3 pixels, two bytes and 1 pixel.
        for (; i < n && ((x + i) & 7); ++i) out[i] = (r[(x + i) >> 3] >> (7 - ((x + i) & 7))) & 1;
        for (; i + 8 <= n; i += 8) {
            const uint8_t b = r[(x + i) >> 3];
            for (int k = 0; k < 8; ++k) out[i + k] = (b >> (7 - k)) & 1;
        }
        for (; i < n; ++i) out[i] = (r[(x + i) >> 3] >> (7 - ((x + i) & 7))) & 1;
        return;
    }
    default:
        for (int i = 0; i < n; ++i) out[i] = Get(x + i, y);
    }
}

void Surface::PutRow(int y, int x, int n, const uint32_t* in) {
    uint8_t* r = Row(y);
    switch (bpp) {
    case 8:
        for (int i = 0; i < n; ++i) r[x + i] = uint8_t(in[i]);
        return;
    case 32: {
        uint8_t* p = r + 4 * size_t(x);
        if constexpr (std::endian::native == std::endian::little) {
            for (int i = 0; i < n; ++i, p += 4) {
                uint32_t v = in[i] & 0xFFFFFF;
                std::memcpy(p, &v, 4);
            }
        } else {
            for (int i = 0; i < n; ++i, p += 4) {
                p[0] = uint8_t(in[i]);
                p[1] = uint8_t(in[i] >> 8);
                p[2] = uint8_t(in[i] >> 16);
                p[3] = 0;
            }
        }
        return;
    }
    case 1: {
        int i = 0;
        for (; i < n && ((x + i) & 7); ++i) Put(x + i, y, in[i]);
        for (; i + 8 <= n; i += 8) {
            uint8_t b = 0;
            // The first pixel is shifted furthest and ends in the highest bit, the order in which
            // Get reads it. The whole byte can be overwritten because all eight of its pixels are
            // being replaced.
            for (int k = 0; k < 8; ++k) b = uint8_t(b << 1 | (in[i + k] & 1));
            r[(x + i) >> 3] = b;
        }
        for (; i < n; ++i) Put(x + i, y, in[i]);
        return;
    }
    default:
        for (int i = 0; i < n; ++i) Put(x + i, y, in[i]);
    }
}

void Surface::FillRow(int y, int x, int n, uint32_t value) {
    // A negative count would become a huge size for memset once converted, so it is turned away
    // first.
    if (n <= 0) return;
    uint8_t* r = Row(y);
    if (bpp == 8) {
        std::memset(r + x, int(value & 0xFF), size_t(n));
        return;
    }
    if (bpp != 32) {
        for (int i = 0; i < n; ++i) Put(x + i, y, value);
        return;
    }
    // The first pixel, then copies of what is filled, doubling.
    uint8_t* p = r + 4 * size_t(x);
    const uint32_t v = value & 0xFFFFFF;
    const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), 0};
    std::memcpy(p, bytes, 4);
    const size_t total = 4 * size_t(n);
    // For 5 pixels the filled part grows from 4 to 8, 16 and 20 bytes. step is never more than
    // done, so source and target do not overlap, as memcpy demands.
    for (size_t done = 4; done < total;) {
        const size_t step = std::min(done, total - done);
        std::memcpy(p + done, p, step);
        done += step;
    }
}

bool InitSurface(Surface& s, int width, int height, int bpp) {
    if (width <= 0 || height <= 0) return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    size_t stride = DIBRowBytes(bpp, width);
    // Dividing the limit avoids the product, which could overflow. With rows of 4096 bytes, up to
    // 262144 rows pass.
    if (stride == 0 || size_t(height) > kMaxSurfaceBytes / stride) return false;
    s.width = width;
    s.height = height;
    s.bpp = bpp;
    s.stride = stride;
    if (!s.owned.Zeroed(stride * size_t(height))) return false;
    s.bits = s.owned.data();
    return true;
}

// The surface borrows bits, which must outlive it and must hold height rows of the stride computed
// here. The const is cast away because Surface has one pointer for reading and writing; a caller
// with read-only pixels must not write through the view.
void ViewSurface(Surface& s, int width, int height, int bpp, bool bottomUp, const void* bits) {
    s.width = width;
    s.height = height;
    s.bpp = bpp;
    s.stride = DIBRowBytes(bpp, width);
    s.bottomUp = bottomUp;
    s.owned.clear();
    s.bits = static_cast<uint8_t*>(const_cast<void*>(bits));
}

// Repeating the top bits in the low ones stretches the value to the full range: 31 becomes 248 + 7
// = 255 and 0 stays 0, where a plain shift would stop at 248.
uint32_t Expand5(uint32_t n) { return (n << 3) | (n >> 2); }

COLORREF ValueToColor(const Surface& s, uint32_t v) {
    switch (s.bpp) {
    case 16: return RGB(BYTE(Expand5((v >> 10) & 31)), BYTE(Expand5((v >> 5) & 31)), BYTE(Expand5(v & 31)));
    case 24:
    case 32: return RGB(BYTE(v >> 16), BYTE(v >> 8), BYTE(v));
    default:
        // For indexed values the order of sources matters: the system palette wins for a device
        // surface, then the surface's own table, and black and white only without an entry.
        if (s.device8) {
            const PALETTEENTRY& e = SystemPalette()[v & 0xFF];
            return RGB(e.peRed, e.peGreen, e.peBlue);
        }
        if (v < s.table.size()) return s.table[v] & 0xFFFFFF;
        if (s.mono || s.bpp == 1) return v ? RGB(255, 255, 255) : 0;
        return 0;
    }
}

// COLORREF has red in its low byte and pixel values have it at the top, so the fields change
// places. Pure red is 0x0000FF as a COLORREF, 0xFF0000 at 24 bits and 0x7C00 at 16.
uint32_t ColorToDirectValue(int bpp, COLORREF c) {
    uint32_t r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    if (bpp == 16) return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    return (r << 16) | (g << 8) | b;
}

// A new candidate can be nearer to colours already answered, so both the remembered answers and
// the index are dropped.
void Matcher::Add(COLORREF color, uint32_t value) {
    colors_.push_back(color & 0xFFFFFF);
    values_.push_back(value);
    cache_.clear();
    exact_.clear();
}

namespace {

size_t ColourSlot(COLORREF c, size_t mask) {
    uint32_t h = c * 2654435761u;
    return (h ^ (h >> 15)) & mask;
}

}  // namespace

// Open addressing over the candidates' colours, each slot the first
// candidate of its colour plus 1: an exact match is the nearest, and the
// first of equals is the one the search would keep.
void Matcher::IndexColours() {
    // At least half the slots stay empty, so a probe always reaches an empty one and stops; 10
    // colours get 32 slots.
    size_t size = 16;
    while (size < 2 * colors_.size()) size *= 2;
    exact_.assign(size, 0);
    for (size_t i = 0; i < colors_.size(); ++i) {
        size_t slot = ColourSlot(colors_[i], size - 1);
        while (exact_[slot] && colors_[exact_[slot] - 1] != colors_[i]) slot = (slot + 1) & (size - 1);
        if (!exact_[slot]) exact_[slot] = uint32_t(i + 1);
    }
}

uint32_t Matcher::Match(COLORREF color) {
    color &= 0xFFFFFF;
    if (colors_.empty()) return 0;
    if (exact_.empty()) IndexColours();
    for (size_t mask = exact_.size() - 1, slot = ColourSlot(color, mask); exact_[slot]; slot = (slot + 1) & mask)
        if (colors_[exact_[slot] - 1] == color) return values_[exact_[slot] - 1];
    if (cache_.empty()) cache_.assign(kCache, 0);
    size_t slot = (color * 2654435761u) >> 20 & (kCache - 1);
    // The upper half of an entry holds the colour plus 1, so a zeroed entry cannot be taken for an
    // answer for black.
    uint64_t tag = (uint64_t(color) + 1) << 32;
    if ((cache_[slot] & 0xFFFFFFFF00000000ull) == tag) return uint32_t(cache_[slot]);
    size_t best = 0;
    int bestDist = ColorDistance(color, colors_[0]);
    for (size_t i = 1; i < colors_.size() && bestDist != 0; ++i) {
        int d = ColorDistance(color, colors_[i]);
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    cache_[slot] = tag | values_[best];
    return values_[best];
}

int DisplayDepth() { return gDisplayDepth; }

}  // namespace gdi

using namespace gdi;

void SetDisplayDepth(int bitsPerPixel) {
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) return;
    gDisplayDepth = bitsPerPixel;
    // The new depth is stored before the resets, so whatever they read through DisplayDepth is
    // already the new one.
    ResetSystemPalette();
    ResetWindowSurfaces();
}

int GetDisplayDepth() { return gDisplayDepth; }

void SetDisplaySize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    gDisplayWidth = width;
    gDisplayHeight = height;
}

void GetDisplaySize(int* width, int* height) {
    if (width) *width = gDisplayWidth;
    if (height) *height = gDisplayHeight;
}

namespace {

// A printer's page answers for its own raster and resolution.
int PageCaps(const DC& dc, const Surface* s, int index) {
    const int w = s ? s->width : 0, h = s ? s->height : 0;
    switch (index) {
    case TECHNOLOGY: return DT_RASPRINTER;
    case HORZRES:
    case PHYSICALWIDTH: return w;
    case VERTRES:
    case PHYSICALHEIGHT: return h;
    // Pixels become millimetres at 25.4 to the inch: 2550 pixels at 300 dpi give 647700 / 3000 =
    // 215. The 64-bit product cannot overflow.
    case HORZSIZE: return int(int64_t(w) * 254 / (int64_t(dc.pageDpiX) * 10));
    case VERTSIZE: return int(int64_t(h) * 254 / (int64_t(dc.pageDpiY) * 10));
    case BITSPIXEL: return s ? s->bpp : 0;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS: return -1;
    case RASTERCAPS: return RC_BITBLT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case LOGPIXELSX: return dc.pageDpiX;
    case LOGPIXELSY: return dc.pageDpiY;
    case COLORRES: return 24;
    default: return 0;
    }
}

}  // namespace

int GetDeviceCaps(HDC hdc, int index) {
    DC* dc = FindDC(hdc);
    if (!dc) return 0;
    Surface* s = Target(*dc);
    // A memory DC answers for the display it belongs to, as on the platform,
    // except for its bit depth when a DIB section is selected.
    int bits = gDisplayDepth;
    if (dc->memory && s && s->dibSection) bits = s->bpp;
    if (dc->page) return PageCaps(*dc, s, index);
    switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZRES: return gDisplayWidth;
    case VERTRES: return gDisplayHeight;
    case HORZSIZE: return gDisplayWidth * 254 / 960;
    case VERTSIZE: return gDisplayHeight * 254 / 960;
    case BITSPIXEL: return bits;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS: return -1;
    case NUMFONTS: return 0;
    case NUMCOLORS: return bits <= 8 ? 20 : -1;
    case RASTERCAPS: {
        int caps = RC_BITBLT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
        // Palette answers follow the display and not bits, so a 24-bit DIB section on an 8-bit
        // display reports 24 bits and a palette together.
        if (gDisplayDepth == 8) caps |= RC_PALETTE;
        return caps;
    }
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return gDisplayDepth == 8 ? 256 : 0;
    case NUMRESERVED: return gDisplayDepth == 8 ? 20 : 0;
    case COLORRES: return gDisplayDepth == 8 ? 18 : (gDisplayDepth == 16 ? 15 : 24);
    default: return 0;
    }
}

namespace {

// The id is tried as a DC first and as a bitmap second; a DC without a surface gives null with no
// second try.
const Surface* SurfaceOf(uint32_t id) {
    if (DC* dc = FindDC(id)) return Target(*dc);
    if (Bitmap* bm = FindBitmap(id)) return &bm->surface;
    return nullptr;
}

}  // namespace

namespace testing {

// Gives the raw pixel value, an index at low depths, where SurfaceColor gives the colour. No value
// has more than 24 bits, so CLR_INVALID stands apart.
uint32_t SurfacePixel(uint32_t hdcOrBitmap, int x, int y) {
    const Surface* s = SurfaceOf(hdcOrBitmap);
    if (!s || !s->Inside(x, y)) return CLR_INVALID;
    return s->Get(x, y);
}

COLORREF SurfaceColor(uint32_t hdcOrBitmap, int x, int y) {
    const Surface* s = SurfaceOf(hdcOrBitmap);
    if (!s || !s->Inside(x, y)) return CLR_INVALID;
    return ValueToColor(*s, s->Get(x, y));
}

}  // namespace testing

bool WritePng(uint32_t hdcOrBitmap, const char* path) {
    const Surface* s = SurfaceOf(hdcOrBitmap);
    if (!s || !path) return false;
    // rgb is packed with no padding between rows, which is what the row stride of 0 in the write
    // call tells libpng.
    std::vector<uint8_t> rgb(size_t(s->width) * size_t(s->height) * 3);
    for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x) {
            COLORREF c = ValueToColor(*s, s->Get(x, y));
            uint8_t* p = &rgb[(size_t(y) * s->width + x) * 3];
            p[0] = GetRValue(c);
            p[1] = GetGValue(c);
            p[2] = GetBValue(c);
        }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(s->width);
    image.height = png_uint_32(s->height);
    image.format = PNG_FORMAT_RGB;
    // The picture is a check's and a test's, read back at once: speed before size.
    image.flags = PNG_IMAGE_FLAG_FAST;
    int ok = png_image_write_to_file(&image, path, 0, rgb.data(), 0, nullptr);
    png_image_free(&image);
    return ok != 0;
}
}  // namespace win
