/*
 * Reveals a new picture through a one-bit mask, and runs a full-screen change of picture with the
 * same machinery. An effect clips the transition rectangle, builds three memory DCs, then at each
 * step rewrites the mask and calls MaskedReveal, which merges the picture into a work copy, blits
 * that to the target and waits out the step. Rain, Dissolve and the patterns fall back to
 * TransitionFastest when setup fails. The full-screen pair first points TransitionState at a
 * screen-sized surface, so its drawing must lie between BeginFullScreen and EndFullScreen.
 */
#include "display/transition_masked.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "display/dib.h"
#include "display/dib_gdi.h"
#include "display/palette.h"
#include "display/printing.h"
#include "display/screen_bitmap.h"
#include "host/background_window.h"
#include "host/player_globals.h"
#include "host/player_startup.h"
#include "host/ticks.h"
#include "host/window_helpers.h"
#include "media/sound_player.h"
#include "platform/win/system/clock.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/memory_dc.h"
#include "platform/win/windows/window.h"

// RainPhase relies on this being a permutation of 0 to 31; a missing value would leave its cells
// unrevealed after the eighth phase.
const uint8_t RainOrder[32] = {19, 3, 29, 24, 14, 20, 13, 23, 8, 15, 6, 25, 5,  16, 4,  12,
                               27, 0, 28, 26, 17, 21, 18, 30, 9, 31, 1, 7,  22, 11, 10, 2};

namespace {

// One bit per row, moved one column on with each row and each step. For right, step 1 gives 0x80,
// 0x40, 0x20 down the rows and step 2 starts at 0x40; otherwise step 1 runs 0x01, 0x02, 0x04. Over
// steps 1 to 8 a row passes through its eight columns once.
constexpr uint8_t kRazor(int right, int row, int step) {
    const int shift = (row + step - 1) % 8;
    return right ? uint8_t(0x80 >> shift) : uint8_t(0x01 << shift);
}

#define SW_RAZOR_STEP(right, s) \
    { \
        kRazor(right, 0, s), kRazor(right, 1, s), kRazor(right, 2, s), kRazor(right, 3, s), kRazor(right, 4, s), \
            kRazor(right, 5, s), kRazor(right, 6, s), kRazor(right, 7, s) \
    }
#define SW_RAZOR(right) \
    { \
        SW_RAZOR_STEP(right, 1), SW_RAZOR_STEP(right, 2), SW_RAZOR_STEP(right, 3), SW_RAZOR_STEP(right, 4), \
            SW_RAZOR_STEP(right, 5), SW_RAZOR_STEP(right, 6), SW_RAZOR_STEP(right, 7), SW_RAZOR_STEP(right, 8) \
    }

}  // namespace

