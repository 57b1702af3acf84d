// Device contexts: memory and window DCs, their attributes and
// coordinates, window surfaces, and colours as a DC draws them.
#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <strings.h>
#include <map>
#include <utility>

#include "platform/win/backend.h"
#include "platform/win/drawing/gdi_internal.h"
#include "platform/win/windows/window.h"

namespace win {
namespace gdi {

// Keeps one pixel surface per window, plus one for the screen under handle 0, and hands out DCs
// that draw on these or, for memory DCs, on a selected bitmap. Drawing code looks up its DC, asks
// Target for the surface and turns a COLORREF into that surface's raw pixel value with
// ColorRefToValue. Window surfaces are made and resized on demand, so a surface pointer may go
// stale at the next lookup. A DC's live state and each saved copy hold their pen, brush, font,
// palette and bitmap, and those holds must be released before the DC is erased.
int DisplayDepth();

namespace {

// Surfaces of windows by HWND; 0 is the screen.
std::map<HWND, std::unique_ptr<Surface>> gWindowSurfaces;
// DCs on the screen now: the first one takes a fresh picture of the windows.
int gScreenDCs = 0;

// device8 marks 8-bit surfaces whose pixels are system palette slots; other indexed surfaces look
// their colours up in their own table.
bool MakeDeviceSurface(Surface& s, int w, int h) {
    if (!InitSurface(s, w, h, DisplayDepth())) return false;
    s.device8 = s.bpp == 8;
    return true;
}

void FillWhite(Surface& s) {
    // White as a raw pixel value: the last slot of the 8-bit device palette, all fifteen colour
    // bits at 16 bpp, or three full bytes above that.
    uint32_t white = s.device8 ? 255 : (s.bpp == 16 ? 0x7FFF : 0xFFFFFF);
    std::vector<uint32_t> row(static_cast<size_t>(s.width), white);
    for (int y = 0; y < s.height; ++y) s.PutRow(y, 0, s.width, row.data());
}

// Returns the cached surface while size and depth still match, else replaces it. There is no
// resize notice: a changed client area is picked up here, at the next use.
Surface* WindowSurface(HWND hwnd) {
    int w, h;
    if (hwnd == 0) {
        GetDisplaySize(&w, &h);
    } else {
        RECT rc;
        if (!IsWindow(hwnd) || !GetClientRect(hwnd, &rc)) return nullptr;
        w = rc.right - rc.left;
        h = rc.bottom - rc.top;
    }
    // A window without client area still gets a DC; it draws on one pixel.
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    auto& slot = gWindowSurfaces[hwnd];
    if (slot && slot->width == w && slot->height == h && slot->bpp == DisplayDepth()) return slot.get();
    auto fresh = std::make_unique<Surface>();
    if (!MakeDeviceSurface(*fresh, w, h)) return nullptr;
    FillWhite(*fresh);
    // Raw values are copied unconverted, so this needs equal depths; after a depth change the
    // surface starts out white. Growing 100x80 to 120x60 copies 100 columns of 60 rows and leaves
    // the 20 new columns white.
    if (slot && slot->bpp == fresh->bpp) {
        // Keep what the window showed where the old and new sizes overlap.
        int cw = std::min(w, slot->width), ch = std::min(h, slot->height);
        std::vector<uint32_t> row(static_cast<size_t>(cw));
        for (int y = 0; y < ch; ++y) {
            slot->GetRow(y, 0, cw, row.data());
            fresh->PutRow(y, 0, cw, row.data());
        }
    }
    // Frees the old surface, so pointers returned by earlier calls for this window are dead from
    // here on.
    slot = std::move(fresh);
    return slot.get();
}

// Takes one hold on each object the state names. Each copy of a state needs its own call, matched
// by one ReleaseState.
void HoldState(const DCState& st) {
    for (uint32_t id : {st.pen, st.brush, st.font, st.palette, st.bitmap}) Hold(id);
}

void ReleaseState(const DCState& st) {
    for (uint32_t id : {st.pen, st.brush, st.font, st.palette, st.bitmap}) Release(id);
}

// The screen shows the visible top-level windows, the lowest first.
void ComposeScreen(Surface& screen) {
    // GetTopWindow and GW_HWNDNEXT walk from the top down; the list is then painted in reverse, so
    // higher windows overwrite lower ones. The screen isn't cleared first: areas under no window
    // keep their pixels.
    std::vector<HWND> order;
    for (HWND w = GetTopWindow(0); w; w = GetWindow(w, GW_HWNDNEXT)) order.push_back(w);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        auto found = gWindowSurfaces.find(*it);
        if (!*it || found == gWindowSurfaces.end() || !IsWindowVisible(*it)) continue;
        const Surface& s = *found->second;
        // Rows are copied as raw values, which mean the same only at equal depth.
        if (s.bpp != screen.bpp) continue;
        POINT o{0, 0};
        ClientToScreen(*it, &o);
        // Clips the window to the screen. A 100 pixel wide window at x = -30 gives x0 = 0 and x1 =
        // 70, read from its column 30 onwards.
        int x0 = std::max(0, int(o.x)), x1 = std::min(screen.width, int(o.x) + s.width);
        if (x1 <= x0) continue;
        std::vector<uint32_t> row(size_t(x1 - x0));
        for (int y = std::max(0, int(o.y)); y < std::min(screen.height, int(o.y) + s.height); ++y) {
            s.GetRow(y - o.y, x0 - o.x, x1 - x0, row.data());
            screen.PutRow(y, x0, x1 - x0, row.data());
        }
    }
}

HDC NewDC(bool memory, HWND hwnd) {
    // Only the first screen DC composes the picture; a later one must not, or it would paint over
    // what the first has drawn. GetDC has already called WindowSurface(0), so the entry for 0
    // exists here.
    if (!memory && hwnd == 0 && gScreenDCs++ == 0) {
        ComposeScreen(*gWindowSurfaces[0]);
        backend::Current().screenHeld(true);
    }
    auto dc = std::make_unique<DC>();
    dc->memory = memory;
    dc->hwnd = hwnd;
    ResetDCState(dc->st);
    // Must come before HoldState, so that the stock bitmap is held like the other objects.
    if (memory) dc->st.bitmap = StockBitmap();
    HoldState(dc->st);
    return AddObject(std::move(dc));
}

}  // namespace

// Overwrites the handles without releasing them. A state that holds objects must go through
// ReleaseState first.
void ResetDCState(DCState& st) {
    st = DCState();
    st.pen = GetStockObject(BLACK_PEN);
    st.brush = GetStockObject(WHITE_BRUSH);
    st.font = GetStockObject(SYSTEM_FONT);
    st.palette = GetStockObject(DEFAULT_PALETTE);
}

void ResetWindowSurfaces() {
    gWindowSurfaces.clear();
    // DCs still open survive this: their next Target call builds a new white surface. The count
    // restarts at 0, which ReleaseDC allows for.
    if (gScreenDCs > 0) backend::Current().screenHeld(false);
    gScreenDCs = 0;
}

// Looks the surface up afresh on each call. For a window DC this may reallocate it, so don't keep
// the pointer across calls that can resize the window.
Surface* Target(DC& dc) {
    if (dc.memory) {
        Bitmap* bm = FindBitmap(dc.st.bitmap);
        if (!bm) {
            // A bitmap deleted while selected is still held; find it raw.
            Object* o = FindObject(dc.st.bitmap);
            if (!o || o->kind != Kind::Bitmap) return nullptr;
            bm = static_cast<Bitmap*>(o);
        }
        return &bm->surface;
    }
    return WindowSurface(dc.hwnd);
}

Palette& DCPalette(DC& dc) {
    Object* o = FindObject(dc.st.palette);
    if (o && o->kind == Kind::Palette) return *static_cast<Palette*>(o);
    return *FindPalette(GetStockObject(DEFAULT_PALETTE));
}

namespace {

// On a tie the lower index wins. An empty palette gives 0, which EntryColor turns into black.
UINT NearestEntry(const Palette& pal, COLORREF c) {
    UINT best = 0;
    int bestDist = 1 << 30;
    for (size_t i = 0; i < pal.entries.size(); ++i) {
        const PALETTEENTRY& e = pal.entries[i];
        int d = ColorDistance(c, RGB(e.peRed, e.peGreen, e.peBlue));
        if (d < bestDist) {
            bestDist = d;
            best = UINT(i);
            if (d == 0) break;
        }
    }
    return best;
}

COLORREF EntryColor(const Palette& pal, UINT i) {
    // An index past the end falls back to entry 0, so the empty check below must still come before
    // the access.
    if (i >= pal.entries.size()) i = 0;
    if (pal.entries.empty()) return 0;
    const PALETTEENTRY& e = pal.entries[i];
    return RGB(e.peRed, e.peGreen, e.peBlue);
}

uint32_t NearestStaticIndex(COLORREF c) {
    int best = 0, bestDist = 1 << 30;
    for (int i = 0; i < 20; ++i) {
        int d = ColorDistance(c, StaticColor(i));
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    // The twenty static colours sit at both ends of the 256 slots: 0 to 9 stay as they are, while
    // 10 becomes 246 and 19 becomes 255.
    return best < 10 ? uint32_t(best) : uint32_t(236 + best);
}

uint32_t NearestInTable(const Surface& s, COLORREF c) {
    if (s.table.empty()) return 0;
    uint32_t best = 0;
    int bestDist = 1 << 30;
    for (size_t i = 0; i < s.table.size(); ++i) {
        int d = ColorDistance(c, s.table[i]);
        if (d < bestDist) {
            bestDist = d;
            best = uint32_t(i);
            if (d == 0) break;
        }
    }
    return best;
}

}  // namespace

// The top byte selects the kind of colour: 1 is a palette index, 2 asks for the nearest palette
// entry, anything else is plain RGB. So 0x01000005 yields the colour of entry 5. Kind 2 snaps to
// the palette only on an 8-bit display.
COLORREF ResolveColorRef(DC& dc, COLORREF c) {
    Palette& pal = DCPalette(dc);
    switch (c >> 24) {
    case 1: return EntryColor(pal, c & 0xFFFF);
    case 2:
        if (DisplayDepth() == 8) return EntryColor(pal, NearestEntry(pal, c & 0xFFFFFF));
        return c & 0xFFFFFF;
    default: return c & 0xFFFFFF;
    }
}

// Direct surfaces pack the resolved colour, device8 surfaces go through the system palette, and
// other indexed surfaces search their own table.
uint32_t ColorRefToValue(DC& dc, const Surface& s, COLORREF c) {
    if (s.bpp >= 16) return ColorToDirectValue(s.bpp, ResolveColorRef(dc, c));
    if (s.device8) {
        Palette& pal = DCPalette(dc);
        switch (c >> 24) {
        case 1: {
            UINT i = c & 0xFFFF;
            return PaletteEntryToSystem(pal, i < pal.entries.size() ? i : 0);
        }
        case 2: return PaletteEntryToSystem(pal, NearestEntry(pal, c & 0xFFFFFF));
        // Plain RGB on an 8-bit device reaches only the static colours, even if the selected
        // palette has a closer one.
        default: return NearestStaticIndex(c & 0xFFFFFF);
        }
    }
    return NearestInTable(s, ResolveColorRef(dc, c));
}

// Pairs each candidate colour with the pixel value that shows it: palette entries with their
// system slots on an 8-bit device, otherwise table colours with their indices.
void BuildMatcher(DC& dc, const Surface& s, Matcher& m) {
    if (s.device8) {
        Palette& pal = DCPalette(dc);
        for (UINT i = 0; i < pal.entries.size(); ++i) m.Add(EntryColor(pal, i), PaletteEntryToSystem(pal, i));
        return;
    }
    for (size_t i = 0; i < s.table.size(); ++i) m.Add(s.table[i], uint32_t(i));
}

}  // namespace gdi

using namespace gdi;

HDC GetDC(HWND hwnd) {
    // Stock objects must exist before NewDC, which fills the state with their handles.
    InitStockObjects();
    if (!WindowSurface(hwnd)) return 0;
    return NewDC(false, hwnd);
}

// Window coordinates start at the frame's corner. Only the client area has
// a surface: what is drawn on the frame, caption or menu bar is clipped.
HDC GetWindowDC(HWND hwnd) {
    // With the frame at (100,100) and the client area at (104,123), the viewport origin becomes
    // (-4,-23), so window point (4,23) lands on surface pixel (0,0).
    HDC dc = GetDC(hwnd);
    RECT outer;
    POINT client{0, 0};
    if (dc && hwnd && GetWindowRect(hwnd, &outer) && ClientToScreen(hwnd, &client))
        SetViewportOrgEx(dc, outer.left - client.x, outer.top - client.y, nullptr);
    return dc;
}

HDC CreateDC(const char* driver, const char*, const char*, const void*) {
    // Only the display driver is accepted, in any letter case. The result is an ordinary screen
    // DC, which DeleteDC passes on to ReleaseDC.
    if (!driver || strcasecmp(driver, "DISPLAY") != 0) return 0;
    return GetDC(0);
}

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags) {
    HDC hdc = GetDC(hwnd);
    // The region counts only with one of these two flags, and exclusion wins if both are set.
    // Other flags have no effect.
    if (hdc && clip && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN)))
        ExtSelectClipRgn(hdc, clip, (flags & DCX_EXCLUDERGN) ? RGN_DIFF : RGN_AND);
    return hdc;
}

