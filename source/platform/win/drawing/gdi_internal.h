// Shared inner workings of the drawing files (gdi_*.cpp); not for callers
// outside the platform's drawing half.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/win/drawing/gdi.h"

namespace win::gdi {

// ---- Surfaces -------------------------------------------------------------

// Pixel memory taken zeroed from the system, so that the pages of a large
// surface (the screen's) cost nothing until something is drawn on them.
class PixelBuffer {
public:
    PixelBuffer() = default;
    PixelBuffer(const PixelBuffer& o) { assign(o.data(), o.data() + o.size()); }
    PixelBuffer& operator=(const PixelBuffer& o) {
        if (this != &o) assign(o.data(), o.data() + o.size());
        return *this;
    }
    PixelBuffer(PixelBuffer&&) noexcept = default;
    PixelBuffer& operator=(PixelBuffer&&) noexcept = default;
    // n zero bytes; false, and empty, when there is no memory for them.
    bool Zeroed(size_t n) {
        clear();
        if (n == 0) return true;
        p_.reset(static_cast<uint8_t*>(std::calloc(n, 1)));
        n_ = p_ ? n : 0;
        return p_ != nullptr;
    }
    void assign(const uint8_t* from, const uint8_t* to) {
        const size_t n = size_t(to - from);
        PixelBuffer copy;
        if (n && copy.Zeroed(n)) std::memcpy(copy.data(), from, n);
        *this = std::move(copy);
    }
    void clear() {
        p_.reset();
        n_ = 0;
    }
    uint8_t* data() const { return p_.get(); }
    size_t size() const { return n_; }

private:
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, Free> p_;
    size_t n_ = 0;
};

// Pixel rows of 1, 4, 8, 16, 24 or 32 bits, DWORD-aligned as in a DIB.
// Raw values: indices at 8 bits and less, 5-5-5 at 16, 0x00RRGGBB at 24/32.
struct Surface {
    int width = 0;
    int height = 0;
    int bpp = 0;
    size_t stride = 0;
    bool bottomUp = false;  // row 0 is the last in memory (DIB order)
    bool device8 = false;   // 8-bit device bitmap: values are system palette indices
    bool mono = false;      // one-bit device bitmap: text/background colour rules
    bool dibSection = false;
    PixelBuffer owned;
    uint8_t* bits = nullptr;
    std::vector<COLORREF> table;  // colours of the indices (not for device8)