// The razor sets light new columns at each step, while the last two sets end in a full tile of
// 0xFF. Both ways complete the picture, because the work copy keeps what earlier steps revealed; a
// set whose steps together miss a bit would leave old pixels standing.
const uint8_t TransitionPatterns[4][8][8] = {
    SW_RAZOR(0),
    SW_RAZOR(1),
    {{0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},
     {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
     {0xC1, 0xE2, 0x64, 0x38, 0x18, 0x2C, 0x46, 0x83},
     {0xC3, 0xE7, 0x6E, 0x38, 0x38, 0x6C, 0xC6, 0x83},
     {0xC3, 0xE7, 0xFE, 0x78, 0x3C, 0x7E, 0xCF, 0x83},
     {0xC7, 0xEF, 0xFF, 0x7C, 0x7C, 0xFE, 0xEF, 0xC3},
     {0xE7, 0xFF, 0xFF, 0x7E, 0x7E, 0xFF, 0xFF, 0xE7},
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {{0x00, 0x00, 0x10, 0x38, 0x38, 0x10, 0x00, 0x00},
     {0x00, 0x10, 0x18, 0x3C, 0x7C, 0x38, 0x10, 0x00},
     {0x00, 0x10, 0x38, 0x7C, 0xFC, 0x7C, 0x38, 0x10},
     {0x10, 0x38, 0x7C, 0x7E, 0xFF, 0x7C, 0x38, 0x10},
     {0x10, 0x38, 0x7C, 0xFF, 0xFF, 0xFE, 0x7C, 0x38},
     {0x38, 0x7C, 0xFE, 0xFF, 0xFF, 0xFE, 0xFC, 0x78},
     {0x3E, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x7C},
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
};

#undef SW_RAZOR
#undef SW_RAZOR_STEP

namespace {

// The DCs of one masked effect: the work copy of the target, the mask and
// the picture to reveal.
struct MaskedDCs {
    win::HDC work = 0;
    win::HDC mask = 0;
    win::HDC source = 0;
    // Owned by this struct, unlike the bitmap selected into source, which stays the caller's.
    win::HBITMAP maskBitmap = 0;
    win::HGDIOBJ oldMask = 0;
    win::HGDIOBJ oldSource = 0;
};

// Copes with a half-built set, since each handle starts at 0 and is tested, and clears the struct
// so that a second call does nothing. GDI does not delete a bitmap that is still selected, so the
// mask bitmap leaves its DC first. The caller's picture is put out of its DC but not deleted.
void FreeMaskedDCs(MaskedDCs* d) {
    if (d->mask) {
        if (d->oldMask) win::SelectObject(d->mask, d->oldMask);
        win::DeleteDC(d->mask);
    }
    if (d->maskBitmap) win::DeleteObject(d->maskBitmap);
    if (d->source) {
        if (d->oldSource) win::SelectObject(d->source, d->oldSource);
        win::DeleteDC(d->source);
    }
    if (d->work) DisposeTransitionDC(d->work);
    *d = MaskedDCs();
}

// source may be 0: the source DC then keeps a bitmap of its own, of the
// display's size, for the caller to fill.
bool MakeMaskedDCs(win::HDC target, win::HBITMAP source, int maskWidth, int maskHeight, MaskedDCs* d) {
    *d = MaskedDCs();
    d->work = NewTransitionDC(target);
    d->mask = win::CreateCompatibleDC(target);
    d->source = win::CreateCompatibleDC(target);
    d->maskBitmap = win::CreateBitmap(maskWidth, maskHeight, 1, 1, nullptr);
    if (!d->work || !d->mask || !d->source || !d->maskBitmap) {
        FreeMaskedDCs(d);
        return false;
    }
    // Under these colours a set mask bit blits as black, a clear one as white.
    win::SetBkColor(d->work, 0);
    win::SetTextColor(d->work, 0xFFFFFF);
    d->oldMask = win::SelectObject(d->mask, d->maskBitmap);
    if (source) d->oldSource = win::SelectObject(d->source, source);
    if (MainPalette && win::GetDisplayDepth() == 8) {
        win::SelectPalette(d->source, MainPalette, win::FALSE);
        win::RealizePalette(d->source);
    }
    return true;
}

// Where the mask is set the work copy takes the new picture; elsewhere it
// keeps what it had.
void MaskedReveal(const MaskedDCs& d, const win::RECT& r, int maskX, int maskY, win::HDC out) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Two XORs with an AND between them choose per pixel. With old 0xF0 and new 0x3C the first XOR
    // gives 0xCC; white in the mask keeps it and the second XOR returns 0xF0, while black makes it
    // 0 and the second XOR leaves 0x3C.
    win::BitBlt(d.work, r.left, r.top, w, h, d.source, r.left, r.top, win::SRCINVERT);
    win::BitBlt(d.work, r.left, r.top, w, h, d.mask, r.left - maskX, r.top - maskY, win::SRCAND);
    win::BitBlt(d.work, r.left, r.top, w, h, d.source, r.left, r.top, win::SRCINVERT);
    // The target gets the finished merge in one blit, so the inverted stages in the work copy do
    // not show.
    win::BitBlt(out, r.left, r.top, w, h, d.work, r.left, r.top, win::SRCCOPY);
    TransitionStep(TransitionState.fade);
}

// The transition rect within the source bitmap.
win::RECT RectInSource(win::HBITMAP source) {
    win::RECT r = TransitionState.rect;
    win::BITMAP bm;
    if (!win::GetObject(source, sizeof bm, &bm)) return win::RECT{0, 0, 0, 0};
    // MaskedReveal uses the same coordinates for target and picture, so the rectangle is cut to
    // what the bitmap holds. A 512 by 342 rectangle at 0, 0 over a 400 by 300 bitmap becomes 400
    // by 300; no overlap gives an empty rectangle, which callers test with IsEmpty.
    r.left = std::max<win::LONG>(r.left, 0);
    r.top = std::max<win::LONG>(r.top, 0);
    r.right = std::min<win::LONG>(r.right, bm.bmWidth);
    r.bottom = std::min<win::LONG>(r.bottom, bm.bmHeight);
    if (r.right <= r.left || r.bottom <= r.top) return win::RECT{0, 0, 0, 0};
    return r;
}

bool IsEmpty(const win::RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The smallest power of two not below v: 512 stays 512, 513 gives 1024, and 0 gives 1.
uint64_t PowerOfTwoAbove(uint64_t v) {
    uint64_t p = 1;
    while (p < v) p <<= 1;
    return p;
}

// Planes of more cells have no taps.
bool DissolvePlaneFits(int width, int height) {
    // Rounds as InitDissolveMask does, so the two agree on which sizes are possible. 640 by 480
    // becomes 1024 by 512, or 2 to the 19th cells; the limit of 2 to the 26th matches the last
    // index of DissolveTaps.
    const uint64_t w = std::max<uint64_t>(PowerOfTwoAbove(uint64_t(width)), 16);
    return w * PowerOfTwoAbove(uint64_t(height)) <= (uint64_t(1) << 26);
}

// The one-bit rows of the mask, black for clear cells and white for set.
struct DissolveRows {
    win::BITMAPINFO info;
    std::vector<uint8_t> bits;
};

bool MakeDissolveRows(int width, int height, DissolveRows* rows) {
    rows->info = win::BITMAPINFO();
    win::BITMAPINFOHEADER& h = rows->info.bmiHeader;
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 1;
    h.biClrUsed = 2;
    rows->info.bmiColors[0] = win::RGBQUAD{0, 0, 0, 0};
    rows->info.bmiColors[1] = win::RGBQUAD{255, 255, 255, 0};
    try {
        rows->bits.assign(win::DIBRowBytes(1, width) * size_t(height), 0);
    } catch (const std::bad_alloc&) { return false; }
    return true;
}

// The plane as the rows of a bottom-up one-bit DIB: plane row r is the
// picture's row r from the top, and only the bytes a row has are read.
void LoadDissolvePlane(const DissolveMask& mask, uint8_t* dibBits, int width, int height) {
    const size_t dibRow = win::DIBRowBytes(1, width);
    // Plane rows are a power of two wide and DIB rows are padded to four bytes, so either can be
    // the longer. At width 10 the plane row has 2 bytes and the DIB row 4; at width 70 they have
    // 16 and 12.
    const size_t taken = std::min<size_t>(dibRow, mask.rowBytes);
    const int planeRows = mask.bounds.bottom - mask.bounds.top;
    for (int r = 0; r < height && r < planeRows; ++r)
        std::memcpy(dibBits + size_t(height - 1 - r) * dibRow, mask.bits + size_t(r) * mask.rowBytes, taken);
}

// Dissolves over r with the mask's origin at r's top left, copying each
// step to out.
void RunDissolveSteps(const MaskedDCs& d, DissolveMask* mask, DissolveRows* rows, const win::RECT& r, win::HDC out) {
    const int width = r.right - r.left, height = r.bottom - r.top;
    BeginTransitionSteps(16);
    // cellsLeft is one less than a power of two of at least 16, so this makes exactly the 16
    // rounds announced above. For 524288 cells it is 524287 / 16 + 1 = 32768; fifteen rounds take
    // that many and the last takes 32767.
    const uint32_t count = mask->cellsLeft / 16 + 1;
    while (mask->cellsLeft) {
        SoundIdle();
        StepDissolveMask(mask, count);
        LoadDissolvePlane(*mask, rows->bits.data(), width, height);
        // SetDIBits requires that the bitmap is not selected into a DC, so the mask DC takes its
        // old bitmap back during the call.
        win::HGDIOBJ held = win::SelectObject(d.mask, d.oldMask);
        win::SetDIBits(d.mask, d.maskBitmap, 0, win::UINT(height), rows->bits.data(), &rows->info, win::DIB_RGB_COLORS);
        win::SelectObject(d.mask, held);
        MaskedReveal(d, r, r.left, r.top, out);
    }
}

// Each r takes one of 32 half-byte cells and sets it over four rows, in four places across 64
// bytes. At phase 0, r 0, v is 19: the low half of bytes 9, 22, 41 and 54 in rows 341 to 338. A
// row above the wrap thus gets four consecutive entries of RainOrder, and as the caller advances
// the phase by four, eight calls reach its 32 cells. Bits are ORed in, so the mask grows as long
// as the buffer is kept between calls.
void RainPhase(uint8_t* buffer, int rowBytes, int rows, int phase) {
    // The two passes beyond the row count wrap round to the bottom. Without them rows 339 to 341,
    // which the first values of r reach only in part, would lack some cells after the last phase.
    for (int r = 0; r < kRainMinHeight + 2; ++r) {
        const int v = RainOrder[(r + phase) % 32];
        const uint8_t nibble = (v & 1) ? 0x0F : 0xF0;
        for (int j = 0; j < 4; ++j) {
            int y = kRainMinHeight - 1 - r - j;
            if (y < 0) y += kRainMinHeight;
            uint8_t* row = buffer + size_t(y) * size_t(rowBytes);
            row[v / 2] |= nibble;
            row[31 - v / 2] |= nibble;
            row[32 + v / 2] |= nibble;
            row[63 - v / 2] |= nibble;
        }
    }
    // The first 64 bytes repeat along longer rows and the first 342 rows down
    // taller masks.
    for (int y = 0; y < kRainMinHeight; ++y) {
        uint8_t* row = buffer + size_t(y) * size_t(rowBytes);
        for (int i = 0; i + 64 < rowBytes; ++i) row[i + 64] = row[i];
    }
    for (int i = 0; i + kRainMinHeight < rows; ++i)
        std::memcpy(buffer + size_t(i + kRainMinHeight) * size_t(rowBytes), buffer + size_t(i) * size_t(rowBytes),
                    size_t(rowBytes));
}

}  // namespace

void TransitionRain(win::HBITMAP source) {
    const win::RECT r = RectInSource(source);
    if (IsEmpty(r)) return TransitionFastest(source);
    // The mask shares the target's coordinates here, so it must reach r's right and bottom edges,
    // not just have r's size. The lower limits give RainPhase the 64 bytes and 342 rows it writes
    // to.
    const int width = std::max({int(r.right), int(gCardWidth), kRainMinWidth});
    const int height = std::max({int(r.bottom), int(gCardHeight), kRainMinHeight});
    MaskedDCs d;
    if (!MakeMaskedDCs(TransitionState.dc, source, width, height, &d)) return TransitionFastest(source);
    win::BITMAP bm;
    std::vector<uint8_t> buffer;
    bool made = win::GetObject(d.maskBitmap, sizeof bm, &bm) && bm.bmWidthBytes >= 64;
    if (made) {
        try {
            buffer.assign(size_t(bm.bmWidthBytes) * size_t(height), 0);
        } catch (const std::bad_alloc&) { made = false; }
    }
    if (!made) {
        FreeMaskedDCs(&d);
        return TransitionFastest(source);
    }
    BeginTransitionSteps(8);
    for (int phase = 0; phase < 32; phase += 4) {
        RainPhase(buffer.data(), int(bm.bmWidthBytes), height, phase);
        win::SetBitmapBits(d.maskBitmap, win::DWORD(buffer.size()), buffer.data());
        MaskedReveal(d, r, 0, 0, TransitionState.dc);
    }
    FreeMaskedDCs(&d);
}

void TransitionDissolve(win::HBITMAP source) {
    const win::RECT r = RectInSource(source);
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (IsEmpty(r) || !DissolvePlaneFits(width, height)) return TransitionFastest(source);
    MaskedDCs d;
    DissolveMask mask;
    DissolveRows rows;
    if (!MakeMaskedDCs(TransitionState.dc, source, width, height, &d)) return TransitionFastest(source);
    if (!InitDissolveMask(&r, &mask) || !MakeDissolveRows(width, height, &rows)) {
        DisposeDissolveMask(&mask);
        FreeMaskedDCs(&d);
        return TransitionFastest(source);
    }
    RunDissolveSteps(d, &mask, &rows, r, TransitionState.dc);
    DisposeDissolveMask(&mask);
    // The source leaves its DC first. The register never reaches cell 0,
    // the top left.
    FreeMaskedDCs(&d);
    const win::RECT top{r.left, r.top, r.right, r.top + 1};
    CopyTransitionRect(&top, source);
}

// Tiles the mask with one 8 by 8 pattern per step and reveals through it. The mask has r's size,
// so the tiling starts at r's top left wherever r lies.
void TransitionPattern(const uint8_t (*pattern)[8], win::HBITMAP source) {
    const win::RECT r = RectInSource(source);
    if (IsEmpty(r)) return TransitionFastest(source);
    MaskedDCs d;
    if (!MakeMaskedDCs(TransitionState.dc, source, r.right - r.left, r.bottom - r.top, &d))
        return TransitionFastest(source);
    BeginTransitionSteps(8);
    bool failed = false;
    for (int s = 0; s < 8; ++s) {
        // Rows of a device bitmap are whole 16-bit words.
        uint8_t bits[16] = {};
        for (int row = 0; row < 8; ++row) bits[row * 2] = pattern[s][row];
        win::HBITMAP tile = win::CreateBitmap(8, 8, 1, 1, bits);
        win::HBRUSH brush = tile ? win::CreatePatternBrush(tile) : 0;
        if (!brush) {
            if (tile) win::DeleteObject(tile);
            failed = true;
            break;
        }
        win::HGDIOBJ old = win::SelectObject(d.mask, brush);
        // A set pattern bit becomes a set mask bit: a new DC has black text on a white background,
        // and a one-bit brush paints its clear bits in the text colour and its set bits in the
        // background colour.
        win::PatBlt(d.mask, 0, 0, r.right - r.left, r.bottom - r.top, win::PATCOPY);
        win::SelectObject(d.mask, old);
        MaskedReveal(d, r, r.left, r.top, TransitionState.dc);
        win::DeleteObject(brush);
        win::DeleteObject(tile);
    }
    // The picture must be out of the source DC before TransitionFastest draws from it. That call
    // starts its own step count and paints the whole rectangle over the steps already shown.
    FreeMaskedDCs(&d);
    if (failed) TransitionFastest(source);
}

void TransitionRazorLeft(win::HBITMAP source) { TransitionPattern(TransitionPatterns[0], source); }
void TransitionRazorRight(win::HBITMAP source) { TransitionPattern(TransitionPatterns[1], source); }
void TransitionBowTies(win::HBITMAP source) { TransitionPattern(TransitionPatterns[2], source); }
void TransitionDiamondDissolve(win::HBITMAP source) { TransitionPattern(TransitionPatterns[3], source); }

// ---- Effect 28 --------------------------------------------------------------

win::HBITMAP CaptureDisplay(int asDIB) {
    win::HDC display = win::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    if (!display) return 0;
    const int w = win::GetDeviceCaps(display, win::HORZRES), h = win::GetDeviceCaps(display, win::VERTRES);
    win::HDC memory = win::CreateCompatibleDC(display);
    win::HBITMAP capture = memory ? win::CreateCompatibleBitmap(display, w, h) : 0;
    if (capture) {
        win::HPALETTE oldDisplay = 0, oldMemory = 0;
        if (MainPalette) {
            oldDisplay = win::SelectPalette(display, MainPalette, win::FALSE);
            win::RealizePalette(display);
            oldMemory = win::SelectPalette(memory, MainPalette, win::FALSE);
            win::RealizePalette(memory);
        }
        win::HGDIOBJ old = win::SelectObject(memory, capture);
        win::BitBlt(memory, 0, 0, w, h, display, 0, 0, win::SRCCOPY);
        // The DIB calls below need the capture out of the memory DC.
        win::SelectObject(memory, old);
        if (asDIB) {
            if (DIBHandle dib = BitmapToDIBHandleDC(display, capture, 8, MainPalette)) {
                uint8_t* p = HLock(dib);
                AvoidStaticColors(p);
                win::BITMAPINFO info;
                if (win::ReadBitmapInfo(p, DIBBits(p) - p, win::DIB_RGB_COLORS, &info))
                    win::SetDIBits(display, capture, 0, win::UINT(h), DIBBits(p), &info, win::DIB_RGB_COLORS);
                DisposeHandle(dib);
            }
        }
        if (oldMemory) win::SelectPalette(memory, oldMemory, win::FALSE);
        if (oldDisplay) win::SelectPalette(display, oldDisplay, win::FALSE);
    }
    if (memory) win::DeleteDC(memory);
    win::DeleteDC(display);
    return capture;
}

win::HBITMAP ComposeScreenBitmap(win::HBITMAP capture, win::HBITMAP source, const win::RECT* rect, int width,
                                 int height) {
    win::HDC screen = win::GetDC(0);
    if (!screen) return 0;
    win::HBITMAP composed = 0;
    {
        // The inner block ends both memory DCs before the screen DC they were made from is
        // released.
        win::MemoryDC to(screen), from(screen);
        composed = to && from ? win::CreateCompatibleBitmap(screen, width, height) : 0;
        if (composed) {
            to.Select(composed);
            if (capture) {
                from.Select(capture);
                win::BitBlt(to.get(), 0, 0, width, height, from.get(), 0, 0, win::SRCCOPY);
            }
            if (source) {
                from.Select(source);
                // Copied unscaled from the source's corner: a rect of 100, 50, 612, 392 takes 512
                // by 342 pixels from 0, 0 and puts them at 100, 50.
                win::BitBlt(to.get(), rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                            from.get(), 0, 0, win::SRCCOPY);
            }
        }
    }
    win::ReleaseDC(0, screen);
    return composed;
}

namespace {

// The surface of effect 28 and what it changed.
struct FullScreen {
    // May be 0: GetDC then gives the DC of the screen itself, and the calls that raise or hide
    // this window are skipped.
    win::HWND background = 0;
    win::HDC dc = 0;
    bool backgroundShown = false;
    int width = 0;
    int height = 0;
    win::HBITMAP capture = 0;
    win::HBITMAP composed = 0;
    // TransitionState.dc as it was before the effect, put back at the end.
    win::HDC windowDC = 0;
};

// The player window is shown before its picture is drawn, since drawing into a hidden window
// leaves nothing behind. Both bitmaps are deleted here, so neither may still be selected into a DC
// when this is called.
void EndFullScreen(FullScreen* fs, win::HBITMAP source) {
    win::ShowWindow(gPlayerWindow, win::SW_SHOWNORMAL);
    win::SetWindowPos(gPlayerWindow, win::HWND_TOP, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
    // The window comes back over the place where the surface showed the new
    // card, but its own pixels are still the old card's (and the repaint
    // the showing asks for is taken back once the card is shown).
    win::RECT client{0, 0, 0, 0};
    win::BITMAP bm;
    if (fs->windowDC && win::GetClientRect(gPlayerWindow, &client) && win::GetObject(source, sizeof bm, &bm))
        RestoreImageRect(fs->windowDC, source, 0, 0, std::min<int>(client.right, bm.bmWidth),
                         std::min<int>(client.bottom, bm.bmHeight));
    if (fs->background) {
        if (fs->backgroundShown) {
            win::InvalidateRect(fs->background, nullptr, win::TRUE);
            win::UpdateWindow(fs->background);
        } else {
            win::ShowWindow(fs->background, win::SW_HIDE);
        }
    }
    if (fs->capture) win::DeleteObject(fs->capture);
    if (fs->composed) win::DeleteObject(fs->composed);
    win::ReleaseDC(fs->background, fs->dc);
    TransitionState.dc = fs->windowDC;
}

// False when the surface has no DC (nothing was changed).
bool BeginFullScreen(win::HBITMAP source, int asDIB, FullScreen* fs) {
    *fs = FullScreen();
    fs->background = GetBackgroundWindow();
    fs->dc = win::GetDC(fs->background);
    if (!fs->dc) return false;
    // Read before the window is raised, because SWP_SHOWWINDOW makes it visible in either case.
    fs->backgroundShown = fs->background && win::IsWindowVisible(fs->background);
    fs->width = win::GetDeviceCaps(fs->dc, win::HORZRES);
    fs->height = win::GetDeviceCaps(fs->dc, win::VERTRES);
    // Taken while the player window is still up. The surface is then painted with this copy, so
    // the old screen stays in view once the player is hidden.
    fs->capture = CaptureDisplay(asDIB);
    if (fs->background)
        win::SetWindowPos(fs->background, win::HWND_TOP, 0, 0, 0, 0,
                          win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE | win::SWP_SHOWWINDOW);
    win::ShowWindow(gPlayerWindow, win::SW_HIDE);
    if (fs->capture) RestoreImageRect(fs->dc, fs->capture, 0, 0, fs->width, fs->height);
    win::RECT client{0, 0, 0, 0};
    win::GetClientRect(gPlayerWindow, &client);
    win::POINT origin{0, 0};
    win::ClientToScreen(gPlayerWindow, &origin);
    if (fs->background) win::ScreenToClient(fs->background, &origin);
    // The player's client area in the surface's coordinates: a corner at 100, 50 and an area of
    // 512 by 342 give 100, 50, 612, 392.
    TransitionState.rect = win::RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    fs->composed = ComposeScreenBitmap(fs->capture, source, &TransitionState.rect, fs->width, fs->height);
    // From here CopyTransitionRect and TransitionFastest draw on the surface, since they take
    // their DC from TransitionState.
    fs->windowDC = TransitionState.dc;
    TransitionState.dc = fs->dc;
    return true;
}

// The palette this effect fades; it changes nothing on the screen.
void SetTransitionPalette(const win::LOGPALETTE*) {}

// Every entry from the fade table through f(k, entry).
template <class F>
void FadeTable(win::LOGPALETTE* table, const win::PALETTEENTRY* from, F&& f) {
    for (int i = 0; i < 256; ++i) {
        win::PALETTEENTRY e = from ? from[i] : win::PALETTEENTRY{0, 0, 0, 0};
        table->palPalEntry[i] = win::PALETTEENTRY{f(e.peRed), f(e.peGreen), f(e.peBlue), win::PC_RESERVED};
    }
}

}  // namespace

void FullScreenFade8(win::HBITMAP source) {
    FullScreen fs;
    if (!BeginFullScreen(source, 1, &fs)) return TransitionFastest(source);
    win::HPALETTE oldPalette = 0;
    if (MainPalette) {
        oldPalette = win::SelectPalette(fs.dc, MainPalette, win::FALSE);
        win::RealizePalette(fs.dc);
    }
    DIBHandle dib = fs.composed ? BitmapToDIBHandleDC(fs.dc, fs.composed, 8, MainPalette) : 0;
    std::unique_ptr<win::LOGPALETTE> table(new (std::nothrow) win::LOGPALETTE);
    if (!table || !fs.composed) {
        // The composed bitmap uses the surface's coordinates, as TransitionState.rect now does, so
        // TransitionFastest can take it unchanged.
        if (fs.composed) TransitionFastest(fs.composed);
    } else {
        table->palVersion = 0x300;
        table->palNumEntries = 256;
        const win::PALETTEENTRY* previous = FadeStepEntries();
        uint32_t t0 = TickCount();
        for (int k = 1; k <= 32; ++k) {
            // At k 16 a value of 200 gives 16 * 200 / 32 = 100, and at k 32 it gives 0.
            FadeTable(table.get(), previous, [k](int c) { return win::BYTE((32 - k) * c / 32); });
            SetTransitionPalette(table.get());
            WaitFadeStep(t0, k);
        }
        if (dib)
            DrawFadePicture(fs.dc, HLock(dib), nullptr);
        else
            RestoreImageRect(fs.dc, fs.composed, 0, 0, fs.width, fs.height);
        // No TransitionStep runs on this path, so the hook is called here once the new picture is
        // up.
        if (gTransitionFrameHook) gTransitionFrameHook();
        const win::PALETTEENTRY* current = FadeStepEntries();
        // A new base for the waits; with the old one the ticks already spent would make these
        // steps overdue at once.
        t0 = TickCount();
        // Stops at 31, where 200 gives 193; the unscaled entries follow after the loop, once the
        // picture is drawn again.
        for (int k = 1; k <= 31; ++k) {
            FadeTable(table.get(), current, [k](int c) { return win::BYTE(k * c / 32); });
            SetTransitionPalette(table.get());
            WaitFadeStep(t0, k);
        }
        RestoreImageRect(fs.dc, fs.composed, 0, 0, fs.width, fs.height);
        FadeTable(table.get(), current, [](int c) { return win::BYTE(c); });
        SetTransitionPalette(table.get());
    }
    if (dib) DisposeHandle(dib);
    if (oldPalette) win::SelectPalette(fs.dc, oldPalette, win::FALSE);
    EndFullScreen(&fs, source);
}

// Runs the dissolve twice over one set of DCs: the source DC first holds a black bitmap, then the
// composed screen. The work copy is not remade in between, so the second run starts from what the
// first one left.
void FullScreenDissolve(win::HBITMAP source) {
    FullScreen fs;
    if (!BeginFullScreen(source, 0, &fs)) return TransitionFastest(source);
    const win::RECT all{0, 0, fs.width, fs.height};
    MaskedDCs d;
    DissolveMask mask;
    DissolveRows rows;
    win::HBITMAP black = win::CreateCompatibleBitmap(fs.dc, fs.width, fs.height);
    bool made = fs.composed && black && DissolvePlaneFits(fs.width, fs.height) &&
                MakeMaskedDCs(fs.dc, black, fs.width, fs.height, &d);
    // When MakeMaskedDCs fails it has already freed its set, so this cleanup serves the failures
    // after it.
    if (made && (!InitDissolveMask(&all, &mask) || !MakeDissolveRows(fs.width, fs.height, &rows))) {
        DisposeDissolveMask(&mask);
        FreeMaskedDCs(&d);
        made = false;
    }
    if (!made) {
        if (fs.composed) TransitionFastest(fs.composed);
    } else {
        win::HGDIOBJ oldBrush = win::SelectObject(d.source, win::GetStockObject(win::BLACK_BRUSH));
        win::PatBlt(d.source, 0, 0, fs.width, fs.height, win::PATCOPY);
        win::SelectObject(d.source, oldBrush);
        RunDissolveSteps(d, &mask, &rows, all, fs.dc);
        DisposeDissolveMask(&mask);
        WaitTicksOrEscape(1);
        if (InitDissolveMask(&all, &mask)) {
            // This puts the black bitmap out of the DC, so it can be deleted below. d.oldSource
            // still names the DC's first bitmap, with which FreeMaskedDCs then puts the composed
            // one out.
            win::SelectObject(d.source, fs.composed);
            std::fill(rows.bits.begin(), rows.bits.end(), uint8_t(0));
            RunDissolveSteps(d, &mask, &rows, all, fs.dc);
            DisposeDissolveMask(&mask);
        }
        FreeMaskedDCs(&d);
        const win::RECT top{0, 0, fs.width, 1};
        CopyTransitionRect(&top, fs.composed);
    }
    if (black) win::DeleteObject(black);
    EndFullScreen(&fs, source);
}

void TransitionFullScreen(win::HBITMAP source) {
    if (GetScreenDepth() <= 8)
        FullScreenFade8(source);
    else
        FullScreenDissolve(source);
}