// The DC's own window decides, not the hwnd argument. Memory DCs are refused and need DeleteDC.
int ReleaseDC(HWND hwnd, HDC hdc) {
    DC* dc = FindDC(hdc);
    if (!dc || dc->memory) return 0;
    // The count can already be 0 if ResetWindowSurfaces ran while this DC was open; the test keeps
    // it from going negative.
    if (dc->hwnd == 0 && gScreenDCs > 0 && --gScreenDCs == 0) backend::Current().screenHeld(false);
    ReleaseState(dc->st);
    for (const DCState& s : dc->saved) ReleaseState(s);
    EraseObject(hdc);
    return 1;
}

// 0 stands for the screen as well as for a memory or unknown DC.
HWND WindowFromDC(HDC hdc) {
    DC* dc = FindDC(hdc);
    return dc && !dc->memory ? dc->hwnd : 0;
}

void ReleaseWindowSurface(HWND hwnd) { gWindowSurfaces.erase(hwnd); }

namespace testing {
size_t WindowSurfaceCount() { return gWindowSurfaces.size(); }
}  // namespace testing

// Copies the pixels out as 0xRRGGBB. It neither creates nor resizes a surface, so the size
// reported is the one last drawn on, which may lag behind the client area.
bool CopyWindowPixels(HWND hwnd, std::vector<uint32_t>* rgb, int* width, int* height) {
    auto it = gWindowSurfaces.find(hwnd);
    if (it == gWindowSurfaces.end() || !rgb) return false;
    const Surface& s = *it->second;
    rgb->resize(size_t(s.width) * size_t(s.height));
    // COLORREF has red in its low byte, so red and blue trade places: 0x0000FF becomes 0xFF0000.
    auto packed = [&](uint32_t v) {
        const COLORREF c = ValueToColor(s, v);
        return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
    };
    // The desktop shows this on every frame: at 24 and 32 bits the raw
    // values are the colours already, and each of an indexed surface's few
    // values is looked up once.
    std::vector<uint32_t> lookup;
    if (s.Indexed())
        for (uint32_t v = 0; v < (1u << s.bpp); ++v) lookup.push_back(packed(v));
    for (int y = 0; y < s.height; ++y) {
        uint32_t* row = rgb->data() + size_t(y) * s.width;
        if (s.bpp == 32 && std::endian::native == std::endian::little) {
            std::memcpy(row, s.Row(y), size_t(s.width) * 4);
            // Clears the fourth byte, which carries no colour.
            for (int x = 0; x < s.width; ++x) row[x] &= 0xFFFFFF;
            continue;
        }
        if (s.bpp == 8) {
            const uint8_t* from = s.Row(y);
            for (int x = 0; x < s.width; ++x) row[x] = lookup[from[x]];
            continue;
        }
        s.GetRow(y, 0, s.width, row);
        // The table length is a power of two, so the mask keeps the index in range: at 4 bits
        // there are 16 entries and the mask is 15.
        if (!lookup.empty())
            for (int x = 0; x < s.width; ++x) row[x] = lookup[row[x] & (lookup.size() - 1)];
        else if (s.bpp == 16)
            for (int x = 0; x < s.width; ++x) row[x] = packed(row[x]);
    }
    if (width) *width = s.width;
    if (height) *height = s.height;
    return true;
}

