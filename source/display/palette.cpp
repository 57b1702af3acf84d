// Palettes and colour.
#include "display/palette.h"
#include "display/display_state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "display/colour_window.h"
#include "host/player_globals.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/memory_dc.h"
#include "platform/win/system/memory.h"
#include "platform/win/system/resources.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

using namespace win;

// Builds the player's palettes and turns colour indices into colours. A palette starts as a byte
// record: MakeDefaultPalette fills it from a resource and the system colours, and
// PaletteFromRecord makes the GDI object from it. InitPalette runs that path, seeds the fade
// tables and then loads the fill patterns, which are matched to MainPalette and so come after it.
// Index lookups go through CardPalette when it is set, else through MainPalette. Fades use three
// plain tables: SetFadeColors shifts a new target in, and FadeStep mixes the old and new ones.
HPALETTE MainPalette = 0;
HPALETTE CardPalette = 0;
COLORREF CustomColor = 0;
HBITMAP FillPatterns[16] = {};
uint8_t PaletteColorMap[256];
uint8_t FlipColorMap[256];

namespace {

// Two bytes of version, two of count, then four for each of 256 entries: 1028 bytes.
constexpr size_t kRecordBytes = 4 + 256 * 4;

// A fade runs from gFadePrevious to gFadeCurrent; gFadeResult keeps the mix of the last FadeStep.
PALETTEENTRY gFadeCurrent[256];
PALETTEENTRY gFadePrevious[256];
PALETTEENTRY gFadeResult[256];

bool PaletteDisplay() { return GetDisplayDepth() == 8; }

// Entries of the palette that colour indices go through.
HPALETTE ColourPalette() { return CardPalette ? CardPalette : MainPalette; }

COLORREF PalRGB(const PALETTEENTRY& e) {
    // The 2 in the high byte marks the colour as palette-relative. Red 255, green 128, blue 0
    // gives 0x020080FF.
    return 0x02000000u | (COLORREF(e.peBlue) << 16) | (COLORREF(e.peGreen) << 8) | e.peRed;
}

void WriteRecord(uint8_t* p, const PALETTEENTRY* entries) {
    PutLE16(p, 0x300);
    PutLE16(p + 2, 256);
    for (int i = 0; i < 256; ++i) {
        uint8_t* e = p + 4 + 4 * i;
        e[0] = entries[i].peRed;
        e[1] = entries[i].peGreen;
        e[2] = entries[i].peBlue;
        e[3] = entries[i].peFlags;
    }
}

// Both tables get the same colours, so a FadeStep before the first SetFadeColors gives the
// palette's own colours whatever n is. Entries that the palette lacks stay black.
void SetFadeTablesFrom(HPALETTE palette) {
    PALETTEENTRY entries[256] = {};
    GetPaletteEntries(palette, 0, 256, entries);
    std::copy(entries, entries + 256, gFadeCurrent);
    std::copy(entries, entries + 256, gFadePrevious);
}

void ShowError(UINT captionId, UINT textId) {
    char caption[64] = {}, text[256] = {};
    LoadString(0, captionId, caption, sizeof caption);
    LoadString(0, textId, text, sizeof text);
    MessageBox(gPlayerWindow, text, caption, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

HPALETTE PaletteFromRecord(HGLOBAL record) {
    // The four bytes of version and count must be there before they are read.
    if (!record || GlobalSize(record) < 4) return 0;
    auto* p = static_cast<const uint8_t*>(GlobalLock(record));
    LOGPALETTE lp;
    lp.palVersion = GetLE16(p);
    lp.palNumEntries = GetLE16(p + 2);
    HPALETTE pal = 0;
    // The count comes from the record, so it is held against both the 256 entries filled here and
    // the block's real size: 256 entries need 1028 bytes. If either test fails, pal stays 0 and
    // the block is still unlocked below.
    if (lp.palNumEntries <= 256 && GlobalSize(record) >= 4 + size_t(lp.palNumEntries) * 4) {
        for (int i = 0; i < lp.palNumEntries; ++i) {
            const uint8_t* e = p + 4 + 4 * i;
            lp.palPalEntry[i] = PALETTEENTRY{e[0], e[1], e[2], e[3]};
        }
        pal = CreatePalette(&lp);
    }
    GlobalUnlock(record);
    return pal;
}

// Writes entries 236 to 255 only, so the caller's array must have 256 entries and the first 236
// stay as they were.
void SystemColorsToPalette(PALETTEENTRY* entries) {
    PALETTEENTRY sys[256] = {};
    HDC dc = GetDC(gPlayerWindow);
    if (!dc) dc = GetDC(0);
    GetSystemPaletteEntries(dc, 0, 256, sys);
    ReleaseDC(gPlayerWindow, dc);
    // 255 down to 246 take system entries 0 to 9, 245 down to 236 take
    // system entries 246 to 255.
    for (int i = 0; i < 10; ++i) {
        entries[255 - i] = sys[i];
        entries[255 - i].peFlags = 0;
        entries[245 - i] = sys[246 + i];
        entries[245 - i].peFlags = 0;
    }
}

void RoundColorTo555(uint8_t* red, uint8_t* green, uint8_t* blue) {
    // Pure white is left alone, as masking would turn 255 into 248 and make it a light grey. Other
    // colours lose the low three bits of each part: 200, 100, 50 becomes 200, 96, 48.
    if (*red == 255 && *green == 255 && *blue == 255) return;
    *red &= 0xF8;
    *green &= 0xF8;
    *blue &= 0xF8;
}

// Replaces each colour by the one a 16-bit display gives back for it, found by painting a small
// bitmap and reading a pixel. At other depths the entries stay as they are; the flags are kept in
// either case.
void MatchHiColorPalette(int count, PALETTEENTRY* entries) {
    if (GetDisplayDepth() != 16 || count <= 0 || !entries) return;
    HDC screen = GetDC(gPlayerWindow);
    {
        MemoryDC memory(screen);
        memory.Take(CreateCompatibleBitmap(screen, 5, 5));
        memory.Select(GetStockObject(NULL_PEN));
        const HDC mem = memory.get();
        for (int i = 0; i < count; ++i) {
            PALETTEENTRY& e = entries[i];
            RoundColorTo555(&e.peRed, &e.peGreen, &e.peBlue);
            HBRUSH brush = CreateSolidBrush(RGB(e.peRed, e.peGreen, e.peBlue));
            HGDIOBJ oldBrush = SelectObject(mem, brush);
            // With the null pen a rectangle comes out one pixel smaller, so 6 by 6 fills the whole
            // 5 by 5 bitmap with the brush.
            Rectangle(mem, 0, 0, 6, 6);
            // The brush has to leave the DC before it is deleted, since GDI does not delete a
            // selected object.
            SelectObject(mem, oldBrush);
            DeleteObject(brush);
            // The colour the display really shows.
            COLORREF shown = GetPixel(mem, 2, 2);
            e.peRed = GetRValue(shown);
            e.peGreen = GetGValue(shown);
            e.peBlue = GetBValue(shown);
        }
    }
    ReleaseDC(gPlayerWindow, screen);
}

HGLOBAL MakeDefaultPalette() {
    size_t size = 0;
    const uint8_t* res = FindResourceData("PAL", "DEFPAL", &size);
    // One leading byte, skipped below, and 236 colours of three bytes each: at least 709 bytes.
    if (!res || size < 1 + 236 * 3) return 0;
    HGLOBAL block = GlobalAlloc(GHND, kRecordBytes);
    if (!block) return 0;
    PALETTEENTRY entries[256] = {};
    for (int i = 0; i < 236; ++i) {
        const uint8_t* t = res + 1 + 3 * i;
        entries[i] = PALETTEENTRY{t[0], t[1], t[2], PC_RESERVED};
    }
    // The system colours go in before the match, so that all 256 entries are rounded alike on a
    // 16-bit display. They carry flags 0, while the 236 from the resource are PC_RESERVED.
    SystemColorsToPalette(entries);
    MatchHiColorPalette(256, entries);
    WriteRecord(static_cast<uint8_t*>(GlobalLock(block)), entries);
    GlobalUnlock(block);
    return block;
}

void InitPalette(HWND window) {
    HGLOBAL record = MakeDefaultPalette();
    MainPalette = record ? PaletteFromRecord(record) : 0;
    if (record) GlobalFree(record);
    if (!MainPalette) {
        ShowError(kStrError, kStrCantCreatePalette);
    } else {
        SetFadeTablesFrom(MainPalette);
        HDC dc = GetDC(window);
        HPALETTE old = SelectPalette(dc, MainPalette, FALSE);
        RealizePalette(dc);
        SelectPalette(dc, old, FALSE);
        // Unrealizing makes GDI map the palette afresh the next time it is realized, instead of
        // reusing the mapping just made.
        UnrealizeObject(MainPalette);
        old = SelectPalette(dc, MainPalette, FALSE);
        // The DC goes back with the palette it came with.
        SelectPalette(dc, old, FALSE);
        ReleaseDC(window, dc);
    }
    // LoadFillPatterns deletes any handle it finds in a slot, so the slots are emptied first. The
    // patterns are loaded even when no main palette could be made.
    for (HBITMAP& b : FillPatterns) b = 0;
    LoadFillPatterns(window);
}

HPALETTE DuplicatePalette(HPALETTE palette) {
    PALETTEENTRY entries[256];
    UINT n = GetPaletteEntries(palette, 0, 256, entries);
    if (n == 0) return 0;
    LOGPALETTE lp;
    lp.palNumEntries = WORD(n);
    for (UINT i = 0; i < n; ++i) {
        lp.palPalEntry[i] = entries[i];
        // The copy drops flags such as PC_RESERVED. A palette without entries gives no copy.
        lp.palPalEntry[i].peFlags = 0;
    }
    return CreatePalette(&lp);
}

COLORREF IndexToColorRef(int index) {
    // At 8 bits or less, index 257 is looked up like any other; a palette of 256 entries has no
    // such entry, so the result is black, 0x02000000.
    if (index == 257 && GetDisplayDepth() > 8) return CustomColor;
    return IndexToPalRGB(index);
}

COLORREF IndexToPalRGB(int index) {
    PALETTEENTRY e;
    if (index < 0 || GetPaletteEntries(ColourPalette(), UINT(index), 1, &e) != 1) return PalRGB(PALETTEENTRY{});
    return PalRGB(e);
}

// Compares only the first four entries, by colour, and wants the system's flags there to be 0.
// Displays that are not 8 bits deep count as matching.
int SystemPaletteMatches(HDC hdc, HPALETTE palette) {
    if (!PaletteDisplay()) return 1;
    // Without a palette there is nothing to match: a palette is then made.
    PALETTEENTRY mine[4];
    if (GetPaletteEntries(palette, 0, 4, mine) != 4) return 0;
    PALETTEENTRY sys[4];
    if (GetSystemPaletteEntries(hdc, 0, 4, sys) != 4) return 0;
    for (int i = 0; i < 4; ++i) {
        if (sys[i].peRed != mine[i].peRed || sys[i].peGreen != mine[i].peGreen || sys[i].peBlue != mine[i].peBlue ||
            sys[i].peFlags != 0)
            return 0;
    }
    return 1;
}

HPALETTE SystemPaletteCopy(HWND window) {
    HDC dc = GetDC(window);
    LOGPALETTE lp;
    lp.palNumEntries = 256;
    UINT n = GetSystemPaletteEntries(dc, 0, 256, lp.palPalEntry);
    ReleaseDC(window, dc);
    // A partial read is refused, as the palette would otherwise be made with entries that were
    // never filled.
    if (n != 256) return 0;
    return CreatePalette(&lp);
}

void SetFadeColors(const PALETTEENTRY* entries) {
    if (!entries) return;
    // The old target becomes the start of the next fade, so this copy must come before
    // gFadeCurrent is overwritten.
    std::copy(gFadeCurrent, gFadeCurrent + 256, gFadePrevious);
    for (int i = 0; i < 256; ++i)
        gFadeCurrent[i] = PALETTEENTRY{entries[i].peRed, entries[i].peGreen, entries[i].peBlue, 0};
}

void FadeStep(int n) {
    if (n < 0) n = 0;
    if (n > 256) n = 256;
    // Weights of 256 - n and n: 0 gives the previous colour exactly and 256 the current one. From
    // 200 to 100 at n = 64 it is (192 * 200 + 64 * 100) / 256 = 175. The clamp above keeps both
    // weights from going negative.
    auto blend = [n](int previous, int current) { return BYTE(((256 - n) * previous + n * current) / 256); };
    for (int i = 0; i < 256; ++i) {
        gFadeResult[i] = PALETTEENTRY{blend(gFadePrevious[i].peRed, gFadeCurrent[i].peRed),
                                      blend(gFadePrevious[i].peGreen, gFadeCurrent[i].peGreen),
                                      blend(gFadePrevious[i].peBlue, gFadeCurrent[i].peBlue), PC_RESERVED};
    }
    // The palette animation of the main palette changes nothing in this
    // system, so a fade is only a wait.
}

const PALETTEENTRY* FadeStepEntries() { return gFadeResult; }
const PALETTEENTRY* FadePreviousEntries() { return gFadePrevious; }
const PALETTEENTRY* FadeCurrentEntries() { return gFadeCurrent; }

void LoadFillPatterns(HWND window) {
    HDC dc = GetDC(window);
    HPALETTE old = MainPalette ? SelectPalette(dc, MainPalette, FALSE) : 0;
    if (MainPalette && PaletteDisplay()) RealizePalette(dc);
    for (int slot = 0; slot < 16; ++slot) {
        if (FillPatterns[slot]) DeleteObject(FillPatterns[slot]);
        // The slot is cleared at once, so each way out of this pass leaves it 0 rather than
        // holding a deleted handle.
        FillPatterns[slot] = 0;
        char name[16];
        std::snprintf(name, sizeof name, "FILLPAT%d", slot + 1);
        size_t size = 0;
        const uint8_t* res = FindResourceData("DIB", name, &size);
        if (!res || size <= 14) continue;
        // Past the file header: a packed DIB, its colours matched to the
        // main palette as the bitmap is made.
        BITMAPINFO info;
        size_t head = ReadBitmapInfo(res + 14, size - 14, DIB_RGB_COLORS, &info);
        if (!head) continue;
        int h = info.bmiHeader.biHeight < 0 ? -info.bmiHeader.biHeight : info.bmiHeader.biHeight;
        // The rows the header promises must fit in what is left of the resource, or CreateDIBitmap
        // would read past its end.
        if (DIBRowBytes(info.bmiHeader.biBitCount, info.bmiHeader.biWidth) * size_t(h) > size - 14 - head) continue;
        FillPatterns[slot] = CreateDIBitmap(dc, &info.bmiHeader, CBM_INIT, res + 14 + head, &info, DIB_RGB_COLORS);
    }
    if (old) SelectPalette(dc, old, FALSE);
    ReleaseDC(window, dc);
}

void ReloadPatterns() {
    LoadFillPatterns(gPlayerWindow);
    // The colour window is repainted because the bitmaps it may have drawn from have just been
    // replaced.
    if (HWND colours = GetColorWindow()) InvalidateRect(colours, nullptr, FALSE);
}

void FreePalettes() {
    if (MainPalette) DeleteObject(MainPalette);
    // Has to be tested while MainPalette still holds its handle. A card palette that is a
    // different object is neither deleted nor cleared.
    if (CardPalette == MainPalette) CardPalette = 0;
    MainPalette = 0;
    for (HBITMAP& b : FillPatterns) {
        if (b) DeleteObject(b);
        b = 0;
    }
}

void InitColorMaps(uint8_t*, uint8_t*) {}

// Squeezes the palette's colours to the 236 least like the system's static ones. Returns 1 with
// those in entries 0 to 235, in their old order, and the last 20 left over from before; returns 0
// on a device without a palette, with the colours in entries unsqueezed.
int DropStaticLookalikes(HDC hdc, HPALETTE palette, PALETTEENTRY* entries) {
    if (!entries) return 0;
    std::fill(entries, entries + 256, PALETTEENTRY{});
    GetPaletteEntries(palette, 0, 256, entries);
    if (!(GetDeviceCaps(hdc, RASTERCAPS) & RC_PALETTE)) return 0;
    PALETTEENTRY sys[256] = {};
    GetSystemPaletteEntries(hdc, 0, 256, sys);
    PALETTEENTRY statics[20];
    for (int i = 0; i < 10; ++i) {
        statics[i] = sys[i];
        statics[10 + i] = sys[246 + i];
    }
    int dist[256];
    for (int i = 0; i < 256; ++i) {
        // Larger than any real distance, which is at most 3 * 255 * 255 = 195075.
        int best = 1 << 30;
        for (const PALETTEENTRY& s : statics) {
            int dr = entries[i].peRed - s.peRed, dg = entries[i].peGreen - s.peGreen, db = entries[i].peBlue - s.peBlue;
            best = std::min(best, dr * dr + dg * dg + db * db);
        }
        dist[i] = best;
    }
    // The twenty entries nearest the static colours go; ties take the first.
    bool marked[256] = {};
    for (int k = 0; k < 20; ++k) {
        int pick = -1;
        for (int i = 0; i < 256; ++i)
            if (!marked[i] && (pick < 0 || dist[i] < dist[pick])) pick = i;
        marked[pick] = true;
    }
    int out = 0;
    for (int i = 0; i < 256; ++i)
        if (!marked[i]) entries[out++] = entries[i];
    return 1;
}

void* AllocBitmapBits(HBITMAP bitmap, HGLOBAL* handle, uint32_t* size) {
    BITMAP bm;
    if (!handle || !size || GetObject(bitmap, sizeof bm, &bm) < int(sizeof bm)) return nullptr;
    // Rows are rounded up to whole 16-bit words: 5 pixels of 8 bits are 40 bits, so 3 words or 6
    // bytes. The product is made in 64 bits so that the test below sees a size too big for *size.
    uint64_t bytes = uint64_t((uint64_t(bm.bmWidth) * bm.bmBitsPixel + 15) / 16) * 2 * uint64_t(bm.bmHeight);
    if (bytes > 0xFFFFFFFFu) return nullptr;
    *size = uint32_t(bytes);
    *handle = GlobalAlloc(GMEM_MOVEABLE, size_t(bytes));
    if (!*handle) return nullptr;
    // The block comes back locked, and the caller has to unlock and free it through *handle.
    return GlobalLock(*handle);
}

// The default colours come back with the palette code's screen rematch.
void ResetToDefaultPalette(HWND, int) {}

// Forgets the handles without deleting them; FreePalettes is what deletes the main palette and the
// patterns.
void ResetPaletteState() {
    MainPalette = CardPalette = 0;
    CustomColor = 0;
    std::memset(FillPatterns, 0, sizeof FillPatterns);
    std::memset(PaletteColorMap, 0, sizeof PaletteColorMap);
    std::memset(FlipColorMap, 0, sizeof FlipColorMap);
    for (PALETTEENTRY* fade : {gFadeCurrent, gFadePrevious, gFadeResult}) std::fill(fade, fade + 256, PALETTEENTRY{});
}
