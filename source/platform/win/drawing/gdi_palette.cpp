// Logical palettes and the modelled system palette of an 8-bit display.
#include <cstring>
#include <vector>

#include "platform/win/drawing/gdi_internal.h"

namespace win {
namespace gdi {

int DisplayDepth();

namespace {

// The state of a system entry. Free ones may be handed out, fixed ones hold the static colours,
// and used ones can be shared by palettes wanting the same colour. Reserved ones are kept for
// animation, so Realize does not match other colours to them.
enum Use : uint8_t { kFree, kFixed, kUsed, kReserved };

// The twenty static colours: system entries 0-9, then 246-255.
constexpr COLORREF kStatic[20] = {RGB(0, 0, 0),       RGB(128, 0, 0),     RGB(0, 128, 0),     RGB(128, 128, 0),
                                  RGB(0, 0, 128),     RGB(128, 0, 128),   RGB(0, 128, 128),   RGB(192, 192, 192),
                                  RGB(192, 220, 192), RGB(166, 202, 240), RGB(255, 251, 240), RGB(160, 160, 164),
                                  RGB(128, 128, 128), RGB(255, 0, 0),     RGB(0, 255, 0),     RGB(255, 255, 0),
                                  RGB(0, 0, 255),     RGB(255, 0, 255),   RGB(0, 255, 255),   RGB(255, 255, 255)};

PALETTEENTRY gSystem[256];
// Runs parallel to gSystem. An entry set free keeps its old colour there until it is given out
// again.
uint8_t gUse[256];
// The palette last realised in the foreground. It is a bare id that holds no selection, so
// ForgetPalette has to clear it on deletion.
HPALETTE gForeground = 0;
// Generation: bumped when the system palette starts afresh (realisations of
// an older generation are void). Version: bumped at every change of an entry.
uint32_t gGeneration = 1;
uint32_t gVersion = 1;
// Counts realisations that changed something, not the entries changed.
int gChanges = 0;
PaletteChangedHandler gHandler = nullptr;
bool gReady = false;

PALETTEENTRY Entry(COLORREF c, BYTE flags = 0) {
    PALETTEENTRY e;
    e.peRed = GetRValue(c);
    e.peGreen = GetGValue(c);
    e.peBlue = GetBValue(c);
    e.peFlags = flags;
    return e;
}

COLORREF ColorOf(const PALETTEENTRY& e) { return RGB(e.peRed, e.peGreen, e.peBlue); }

void EnsureReady() {
    if (!gReady) ResetSystemPalette();
}

// Static colours 0 to 9 sit at the same index and 10 to 19 at the top: 10 goes to 246 and 19 to
// 255.
int StaticSlot(int i) { return i < 10 ? i : 236 + i; }

// Nearest system entry that other palettes may map to.
uint8_t NearestShared(COLORREF c) {
    // Entry 0 is fixed, so there is at least one candidate. Of equally near entries the lowest
    // wins.
    int best = 0, bestDist = 1 << 30;
    for (int j = 0; j < 256; ++j) {
        if (gUse[j] != kFixed && gUse[j] != kUsed) continue;
        int d = ColorDistance(c, ColorOf(gSystem[j]));
        if (d < bestDist) {
            bestDist = d;
            best = j;
            if (d == 0) break;
        }
    }
    return uint8_t(best);
}

// The nearest system entries of a palette's colours. A card's palette is
// made afresh at every show with the colours of the last one, beside the
// main palette, so the last few answers are kept with everything each was
// worked out from: the colours, the system entries and which are free.
struct NearestMemo {
    std::vector<COLORREF> colors;
    COLORREF system[256] = {};
    bool free[256] = {};
    std::vector<uint8_t> nearest;
};

bool MemoHolds(const NearestMemo& memo, const std::vector<PALETTEENTRY>& entries) {
    // A memo not yet filled has no colours, so it can match only an empty palette, for which its
    // empty answer is right.
    if (memo.colors.size() != entries.size() || memo.nearest.size() != entries.size()) return false;
    for (size_t i = 0; i < entries.size(); ++i)
        if (memo.colors[i] != ColorOf(entries[i])) return false;
    for (int j = 0; j < 256; ++j) {
        if (memo.free[j] != (gUse[j] == kFree)) return false;
        // The colour of a free entry is not compared, because free entries take no part in the
        // search.
        if (!memo.free[j] && memo.system[j] != ColorOf(gSystem[j])) return false;
    }
    return true;
}

void NearestSystemEntries(const std::vector<PALETTEENTRY>& entries, std::vector<uint8_t>* out) {
    static NearestMemo memos[4];
    static size_t next = 0;
    for (const NearestMemo& memo : memos) {
        if (MemoHolds(memo, entries)) {
            *out = memo.nearest;
            return;
        }
    }
    NearestMemo& memo = memos[next];
    // The four memos are refilled in turn, whether or not they were hit since.
    next = (next + 1) % 4;
    memo.colors.resize(entries.size());
    memo.nearest.resize(entries.size());
    for (int j = 0; j < 256; ++j) {
        memo.free[j] = gUse[j] == kFree;
        memo.system[j] = ColorOf(gSystem[j]);
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        COLORREF c = ColorOf(entries[i]);
        memo.colors[i] = c;
        int best = 0, bestDist = 1 << 30;
        for (int j = 0; j < 256; ++j) {
            // Reserved entries do count here, unlike in NearestShared.
            if (memo.free[j]) continue;
            int d = ColorDistance(c, memo.system[j]);
            if (d < bestDist) {
                bestDist = d;
                best = j;
            }
        }
        memo.nearest[i] = uint8_t(best);
    }
    *out = memo.nearest;
}

// Gives each colour of the palette a system entry and records it in pal.map. Answers how many
// system entries changed colour, which can be 0 although the mapping was made anew.
UINT Realize(HDC hdc, DC& dc, HPALETTE id, Palette& pal) {
    size_t n = pal.entries.size();
    bool background = dc.st.forceBackground;
    // Realised again in the foreground unchanged: its mapping stands.
    if (!background && !pal.stock && gForeground == id && pal.realizedIn == gGeneration && pal.map.size() == n)
        return 0;
    pal.map.assign(n, 0);
    if (pal.stock) {
        // The stock palette already lies in the static entries, so it neither changes the system
        // palette nor becomes the foreground one.
        for (size_t i = 0; i < n && i < 20; ++i) pal.map[i] = uint8_t(StaticSlot(int(i)));
        pal.realizedIn = gGeneration;
        return 0;
    }
    if (!background) {
        // The foreground palette takes every entry but the static ones.
        for (int j = 10; j < 246; ++j) gUse[j] = kFree;
        gForeground = id;
    }
    UINT changed = 0;
    int nextFree = 10;
    // On a fresh system palette, the entries (255, 0, 0) and (10, 20, 30) without flags go two
    // ways: the first is found among the static colours at 249, the second takes entry 10 and
    // makes changed 1.
    for (size_t i = 0; i < n; ++i) {
        const PALETTEENTRY& e = pal.entries[i];
        COLORREF c = ColorOf(e);
        if (e.peFlags & PC_EXPLICIT) {
            // An explicit entry names a system index in its red byte instead of a colour.
            pal.map[i] = uint8_t(e.peRed);
            continue;
        }
        // Entries for animation need a slot of their own, and PC_NOCOLLAPSE asks for one even if
        // the colour is already there.
        if (!(e.peFlags & (PC_RESERVED | PC_NOCOLLAPSE))) {
            int found = -1;
            for (int j = 0; j < 256 && found < 0; ++j)
                if ((gUse[j] == kFixed || gUse[j] == kUsed) && ColorOf(gSystem[j]) == c) found = j;
            if (found >= 0) {
                pal.map[i] = uint8_t(found);
                continue;
            }
        }
        while (nextFree < 246 && gUse[nextFree] != kFree) ++nextFree;
        // The index only moves forward, which is enough because nothing is set free during the
        // loop. Entries from 246 up are static and are not given out.
        if (nextFree < 246) {
            int j = nextFree++;
            // Must be compared before the next line overwrites the old colour.
            if (ColorOf(gSystem[j]) != c) ++changed;
            gSystem[j] = Entry(c);
            gUse[j] = (e.peFlags & PC_RESERVED) ? kReserved : kUsed;
            pal.map[i] = uint8_t(j);
            continue;
        }
        pal.map[i] = NearestShared(c);
    }
    pal.realizedIn = gGeneration;
    if (changed) {
        // Makes the nearest entries cached in other palettes stale.
        ++gVersion;
        ++gChanges;
        // Called last, when the map and the generation are complete, so a handler that realises
        // palettes itself meets finished state. A memory DC has no window to name and passes 0.
        if (gHandler) gHandler(dc.memory ? 0 : dc.hwnd);
    }
    (void)hdc;
    return changed;
}

}  // namespace

// Indexes out of range are clamped to the first or last colour.
COLORREF StaticColor(int i) { return kStatic[i < 0 ? 0 : (i > 19 ? 19 : i)]; }

void ResetSystemPalette() {
    for (int j = 0; j < 256; ++j) {
        gSystem[j] = Entry(0);
        gUse[j] = kFree;
    }
    for (int i = 0; i < 20; ++i) {
        gSystem[StaticSlot(i)] = Entry(kStatic[i]);
        gUse[StaticSlot(i)] = kFixed;
    }
    gForeground = 0;
    // Every mapping made before this is void, since its palette carries an older generation.
    ++gGeneration;
    ++gVersion;
    gChanges = 0;
    gReady = true;
}

const PALETTEENTRY* SystemPalette() {
    EnsureReady();
    return gSystem;
}

// Prefers the realised mapping, then the fixed places of the stock palette, then the nearest
// existing entries. The last way lets an unrealised palette be drawn with without changing the
// system palette.
uint8_t PaletteEntryToSystem(Palette& pal, UINT index) {
    EnsureReady();
    if (index >= pal.entries.size()) return 0;
    if (pal.realizedIn == gGeneration && index < pal.map.size()) return pal.map[index];
    if (pal.stock && index < 20) return uint8_t(StaticSlot(int(index)));
    // The version starts at 1 and only rises, so the 0 stored by SetPaletteEntries and
    // ResizePalette forces a new search.
    if (pal.nearestVersion != gVersion || pal.nearest.size() != pal.entries.size()) {
        NearestSystemEntries(pal.entries, &pal.nearest);
        pal.nearestVersion = gVersion;
    }
    return pal.nearest[index];
}

void ForgetPalette(HPALETTE palette) {
    if (gForeground == palette) gForeground = 0;
}

}  // namespace gdi

using namespace gdi;

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    // Accepts 1 to 256 entries, so that system indexes and map values fit in a byte.
    if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0 || palette->palNumEntries > 256)
        return 0;
    auto pal = std::make_unique<Palette>();
    pal->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return AddObject(std::move(pal));
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL forceBackground) {
    DC* dc = FindDC(hdc);
    if (!dc || !FindPalette(palette)) return 0;
    HPALETTE old = dc->st.palette;
    // Held before the old one is released, so selecting the current palette again cannot drop its
    // count to 0.
    Hold(palette);
    dc->st.palette = palette;
    // Only noted here; it takes effect when RealizePalette runs.
    dc->st.forceBackground = forceBackground != 0;
    Release(old);
    return old;
}