// The given DC is only checked for existence, and 0 is accepted. The new DC starts on the stock
// bitmap.
HDC CreateCompatibleDC(HDC hdc) {
    InitStockObjects();
    if (hdc && !FindDC(hdc)) return 0;
    return NewDC(true, 0);
}

BOOL DeleteDC(HDC hdc) {
    DC* dc = FindDC(hdc);
    if (!dc) return FALSE;
    if (!dc->memory) return ReleaseDC(dc->hwnd, hdc);
    // A page's owner lets go of it first; its raster goes with it.
    const HBITMAP page = dc->page;
    // The callback is cleared before it runs, so a nested DeleteDC can't call it twice. It may
    // delete the DC itself, hence the second lookup.
    if (auto deleted = std::exchange(dc->pageDeleted, nullptr)) deleted(hdc);
    dc = FindDC(hdc);
    if (!dc) return FALSE;
    // FindBitmap misses a bitmap deleted while selected, so the raw lookup below repeats the step.
    // Both must run before ReleaseState, which may drop the last hold on the bitmap.
    if (Bitmap* bm = FindBitmap(dc->st.bitmap))
        if (bm->selectedIn == hdc) bm->selectedIn = 0;
    if (Object* o = FindObject(dc->st.bitmap))
        if (o->kind == Kind::Bitmap && static_cast<Bitmap*>(o)->selectedIn == hdc)
            static_cast<Bitmap*>(o)->selectedIn = 0;
    ReleaseState(dc->st);
    for (const DCState& s : dc->saved) ReleaseState(s);
    EraseObject(hdc);
    // Comes last, when the DC no longer holds the page bitmap or counts as its owner.
    if (page) DeleteObject(page);
    return TRUE;
}

