// The object table (one id space for DCs and drawing objects), stock
// objects, pens and brushes, selection and deletion.
#include <cstring>

#include "platform/win/drawing/gdi_internal.h"

namespace win {
namespace gdi {

namespace {

// Owns every DC and drawing object; the handles callers hold are the keys, so a failed lookup
// means a handle that is stale or was not issued. Erasing an entry destroys the object and ends
// any pointer got from FindObject. Because the map holds unique_ptrs, adding other objects does
// not move an existing one.
std::unordered_map<uint32_t, std::unique_ptr<Object>> gObjects;
// Ids start high so that they are not mistaken for the small numbers of
// other id spaces in a debugger; they are never reused.
uint32_t gNextId = 0x00010000;
// Filled by InitStockObjects and indexed by the stock constants. Seventeen of the eighteen slots
// are assigned; the one left over stays 0, which GetStockObject passes on as failure.
HGDIOBJ gStock[18] = {};
HBITMAP gStockBitmap = 0;

// The stock flag is what makes DeleteObject answer TRUE without deleting, and what keeps the pen
// out of CountObjects.
HGDIOBJ MakeStockPen(int style, COLORREF color) {
    auto p = std::make_unique<Pen>();
    p->style = style;
    p->color = color;
    p->stock = true;
    return AddObject(std::move(p));
}

HGDIOBJ MakeStockBrush(UINT style, COLORREF color) {
    auto b = std::make_unique<Brush>();
    b->style = style;
    b->color = color;
    b->stock = true;
    return AddObject(std::move(b));
}

HGDIOBJ MakeStockFont(const char* face, int height, BYTE pitch, int weight) {
    auto f = std::make_unique<Font>();
    f->lf.lfHeight = height;
    f->lf.lfWeight = weight;
    f->lf.lfPitchAndFamily = pitch;
    // The last byte of the field is not written, so it must already be zero to end a name that
    // fills the rest.
    std::strncpy(f->lf.lfFaceName, face, LF_FACESIZE - 1);
    f->stock = true;
    return AddObject(std::move(f));
}

}  // namespace

// Takes ownership and answers the new handle. Ids count up from 0x00010000, which leaves 0 free to
// mean failure in the functions that create objects.
uint32_t AddObject(std::unique_ptr<Object> object) {
    uint32_t id = gNextId++;
    gObjects[id] = std::move(object);
    return id;
}

// Also finds an object whose deletion is pending, since DCs may still draw with it. Callers that
// must refuse such an object test deletePending themselves.
Object* FindObject(uint32_t id) {
    auto it = gObjects.find(id);
    return it == gObjects.end() ? nullptr : it->second.get();
}

void EraseObject(uint32_t id) { gObjects.erase(id); }

void Hold(uint32_t id) {
    if (Object* o = FindObject(id)) ++o->selections;
}

// Undoes one Hold and finishes a postponed deletion. A pen selected into two DCs and then deleted
// has a count of 2: the first Release leaves 1, the second reaches 0 and erases it. Pointers to
// the object may be dead after this call.
void Release(uint32_t id) {
    Object* o = FindObject(id);
    if (!o) return;
    if (o->selections > 0) --o->selections;
    if (o->selections == 0 && o->deletePending) EraseObject(id);
}

void ClearObjects() {
    gObjects.clear();
    // The old handles went with the table, and a zero WHITE_BRUSH slot is what lets
    // InitStockObjects build the set again. The id counter runs on, so handles from before the
    // clearing stay unknown.
    std::memset(gStock, 0, sizeof gStock);
    gStockBitmap = 0;
}

// Counts what callers still have to delete, DCs included. An object deleted while selected is
// already left out.
size_t CountObjects() {
    size_t n = 0;
    for (auto& [id, o] : gObjects)
        if (!o->stock && !o->deletePending) ++n;
    return n;
}

void InitStockObjects() {
    // The first slot filled doubles as the sign that the whole set exists, so repeated calls cost
    // one test.
    if (gStock[WHITE_BRUSH]) return;
    gStock[WHITE_BRUSH] = MakeStockBrush(BS_SOLID, RGB(255, 255, 255));
    gStock[LTGRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(192, 192, 192));
    gStock[GRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(128, 128, 128));
    gStock[DKGRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(64, 64, 64));
    gStock[BLACK_BRUSH] = MakeStockBrush(BS_SOLID, 0);
    gStock[NULL_BRUSH] = MakeStockBrush(BS_NULL, 0);
    gStock[WHITE_PEN] = MakeStockPen(PS_SOLID, RGB(255, 255, 255));
    gStock[BLACK_PEN] = MakeStockPen(PS_SOLID, 0);
    gStock[NULL_PEN] = MakeStockPen(PS_NULL, 0);
    gStock[OEM_FIXED_FONT] = MakeStockFont("Courier", -13, FIXED_PITCH | FF_MODERN, FW_NORMAL);
    gStock[ANSI_FIXED_FONT] = MakeStockFont("Courier", -13, FIXED_PITCH | FF_MODERN, FW_NORMAL);
    gStock[ANSI_VAR_FONT] = MakeStockFont("MS Sans Serif", -11, VARIABLE_PITCH | FF_SWISS, FW_NORMAL);
    gStock[SYSTEM_FONT] = MakeStockFont("System", 16, VARIABLE_PITCH | FF_SWISS, FW_BOLD);
    gStock[DEVICE_DEFAULT_FONT] = MakeStockFont("System", 16, VARIABLE_PITCH | FF_SWISS, FW_BOLD);
    gStock[SYSTEM_FIXED_FONT] = MakeStockFont("Courier", 16, FIXED_PITCH | FF_MODERN, FW_NORMAL);
    gStock[DEFAULT_GUI_FONT] = MakeStockFont("MS Sans Serif", -11, VARIABLE_PITCH | FF_SWISS, FW_NORMAL);
    {
        auto pal = std::make_unique<Palette>();
        // Entry i must be static colour i, because the palette code maps the stock palette by
        // position: entry 10, for instance, goes to system entry 246.
        for (int i = 0; i < 20; ++i) {
            COLORREF c = StaticColor(i);
            PALETTEENTRY e;
            e.peRed = GetRValue(c);
            e.peGreen = GetGValue(c);
            e.peBlue = GetBValue(c);
            pal->entries.push_back(e);
        }
        pal->stock = true;
        gStock[DEFAULT_PALETTE] = AddObject(std::move(pal));
    }
    {
        auto bm = std::make_unique<Bitmap>();
        InitSurface(bm->surface, 1, 1, 1);
        // Marks the pixels as text and background colour when they are converted for another
        // surface, instead of the black and white of the table.
        bm->surface.mono = true;
        bm->surface.table = {0, RGB(255, 255, 255)};
        bm->stock = true;
        gStockBitmap = AddObject(std::move(bm));
    }
}

HBITMAP StockBitmap() {
    InitStockObjects();
    return gStockBitmap;
}

}  // namespace gdi

using namespace gdi;

HGDIOBJ GetStockObject(int index) {
    InitStockObjects();
    if (index < 0 || index >= int(sizeof gStock / sizeof gStock[0])) return 0;
    return gStock[index];
}

HPEN CreatePen(int style, int width, COLORREF color) {
    if (style < PS_SOLID || style > PS_INSIDEFRAME) return 0;
    auto p = std::make_unique<Pen>();
    p->style = style;
    // Zero and negative widths become one pixel, so a pen of width 0 still draws a line.
    p->width = width < 1 ? 1 : width;
    p->color = color;
    return AddObject(std::move(p));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
    if (!pen) return 0;
    // Only the x member of the width is read.
    return CreatePen(int(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

// Sets no style, and so depends on a new Brush starting out solid.
HBRUSH CreateSolidBrush(COLORREF color) {
    auto b = std::make_unique<Brush>();
    b->color = color;
    return AddObject(std::move(b));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return 0;
    auto b = std::make_unique<Brush>();
    b->style = BS_HATCHED;
    b->hatch = hatch;
    b->color = color;
    return AddObject(std::move(b));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    Bitmap* bm = FindBitmap(bitmap);
    if (!bm) return 0;
    auto b = std::make_unique<Brush>();
    b->style = BS_PATTERN;
    // Kept only to be reported by GetObject. The brush draws from its own copy of the pixels, so
    // the bitmap may change or be deleted afterwards.
    b->patternFrom = bitmap;
    Surface& p = b->pattern;
    const Surface& s = bm->surface;
    if (!InitSurface(p, s.width, s.height, s.bpp)) return 0;
    p.device8 = s.device8;
    // Pixel values mean nothing without these settings; mono, for one, makes BrushInk draw the
    // pattern in the DC's text and background colours.
    p.mono = s.mono;
    p.table = s.table;
    for (int y = 0; y < s.height; ++y) std::memcpy(p.Row(y), s.Row(y), s.stride);
    return AddObject(std::move(b));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    if (!brush) return 0;
    switch (brush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(brush->lbColor);
    case BS_NULL: {
        auto b = std::make_unique<Brush>();
        b->style = BS_NULL;
        return AddObject(std::move(b));
    }
    case BS_HATCHED: return CreateHatchBrush(int(brush->lbHatch), brush->lbColor);
    // For this style lbHatch carries a bitmap handle, where for BS_HATCHED it is the hatch number.
    case BS_PATTERN: return CreatePatternBrush(HBITMAP(brush->lbHatch));
    default: return 0;
    }
}

namespace {

// Swaps the DC's object of the new one's kind; answers the old one.
HGDIOBJ Swap(HGDIOBJ& slot, HGDIOBJ object) {
    HGDIOBJ old = slot;
    // The new object is held before the old one is released. Selecting an object again while it is
    // the current one then goes from 1 to 2 and back to 1, without touching 0. The handle answered
    // may already be dead if its deletion was pending.
    Hold(object);
    slot = object;
    Release(old);
    return old;
}

}  // namespace

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    DC* dc = FindDC(hdc);
    Object* o = FindObject(object);
    // An object pending deletion can serve the DCs that hold it but cannot be selected anew.
    if (!dc || !o || o->deletePending) return 0;
    switch (o->kind) {
    case Kind::Pen: return Swap(dc->st.pen, object);
    case Kind::Brush: return Swap(dc->st.brush, object);
    case Kind::Font: return Swap(dc->st.font, object);
    case Kind::Bitmap: {
        // Only memory DCs hold bitmaps, and a bitmap one DC at a time.
        auto* bm = static_cast<Bitmap*>(o);
        if (!dc->memory) return 0;
        if (bm->selectedIn && bm->selectedIn != hdc && !bm->stock) return 0;
        // The old bitmap is freed before the new one is marked. If both are the same bitmap, the
        // other order would leave it marked as selected nowhere.
        if (Bitmap* old = FindBitmap(dc->st.bitmap))
            if (!old->stock) old->selectedIn = 0;
        // The stock bitmap is not marked, so any number of memory DCs can hold it at once.
        if (!bm->stock) bm->selectedIn = hdc;
        return Swap(dc->st.bitmap, object);
    }
    case Kind::Region: {
        // The answer here is the result code of SelectClipRgn, not a previous object, and must not
        // be selected back.
        int r = SelectClipRgn(hdc, object);
        return HGDIOBJ(r);
    }
    default: return 0;
    }
}

BOOL DeleteObject(HGDIOBJ object) {
    Object* o = FindObject(object);
    if (!o || o->kind == Kind::DC || o->deletePending) return FALSE;
    if (o->stock) return TRUE;
    // Done even when the palette is still selected and only marked below, so that its next
    // foreground realisation is worked out in full.
    if (o->kind == Kind::Palette) ForgetPalette(object);
    // A selected object stays usable by its DCs and goes when the last one
    // lets it go.
    if (o->selections > 0) {
        o->deletePending = true;
        return TRUE;
    }
    EraseObject(object);
    return TRUE;
}

DWORD GetObjectType(HGDIOBJ object) {
    Object* o = FindObject(object);
    if (!o || o->deletePending) return 0;
    switch (o->kind) {
    case Kind::DC: return static_cast<DC*>(o)->memory ? OBJ_MEMDC : OBJ_DC;
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Pen: return OBJ_PEN;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Font: return OBJ_FONT;
    case Kind::Palette: return OBJ_PAL;
    case Kind::Region: return OBJ_REGION;
    }
    return 0;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    DC* dc = FindDC(hdc);
    if (!dc) return 0;
    switch (type) {
    case OBJ_PEN: return dc->st.pen;
    case OBJ_BRUSH: return dc->st.brush;
    case OBJ_FONT: return dc->st.font;
    // A DC with no palette of its own has 0 here, which stands for the default palette.
    case OBJ_PAL: return dc->st.palette ? dc->st.palette : GetStockObject(DEFAULT_PALETTE);
    case OBJ_BITMAP: return dc->st.bitmap;
    default: return 0;
    }
}

// Answers the bytes written, or the size needed when out is null; 0 means a bad handle, a kind
// without a description or a buffer too small.
int GetObject(HGDIOBJ object, int size, void* out) {
    Object* o = FindObject(object);
    if (!o || o->deletePending) return 0;
    switch (o->kind) {
    case Kind::Bitmap: {
        const Surface& s = static_cast<Bitmap*>(o)->surface;
        BITMAP bm;
        bm.bmWidth = s.width;
        bm.bmHeight = s.height;
        bm.bmBitsPixel = WORD(s.bpp);
        bm.bmPlanes = 1;
        if (s.dibSection) {
            bm.bmWidthBytes = LONG(s.stride);
            bm.bmBits = s.bits;
        } else {
            // Rows are reported as rounded up to 16 bits: 10 pixels of 1 bit give (10 + 15) / 16 =
            // 1 word, so 2 bytes.
            bm.bmWidthBytes = LONG(((size_t(s.width) * s.bpp + 15) / 16) * 2);
        }
        if (!out) return s.dibSection ? int(sizeof(DIBSECTION)) : int(sizeof(BITMAP));
        // A smaller buffer is no failure for a DIB section: it gets the plain BITMAP below if that
        // fits.
        if (s.dibSection && size >= int(sizeof(DIBSECTION))) {
            DIBSECTION ds;
            ds.dsBm = bm;
            ds.dsBmih.biWidth = s.width;
            // A negative height tells the caller that the rows run top-down.
            ds.dsBmih.biHeight = s.bottomUp ? s.height : -s.height;
            ds.dsBmih.biBitCount = WORD(s.bpp);
            ds.dsBmih.biSizeImage = DWORD(s.stride * size_t(s.height));
            ds.dsBmih.biClrUsed = DWORD(s.table.size());
            *static_cast<DIBSECTION*>(out) = ds;
            return int(sizeof(DIBSECTION));
        }
        if (size < int(sizeof(BITMAP))) return 0;
        *static_cast<BITMAP*>(out) = bm;
        return int(sizeof(BITMAP));
    }
    case Kind::Pen: {
        auto* p = static_cast<Pen*>(o);
        if (!out) return int(sizeof(LOGPEN));
        if (size < int(sizeof(LOGPEN))) return 0;
        LOGPEN lp;
        lp.lopnStyle = UINT(p->style);
        lp.lopnWidth.x = p->width;
        lp.lopnColor = p->color;
        *static_cast<LOGPEN*>(out) = lp;
        return int(sizeof(LOGPEN));
    }
    case Kind::Brush: {
        auto* b = static_cast<Brush*>(o);
        if (!out) return int(sizeof(LOGBRUSH));
        if (size < int(sizeof(LOGBRUSH))) return 0;
        LOGBRUSH lb;
        lb.lbStyle = b->style;
        lb.lbColor = b->color;
        lb.lbHatch = b->style == BS_PATTERN ? b->patternFrom : uintptr_t(b->hatch);
        *static_cast<LOGBRUSH*>(out) = lb;
        return int(sizeof(LOGBRUSH));
    }
    case Kind::Font: {
        if (!out) return int(sizeof(LOGFONT));
        if (size < int(sizeof(LOGFONT))) return 0;
        *static_cast<LOGFONT*>(out) = static_cast<Font*>(o)->lf;
        return int(sizeof(LOGFONT));
    }
    case Kind::Palette: {
        // The palette's entry count, as a WORD.
        if (!out) return int(sizeof(WORD));
        if (size < int(sizeof(WORD))) return 0;
        *static_cast<WORD*>(out) = WORD(static_cast<Palette*>(o)->entries.size());
        return int(sizeof(WORD));
    }
    default: return 0;
    }
}

namespace testing {

size_t LiveObjectCount() { return CountObjects(); }

// Stock objects come back at their next use. At 32 bits RealizePalette does nothing, so a palette
// test has to set a depth of 8 first.
void ResetGdi() {
    ResetWindowSurfaces();
    ClearObjects();
    ResetFonts();
    SetDisplayDepth(32);
    SetDisplaySize(1024, 768);
    SetPaletteChangedHandler(nullptr);
}

}  // namespace testing
}  // namespace win