UINT RealizePalette(HDC hdc) {
    DC* dc = FindDC(hdc);
    if (!dc) return 0xFFFFFFFF;
    EnsureReady();
    // On any other depth colours need no system entries, and 0 reports that none changed.
    if (DisplayDepth() != 8) return 0;
    Palette& pal = DCPalette(*dc);
    return Realize(hdc, *dc, dc->st.palette, pal);
}

// Surfaces hold their colours, not system palette indices, so nothing on
// them changes with the palette.
BOOL UpdateColors(HDC hdc) { return FindDC(hdc) ? TRUE : FALSE; }

BOOL UnrealizeObject(HGDIOBJ object) {
    if (Palette* pal = FindPalette(object)) {
        // Generations start at 1, so 0 matches none and the next realisation maps the palette
        // afresh.
        pal->realizedIn = 0;
        if (gForeground == object) gForeground = 0;
        return TRUE;
    }
    // A brush needs no work here and merely gets a success answer.
    return FindBrush(object) ? TRUE : FALSE;
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out) {
    Palette* pal = FindPalette(palette);
    if (!pal) return 0;
    UINT n = UINT(pal->entries.size());
    if (!out) return n;
    if (start >= n) return 0;
    // Written as a subtraction so that a huge count cannot overflow. With 16 entries, start 10 and
    // count 20, 6 are copied.
    if (count > n - start) count = n - start;
    for (UINT i = 0; i < count; ++i) out[i] = pal->entries[start + i];
    return count;
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
    Palette* pal = FindPalette(palette);
    if (!pal || pal->stock || !entries) return 0;
    UINT n = UINT(pal->entries.size());
    if (start >= n) return 0;
    if (count > n - start) count = n - start;
    for (UINT i = 0; i < count; ++i) pal->entries[start + i] = entries[i];
    // The new colours reach the system palette at the next realisation.
    pal->realizedIn = 0;
    pal->nearestVersion = 0;
    return count;
}