int SaveDC(HDC hdc) {
    DC* dc = FindDC(hdc);
    if (!dc) return 0;
    // This hold belongs to the saved copy; the live state keeps its own. The returned level counts
    // from 1.
    HoldState(dc->st);
    dc->saved.push_back(dc->st);
    return int(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
    DC* dc = FindDC(hdc);
    if (!dc) return FALSE;
    int n = int(dc->saved.size());
    // Negative values count back from the newest: with three saved states, -1 means level 3 and -3
    // level 1. Zero is refused below.
    int target = saved < 0 ? n + saved + 1 : saved;
    if (target < 1 || target > n) return FALSE;
    while (int(dc->saved.size()) > target) {
        ReleaseState(dc->saved.back());
        dc->saved.pop_back();
    }
    HBITMAP before = dc->st.bitmap;
    // Drops only the live state's holds. Those of the saved entry pass to the live state with the
    // copy, so the pop needs neither Hold nor Release.
    ReleaseState(dc->st);
    dc->st = dc->saved.back();
    dc->saved.pop_back();
    // selectedIn must follow the switch of bitmaps. The old one may have gone with the release
    // above, so it is looked up again; stock bitmaps are never marked, since many DCs can share
    // them.
    if (before != dc->st.bitmap) {
        if (Bitmap* bm = FindBitmap(before))
            if (bm->selectedIn == hdc) bm->selectedIn = 0;
        if (Bitmap* bm = FindBitmap(dc->st.bitmap))
            if (!bm->stock) bm->selectedIn = hdc;
    }
    return TRUE;
}

namespace {

// Runs change on the DC's state and returns its result, or fail for an unknown DC. T comes from
// fail alone, so that argument needs the attribute's exact type.
template <class T, class F>
T SetAttr(HDC hdc, T fail, F&& change) {
    DC* dc = FindDC(hdc);
    if (!dc) return fail;
    return change(dc->st);
}

}  // namespace

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    // Stored as given, palette kind in the top byte included; exchange hands back the previous
    // value.
    return SetAttr(hdc, CLR_INVALID, [&](DCState& s) { return std::exchange(s.textColor, color); });
}
COLORREF GetTextColor(HDC hdc) {
    return SetAttr(hdc, CLR_INVALID, [](DCState& s) { return s.textColor; });
}
COLORREF SetBkColor(HDC hdc, COLORREF color) {
    return SetAttr(hdc, CLR_INVALID, [&](DCState& s) { return std::exchange(s.bkColor, color); });
}
COLORREF GetBkColor(HDC hdc) {
    return SetAttr(hdc, CLR_INVALID, [](DCState& s) { return s.bkColor; });
}
int SetBkMode(HDC hdc, int mode) {
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    return SetAttr(hdc, 0, [&](DCState& s) { return std::exchange(s.bkMode, mode); });
}
int GetBkMode(HDC hdc) {
    return SetAttr(hdc, 0, [](DCState& s) { return s.bkMode; });
}
int SetROP2(HDC hdc, int mode) {
    if (mode < R2_BLACK || mode > R2_WHITE) return 0;
    return SetAttr(hdc, 0, [&](DCState& s) { return std::exchange(s.rop2, mode); });
}
int GetROP2(HDC hdc) {
    return SetAttr(hdc, 0, [](DCState& s) { return s.rop2; });
}
int SetStretchBltMode(HDC hdc, int mode) {
    if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
    return SetAttr(hdc, 0, [&](DCState& s) { return std::exchange(s.stretchMode, mode); });
}
int GetStretchBltMode(HDC hdc) {
    return SetAttr(hdc, 0, [](DCState& s) { return s.stretchMode; });
}
int SetPolyFillMode(HDC hdc, int mode) {
    if (mode != ALTERNATE && mode != WINDING) return 0;
    return SetAttr(hdc, 0, [&](DCState& s) { return std::exchange(s.polyFillMode, mode); });
}
int GetPolyFillMode(HDC hdc) {
    return SetAttr(hdc, 0, [](DCState& s) { return s.polyFillMode; });
}
UINT SetTextAlign(HDC hdc, UINT align) {
    // Failure is all ones because 0 is a valid alignment (left and top). The flags themselves
    // aren't checked.
    return SetAttr(hdc, UINT(0xFFFFFFFF), [&](DCState& s) { return std::exchange(s.textAlign, align); });
}
UINT GetTextAlign(HDC hdc) {
    return SetAttr(hdc, UINT(0xFFFFFFFF), [](DCState& s) { return s.textAlign; });
}
int SetMapMode(HDC hdc, int mode) {
    // Only these two modes are accepted; DPtoLP treats whatever isn't twips as pixels.
    if (mode != MM_TEXT && mode != MM_TWIPS) return 0;
    return SetAttr(hdc, 0, [&](DCState& s) { return std::exchange(s.mapMode, mode); });
}
int GetMapMode(HDC hdc) {
    return SetAttr(hdc, 0, [](DCState& s) { return s.mapMode; });
}