    uint8_t* Row(int y) const { return bits + size_t(bottomUp ? height - 1 - y : y) * stride; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    bool Indexed() const { return bpp <= 8; }
    uint32_t ValueMask() const;
    uint32_t Get(int x, int y) const;
    void Put(int x, int y, uint32_t v);
    void GetRow(int y, int x, int n, uint32_t* out) const;
    void PutRow(int y, int x, int n, const uint32_t* in);
    // n pixels of one value from (x, y).
    void FillRow(int y, int x, int n, uint32_t value);
};

// Allocates a zero-filled surface; false when the size is unreasonable.
bool InitSurface(Surface& s, int width, int height, int bpp);
// Surface over pixels held elsewhere (a DIB's bits); rows as a DIB's.
void ViewSurface(Surface& s, int width, int height, int bpp, bool bottomUp, const void* bits);
// A raw value's colour.
COLORREF ValueToColor(const Surface& s, uint32_t v);
// Raw value of a colour on a surface of 16 bits or more.
uint32_t ColorToDirectValue(int bpp, COLORREF c);
uint32_t Expand5(uint32_t n);
// Inline: the colour matchers call it for every pair they compare.
inline int ColorDistance(COLORREF a, COLORREF b) {
    int dr = int(GetRValue(a)) - int(GetRValue(b));
    int dg = int(GetGValue(a)) - int(GetGValue(b));
    int db = int(GetBValue(a)) - int(GetBValue(b));
    return dr * dr + dg * dg + db * db;
}

// Picks the nearest of a list of colours, each standing for a raw value;
// the first of equal distance wins. Remembers recent answers.
class Matcher {
public:
    void Add(COLORREF color, uint32_t value);
    uint32_t Match(COLORREF color);
    bool Empty() const { return colors_.empty(); }

private:
    void IndexColours();
    std::vector<COLORREF> colors_;
    std::vector<uint32_t> values_;
    static constexpr size_t kCache = 4096;
    std::vector<uint64_t> cache_;  // colour << 32 | value, 0 empty
    std::vector<uint32_t> exact_;  // first candidate of a colour + 1, 0 empty
};

// ---- Objects ------------------------------------------------------------------

enum class Kind { DC, Bitmap, Pen, Brush, Font, Palette, Region };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
    bool stock = false;
    bool deletePending = false;
    int selections = 0;  // DCs that hold it selected
};

struct Bitmap : Object {
    Bitmap() : Object(Kind::Bitmap) {}
    Surface surface;
    HDC selectedIn = 0;
};

struct Pen : Object {
    Pen() : Object(Kind::Pen) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct Brush : Object {
    Brush() : Object(Kind::Brush) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    HBITMAP patternFrom = 0;
    Surface pattern;  // own copy of the pattern bitmap
};

struct FontFace;
struct Font : Object {
    Font() : Object(Kind::Font) {}
    LOGFONT lf;
    FontFace* face = nullptr;  // resolved on first use
};

struct Palette : Object {
    Palette() : Object(Kind::Palette) {}
    std::vector<PALETTEENTRY> entries;
    std::vector<uint8_t> map;      // system index of each entry after a realisation
    uint32_t realizedIn = 0;       // system palette generation of map, 0 never
    std::vector<uint8_t> nearest;  // nearest system entries when not realised
    uint32_t nearestVersion = 0;
};

struct Region : Object {
    Region() : Object(Kind::Region) {}
    std::vector<RECT> rects;  // banded: sorted by top, then left
};

struct DCState {
    HPEN pen = 0;
    HBRUSH brush = 0;
    HFONT font = 0;
    HPALETTE palette = 0;
    HBITMAP bitmap = 0;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int stretchMode = BLACKONWHITE;
    int polyFillMode = ALTERNATE;
    UINT textAlign = 0;
    POINT viewportOrg;
    POINT windowOrg;
    POINT brushOrg;
    POINT position;
    bool hasClip = false;
    std::vector<RECT> clip;  // device coordinates
    bool forceBackground = false;
    int mapMode = MM_TEXT;
};

struct DC : Object {
    DC() : Object(Kind::DC) {}
    bool memory = true;
    HWND hwnd = 0;  // window DCs
    DCState st;
    std::vector<DCState> saved;
    // A printer's page (CreatePageDC): its raster, resolution and owner.
    HBITMAP page = 0;
    int pageDpiX = 0, pageDpiY = 0;
    void (*pageDeleted)(HDC) = nullptr;
};

// Object table: one id space for DCs and drawing objects.
uint32_t AddObject(std::unique_ptr<Object> object);
Object* FindObject(uint32_t id);
template <class T>
T* Find(uint32_t id, Kind kind) {
    Object* o = FindObject(id);
    return o && o->kind == kind && !o->deletePending ? static_cast<T*>(o) : nullptr;
}
inline DC* FindDC(HDC h) { return Find<DC>(h, Kind::DC); }
inline Bitmap* FindBitmap(HBITMAP h) { return Find<Bitmap>(h, Kind::Bitmap); }
inline Pen* FindPen(HPEN h) { return Find<Pen>(h, Kind::Pen); }
inline Brush* FindBrush(HBRUSH h) { return Find<Brush>(h, Kind::Brush); }
inline Font* FindFont(HFONT h) { return Find<Font>(h, Kind::Font); }
inline Palette* FindPalette(HPALETTE h) { return Find<Palette>(h, Kind::Palette); }
inline Region* FindRegion(HRGN h) { return Find<Region>(h, Kind::Region); }
// Counts a selection up or down; a pending deletion happens at the last.
void Hold(uint32_t id);
void Release(uint32_t id);
void EraseObject(uint32_t id);
void ClearObjects();
size_t CountObjects();

void InitStockObjects();
HBITMAP StockBitmap();  // the 1 x 1 one-bit bitmap of a new memory DC

// The surface a DC draws on; null when it has none.
Surface* Target(DC& dc);
// A DC's palette (the default palette when none is selected).
Palette& DCPalette(DC& dc);
void ResetDCState(DCState& st);
void ResetWindowSurfaces();

// ---- Colours on a DC ----------------------------------------------------------

// The raw value a COLORREF gives on the DC's surface: PALETTEINDEX and
// PALETTERGB through the DC's palette; plain colours on an 8-bit device
// take the nearest static colour; on one-bit surfaces the nearer of black
// and white.
uint32_t ColorRefToValue(DC& dc, const Surface& s, COLORREF c);
// The colour that ColorRefToValue gives, as a COLORREF.
COLORREF ResolveColorRef(DC& dc, COLORREF c);
// Candidates for matching colours of pictures on the DC's surface.
void BuildMatcher(DC& dc, const Surface& s, Matcher& m);

// ---- System palette ------------------------------------------------------------

const PALETTEENTRY* SystemPalette();
void ResetSystemPalette();
COLORREF StaticColor(int i);  // i in 0..19
// The system index of a palette entry, mapping the palette when it was
// never realised.
uint8_t PaletteEntryToSystem(Palette& pal, UINT index);
void ForgetPalette(HPALETTE palette);

// ---- Painting -------------------------------------------------------------------

// A pattern in destination values: solid, or tiled from the brush origin,
// possibly with transparent (untouched) pixels.
struct Ink {
    bool none = false;  // null brush or pen: nothing is painted
    bool solid = true;
    uint32_t value = 0;
    int w = 0, h = 0;
    std::vector<uint32_t> values;
    std::vector<uint8_t> clear;  // 1 where transparent
    bool anyClear = false;
    int orgX = 0, orgY = 0;
};
Ink SolidInk(uint32_t value);
Ink BrushInk(DC& dc, const Surface& s, HBRUSH brush);
Ink PenInk(DC& dc, const Surface& s, const Pen& pen);

// Fetches source pixels already turned into destination values.
struct SourceRows {
    virtual ~SourceRows() = default;
    virtual void Fetch(int destY, int destX, int n, uint32_t* out) = 0;
};

// The ROP3 evaluator on raw values, masked to the destination's width.
uint32_t EvalRop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d);
void EvalRop3Row(uint8_t code, const uint32_t* p, const uint32_t* s, uint32_t* d, int n);
bool RopUsesSource(uint8_t code);
bool RopUsesPattern(uint8_t code);
bool RopUsesDest(uint8_t code);
// The ROP3 that a ROP2 mode gives with the pen as pattern.
uint8_t Rop2ToRop3(int rop2);

// Runs a raster code over a device rectangle, clipped to the surface and
// the DC's clip region.
void RasterRect(DC& dc, Surface& s, RECT area, uint8_t rop, SourceRows* src, const Ink* pat);
struct Span {
    int y, x0, x1;
};
// Paints device spans (clipped) with an ink.
void PaintSpans(DC& dc, Surface& s, const std::vector<Span>& spans, uint8_t rop, const Ink& ink);

// Source of a blit from a surface: columns and rows mapped (stretched),
// colours converted for the destination.
struct Conversion {
    bool identity = false;
    std::vector<uint32_t> table;  // indexed sources
    bool direct = false;          // 16/24/32 to 16/24/32
    int srcBpp = 0, dstBpp = 0;
    bool toMono = false;  // colour to one bit by background colour
    uint32_t monoBk = 0;
    Matcher* matcher = nullptr;  // to indexed destinations
    const Surface* src = nullptr;
    uint32_t Convert(uint32_t v) const;
    // Convert over n values in place.
    void ConvertRow(uint32_t* v, int n) const;
};
// srcDC may be null (device-independent sources).
void BuildConversion(DC* srcDC, const Surface& src, DC& dstDC, const Surface& dst, Matcher& matcher, Conversion& out);
// Stretches src's rectangle onto dst's (device coordinates; negative sizes
// mirror) through a raster code.
void StretchSurface(DC& dstDC, Surface& dst, int x, int y, int w, int h, DC* srcDC, const Surface& src, int sx, int sy,
                    int sw, int sh, uint8_t rop, int stretchMode, const std::vector<uint32_t>* srcTable);
// The source where the mono mask's bit is 1, the destination elsewhere,
// unscaled (device coordinates; the mask's own from mx, my), at 8 and 32
// bits, with the rectangle inside the source and the mask: false, nothing
// drawn, for anything else.
bool MaskSurface(DC& dstDC, Surface& dst, int x, int y, int w, int h, DC& srcDC, const Surface& src, int sx, int sy,
                 const Surface& mask, int mx, int my);
// For tests: every blit through the general evaluator, the reference of
// the faster row paths.
void SetGeneralRasterOnly(bool on);

// Twentieths of a point at the display's 96 pixels an inch: 15 to a pixel,
// rounded to the nearest pixel.
constexpr int kTwipsPerPixel = 15;
inline int TwipsToPixels(int64_t v) {
    int64_t twice = 2 * v + kTwipsPerPixel;
    int64_t d = 2 * kTwipsPerPixel;
    return int(twice >= 0 ? twice / d : -((-twice + d - 1) / d));
}
// Logical to device coordinates; MM_TWIPS runs y upwards.
inline int DevX(const DC& dc, int x) {
    if (dc.st.mapMode == MM_TWIPS) return TwipsToPixels(int64_t(x) - dc.st.windowOrg.x) + dc.st.viewportOrg.x;
    return x - dc.st.windowOrg.x + dc.st.viewportOrg.x;
}
inline int DevY(const DC& dc, int y) {
    if (dc.st.mapMode == MM_TWIPS) return TwipsToPixels(int64_t(dc.st.windowOrg.y) - y) + dc.st.viewportOrg.y;
    return y - dc.st.windowOrg.y + dc.st.viewportOrg.y;
}
// A length (font heights, text widths) between the two spaces.
inline int DevLength(const DC& dc, int v) { return dc.st.mapMode == MM_TWIPS ? TwipsToPixels(v) : v; }
inline int LogLength(const DC& dc, int v) { return dc.st.mapMode == MM_TWIPS ? v * kTwipsPerPixel : v; }

// ---- Regions --------------------------------------------------------------------

// Combines two banded rectangle lists.
std::vector<RECT> CombineRects(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode);
std::vector<RECT> RectsFromSpans(const std::vector<Span>& spans);
int RegionKind(const std::vector<RECT>& rects);

// ---- Shapes ------------------------------------------------------------------------

// Spans of filled shapes in device coordinates (left..right-1).
// Rows outside rowFrom..rowTo-1 are not made, so a shape far larger than
// the surface costs no more than the surface.
void EllipseSpans(int l, int t, int r, int b, std::vector<Span>& out, int rowFrom = INT32_MIN, int rowTo = INT32_MAX);
void RoundRectSpans(int l, int t, int r, int b, int cw, int ch, std::vector<Span>& out);
void PolygonSpans(const POINT* pts, int n, int fillMode, std::vector<Span>& out);

// ---- Fonts --------------------------------------------------------------------------
void ResetFonts();

}  // namespace win::gdi