BOOL ResizePalette(HPALETTE palette, UINT count) {
    Palette* pal = FindPalette(palette);
    if (!pal || pal->stock || count == 0 || count > 256) return FALSE;
    pal->entries.resize(count);
    pal->realizedIn = 0;
    pal->nearestVersion = 0;
    return TRUE;
}

// Changes colours in place, both in the palette and, if it is realised on an 8-bit display, in the
// system palette. It runs no realisation and does not call the palette handler.
BOOL AnimatePalette(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
    Palette* pal = FindPalette(palette);
    if (!pal || !entries) return FALSE;
    UINT n = UINT(pal->entries.size());
    if (start >= n) return FALSE;
    if (count > n - start) count = n - start;
    bool live = DisplayDepth() == 8 && pal->realizedIn == gGeneration;
    for (UINT i = 0; i < count; ++i) {
        PALETTEENTRY& e = pal->entries[start + i];
        // Only entries made to be animated change.
        if (!(e.peFlags & PC_RESERVED)) continue;
        e.peRed = entries[i].peRed;
        e.peGreen = entries[i].peGreen;
        e.peBlue = entries[i].peBlue;
        if (live && start + i < pal->map.size()) {
            uint8_t j = pal->map[start + i];
            // A slot that another realisation has since given to a shared colour is left alone.
            if (gUse[j] == kReserved) {
                gSystem[j] = Entry(ColorOf(e));
                // Nearest matches made with the old colour have to be searched again.
                ++gVersion;
            }
        }
    }
    return TRUE;
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
    Palette* pal = FindPalette(palette);
    if (!pal || pal->entries.empty()) return CLR_INVALID;
    UINT best = 0;
    int bestDist = 1 << 30;
    for (size_t i = 0; i < pal->entries.size(); ++i) {
        // The mask drops the high byte, which in a COLORREF can hold flags and not colour.
        int d = ColorDistance(color & 0xFFFFFF, ColorOf(pal->entries[i]));
        if (d < bestDist) {
            bestDist = d;
            best = UINT(i);
            if (d == 0) break;
        }
    }
    return best;
}

// Answers the modelled entries on every display (the static colours and
// black on displays deeper than 8 bits), so that code that copies the
// static colours works everywhere.
UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, PALETTEENTRY* out) {
    if (!FindDC(hdc)) return 0;
    EnsureReady();
    if (!out) return 256;
    if (start >= 256) return 0;
    if (count > 256 - start) count = 256 - start;
    for (UINT i = 0; i < count; ++i) {
        out[i] = gSystem[start + i];
        out[i].peFlags = 0;
    }
    return count;
}

UINT GetSystemPaletteUse(HDC hdc) { return FindDC(hdc) ? SYSPAL_STATIC : SYSPAL_ERROR; }

// Replaces the previous handler; null turns the calls off.
void SetPaletteChangedHandler(PaletteChangedHandler handler) { gHandler = handler; }

namespace testing {
// Starts again from 0 whenever the system palette is reset.
int SystemPaletteChanges() { return gChanges; }
}  // namespace testing

}  // namespace win