namespace {

BOOL SetPoint(HDC hdc, POINT DCState::*field, int x, int y, POINT* old, bool relative) {
    DC* dc = FindDC(hdc);
    if (!dc) return FALSE;
    POINT& p = dc->st.*field;
    // Saved before the change, so a relative move also reports the point it started from.
    if (old) *old = p;
    if (relative) {
        p.x += x;
        p.y += y;
    } else {
        p.x = x;
        p.y = y;
    }
    return TRUE;
}

BOOL GetPoint(HDC hdc, POINT DCState::*field, POINT* out) {
    DC* dc = FindDC(hdc);
    if (!dc || !out) return FALSE;
    *out = dc->st.*field;
    return TRUE;
}

}  // namespace

BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* old) {
    return SetPoint(hdc, &DCState::viewportOrg, x, y, old, false);
}
BOOL GetViewportOrgEx(HDC hdc, POINT* out) { return GetPoint(hdc, &DCState::viewportOrg, out); }
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* old) {
    return SetPoint(hdc, &DCState::viewportOrg, dx, dy, old, true);
}
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* old) { return SetPoint(hdc, &DCState::windowOrg, x, y, old, false); }
BOOL GetWindowOrgEx(HDC hdc, POINT* out) { return GetPoint(hdc, &DCState::windowOrg, out); }
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* old) { return SetPoint(hdc, &DCState::brushOrg, x, y, old, false); }
BOOL GetCurrentPositionEx(HDC hdc, POINT* out) { return GetPoint(hdc, &DCState::position, out); }

BOOL LPtoDP(HDC hdc, POINT* points, int count) {
    DC* dc = FindDC(hdc);
    // A null array is accepted when count is zero or less; the call then succeeds and does
    // nothing.
    if (!dc || (count > 0 && !points)) return FALSE;
    for (int i = 0; i < count; ++i) {
        points[i].x = DevX(*dc, points[i].x);
        points[i].y = DevY(*dc, points[i].y);
    }
    return TRUE;
}

BOOL DPtoLP(HDC hdc, POINT* points, int count) {
    DC* dc = FindDC(hdc);
    if (!dc || (count > 0 && !points)) return FALSE;
    bool twips = dc->st.mapMode == MM_TWIPS;
    // Far points in twips pass the int range: they stop at its ends.
    auto fit = [](int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); };
    for (int i = 0; i < count; ++i) {
        // Widened to 64 bits before subtracting, so extreme points can't overflow ahead of the
        // clamp.
        int64_t dx = int64_t(points[i].x) - dc->st.viewportOrg.x, dy = int64_t(points[i].y) - dc->st.viewportOrg.y;
        points[i].x = fit((twips ? dx * kTwipsPerPixel : dx) + dc->st.windowOrg.x);
        // In twips y grows upwards, hence the sign change: two pixels below the viewport origin is
        // -2 * kTwipsPerPixel from the window origin.
        points[i].y = fit((twips ? -dy * kTwipsPerPixel : dy) + dc->st.windowOrg.y);
    }
    return TRUE;
}

COLORREF GetNearestColor(HDC hdc, COLORREF color) {
    DC* dc = FindDC(hdc);
    if (!dc) return CLR_INVALID;
    Surface* s = Target(*dc);
    if (!s) return CLR_INVALID;
    // Converts to a pixel value and back, so the answer is what the current target would show. For
    // a memory DC that depends on the selected bitmap.
    return ValueToColor(*s, ColorRefToValue(*dc, *s, color));
}

}  // namespace win
