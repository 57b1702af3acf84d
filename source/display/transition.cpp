/*
 * Moves a finished bitmap into the window through a numbered effect, paced by the tick count.
 * DoTransition fills the shared TransitionState, runs the effect from the table, copies whatever
 * the effect's own copies missed and waits out the steps that remain. TransitionFastest shows the
 * usual pattern: begin the steps, then alternate a copy with a step. The fades work on palette
 * entries and need an 8-bit screen, which PrepareScreenForFade readies beforehand; on other
 * screens they become the fastest effect. Effect names and the pixel mask for dissolves are
 * handled here too.
 */
#include "display/transition.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "display/dib_gdi.h"
#include "display/display_state.h"
#include "display/palette.h"
#include "display/screen_bitmap.h"
#include "display/transition_geometric.h"
#include "display/transition_masked.h"
#include "display/zoom_view.h"
#include "host/player_shell.h"
#include "host/ticks.h"
#include "host/window_helpers.h"
#include "media/sound_player.h"
#include "objects/button_actions.h"
#include "platform/win/system/clock.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/resources.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

// The DC in it is valid only while DoTransition runs. Outside that it is 0, and CopyTransitionRect
// then copies nothing.
TransitionStateRecord TransitionState;
void (*gTransitionFrameHook)() = nullptr;

// From 2^23 cells on, each mask fits its register: a wider one runs past the
// plane.
const uint32_t DissolveTaps[27] = {0,        0,        0x3,      0x6,      0xC,       0x14,     0x30,
                                   0x60,     0xB8,     0x110,    0x240,    0x500,     0xCA0,    0x1B00,
                                   0x3500,   0x6000,   0xB400,   0x12000,  0x20400,   0x72000,  0x90000,
                                   0x140000, 0x300000, 0x420000, 0xD80000, 0x1200000, 0x3880000};

namespace {

// Kept for TransitionFastest, which needs the window itself when the card is zoomed.
win::HWND gTransitionWindow = 0;

void FadeToBlack(win::HBITMAP source) { TransitionFadeToColor(0x000000, source); }
void FadeToWhite(win::HBITMAP source) { TransitionFadeToColor(0xFFFFFF, source); }
// DoTransition sets gButtonColor back to 0 at its end, so a colour serves one transition and a
// fade without a new one goes to black.
void FadeToButtonColor(win::HBITMAP source) { TransitionFadeToColor(gButtonColor, source); }

// The ids whose effects reveal the picture only through CopyTransitionRect,
// so that what their copies missed is known.
bool CopiesTracked(int id) {
    switch (id) {
    case 13:
    case 14:
    case 23:
    case 24:
    case 25:
    case 26:
    case 28: return false;
    default: return true;
    }
}

// Names in string order, with the id each names.
constexpr int16_t kNameIds[27] = {1,  2,  3,  4,  11, 5,  6,  7,  8,  9,  10, 12, 13, 14,
                                  15, 16, 20, 19, 18, 17, 26, 25, 24, 23, 22, 21, 27};
// Names are loaded by adding an index to the first string id, so the 27 ids must be consecutive.
// Effect 28 has no name.
static_assert(kStrTransFadeToButtonColor - kStrTransLeftToRight == 26);

// What the effect's copies reached over the transition rect as far as the
// source goes; rounding in the planned strips leaves columns and rows that
// nothing copies. Rows a copy spans whole are marked by row; the pixel
// cells are only made for the first copy narrower than the area.
struct Coverage {
    // While this is false, marking and the final copy both do nothing.
    bool on = false;
    win::RECT area{0, 0, 0, 0};
    std::vector<uint8_t> wholeRows;
    std::vector<uint8_t> cells;
};
Coverage gCoverage;
// One byte a cell, so at most 16 MB, as for an area of 4096 x 4096. Larger areas go untracked.
constexpr int64_t kMaxTrackedCells = int64_t(1) << 24;

bool SourceSize(win::HBITMAP source, int* width, int* height) {
    win::BITMAP bm;
    if (!source || !win::GetObject(source, sizeof bm, &bm)) return false;
    *width = bm.bmWidth;
    *height = bm.bmHeight;
    return true;
}

win::RECT Intersect(const win::RECT& a, const win::RECT& b) {
    win::RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
    // Rectangles that do not meet give an empty result, not a negative one: spans 0 to 10 and 20
    // to 30 first yield left 20 and right 10, and right is then raised to 20.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// The rect clipped to the transition rect and the source.
win::RECT ClipCopy(const win::RECT& rect, win::HBITMAP source) {
    int width = 0, height = 0;
    if (!SourceSize(source, &width, &height)) return win::RECT{0, 0, 0, 0};
    return Intersect(Intersect(rect, TransitionState.rect), win::RECT{0, 0, width, height});
}

void StartCoverage(win::HBITMAP source) {
    gCoverage.on = false;
    gCoverage.cells.clear();
    // Clipped to the source as well, so that CopyMissed never asks for pixels the bitmap does not
    // have.
    win::RECT area = ClipCopy(TransitionState.rect, source);
    int64_t cells = int64_t(area.right - area.left) * (area.bottom - area.top);
    if (cells <= 0 || cells > kMaxTrackedCells) return;
    gCoverage.area = area;
    gCoverage.wholeRows.assign(size_t(area.bottom - area.top), 0);
    gCoverage.on = true;
}

void MarkCovered(const win::RECT& r) {
    if (!gCoverage.on) return;
    const win::RECT& a = gCoverage.area;
    win::RECT c = Intersect(r, a);
    if (c.left >= c.right || c.top >= c.bottom) return;
    int width = a.right - a.left;
    if (c.left == a.left && c.right == a.right) {
        std::memset(&gCoverage.wholeRows[size_t(c.top - a.top)], 1, size_t(c.bottom - c.top));
        return;
    }
    // Cells are numbered row by row within the area. In an area of (20, 10, 120, 60), a copy to
    // (30, 12, 40, 14) marks cells 210 to 219 and 310 to 319.
    if (gCoverage.cells.empty()) gCoverage.cells.assign(size_t(width) * size_t(a.bottom - a.top), 0);
    for (int y = c.top; y < c.bottom; ++y)
        std::memset(&gCoverage.cells[size_t(y - a.top) * width + (c.left - a.left)], 1, size_t(c.right - c.left));
}

void CopyMissed(win::HBITMAP source) {
    if (!gCoverage.on) return;
    const win::RECT& a = gCoverage.area;
    int width = a.right - a.left;
    for (int y = a.top; y < a.bottom; ++y) {
        if (gCoverage.wholeRows[size_t(y - a.top)]) continue;
        // No narrow copy was made at all, so an unmarked row is missing over its full width.
        if (gCoverage.cells.empty()) {
            RestoreImageRect(TransitionState.dc, source, a.left, y, a.right, y + 1);
            continue;
        }
        const uint8_t* row = &gCoverage.cells[size_t(y - a.top) * width];
        const uint8_t* end = row + width;
        // Finds runs of unmarked cells and copies each run in one piece. A row of 1 1 0 0 1 0
        // gives the runs 2 to 4 and 5 to 6, with the right end excluded.
        for (const uint8_t* p = row; p < end;) {
            const uint8_t* gap = static_cast<const uint8_t*>(std::memchr(p, 0, size_t(end - p)));
            if (!gap) break;
            const uint8_t* next = static_cast<const uint8_t*>(std::memchr(gap, 1, size_t(end - gap)));
            if (!next) next = end;
            RestoreImageRect(TransitionState.dc, source, a.left + int(gap - row), y, a.left + int(next - row), y + 1);
            p = next;
        }
    }
    gCoverage.on = false;
    gCoverage.cells.clear();
}

void FrameShown() {
    if (gTransitionFrameHook) gTransitionFrameHook();
}

win::RECT CardRectangle() {
    int width = 0, height = 0, depth = 0;
    GetScreenSize(&width, &height, &depth);
    return win::RECT{0, 0, width, height};
}

// k runs from 0, which gives a, to 32, which gives b. Division drops the fraction: from 0 to 255
// at k = 16 the result is 127.
uint8_t Blend(int a, int b, int k) { return uint8_t(((32 - k) * a + k * b) / 32); }

}  // namespace

// Effect id n stands at index n - 1. CopiesTracked and kNameIds use the same ids, so moving an
// entry means changing them too.
TransitionEffect TransitionTable[kTransitionCount] = {
    TransitionLeftToRight,  // 1
    TransitionRightToLeft,
    TransitionFastest,
    TransitionBottomToTop,
    FadeToBlack,  // 5
    FadeToWhite,
    TransitionBlocks,
    TransitionDiagonalRight,
    TransitionDiagonalLeft,
    TransitionBlinds,  // 10
    TransitionTopToBottom,
    TransitionBars,
    TransitionRain,      // 13
    TransitionDissolve,  // 14
    TransitionBarnOpen,  // 15
    TransitionBarnClose,
    TransitionMouthOpen,
    TransitionMouthClose,
    TransitionIrisOpen,
    TransitionIrisClose,  // 20
    TransitionZoomIn,
    TransitionZoomOut,
    TransitionRazorLeft,        // 23
    TransitionRazorRight,       // 24
    TransitionBowTies,          // 25
    TransitionDiamondDissolve,  // 26
    FadeToButtonColor,
    TransitionFullScreen,  // 28
};

void DoTransition(int16_t id, int16_t speed, win::HWND window, const win::RECT* rect, win::HBITMAP source,
                  uint32_t fade) {
    if (!source) return;
    win::HDC dc = win::GetDC(window);
    if (!dc) return;
    TransitionState.dc = dc;
    gTransitionWindow = window;
    TransitionState.fade = fade;
    win::HPALETTE oldPalette = MainPalette ? SelectRealizePalette(dc, MainPalette, win::FALSE) : 0;
    // Without a rectangle the one from the previous transition stays in force.
    if (rect) TransitionState.rect = *rect;
    // An unknown id becomes 3, TransitionFastest, which also keeps the table index in range. An
    // unknown speed becomes 8.
    if (id < 1 || id > kTransitionCount) id = 3;
    if (speed != 8 && speed != 16 && speed != 32) speed = 8;
    TransitionState.speed = speed;
    win::SetWindowPos(window, win::HWND_TOP, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);

    // For an untracked effect the coverage is still off from the transition before, so CopyMissed
    // below does nothing.
    if (CopiesTracked(id)) StartCoverage(source);
    TransitionTable[id - 1](source);
    CopyMissed(source);
    // An effect may announce more steps than it takes. Running the rest lets the fade reach its
    // end and the transition last its full time.
    FinishTransitionSteps(fade);

    if (oldPalette) SelectRealizePalette(dc, oldPalette, win::FALSE);
    win::ReleaseDC(window, dc);
    TransitionState.dc = 0;
    gButtonColor = 0;
}

// A whole transition lasts speed * 32 quarter ticks, shared among its steps. Speed 8 with 4 steps
// gives 64 quarter ticks, or 16 ticks, a step. With 300 steps the division gives 0 and nothing
// waits.
void BeginTransitionSteps(int16_t steps) {
    TransitionState.step = 0;
    TransitionState.steps = steps;
    TransitionState.startTick = TickCount();
    TransitionState.quarterTicksPerStep = steps < 1 ? 0 : int16_t(TransitionState.speed * 32 / steps);
}

void TransitionStep(uint32_t fade) {
    TransitionStateRecord& s = TransitionState;
    // Uses the number of the step being finished: four steps pass 64, 128, 192 and 256, so the
    // last one completes the fade.
    if (fade && s.steps > 0) FadeStep(std::clamp((s.step + 1) * 256 / s.steps, 0, 256));
    SoundIdle();
    s.step = int16_t(s.step + 1);
    // The due time counts from the start and not from the previous step, so time lost in a slow
    // copy is made up by shorter waits later.
    int64_t due = int64_t(s.quarterTicksPerStep) * s.step;
    for (;;) {
        uint32_t now = TickCount();
        SoundIdle();
        // The unsigned subtraction stays right when the tick counter wraps; the factor 4 turns
        // ticks into quarter ticks.
        if (int64_t(now - s.startTick) * 4 >= due) break;
        win::WaitTick();
    }
    FrameShown();
}

// Does nothing after an effect that took all its steps. An effect that never begins any finds the
// counters of the last finished transition, where step has already reached steps.
void FinishTransitionSteps(uint32_t fade) {
    while (TransitionState.step < TransitionState.steps) TransitionStep(fade);
}

void CopyTransitionRect(const win::RECT* rect, win::HBITMAP source) {
    SoundIdle();
    if (!rect || !TransitionState.dc) return;
    // Marking the clipped rectangle, not the requested one, records only what really reached the
    // window. SoundIdle has run by then even if nothing is left to copy.
    win::RECT r = ClipCopy(*rect, source);
    if (r.right <= r.left || r.bottom <= r.top) return;
    RestoreImageRect(TransitionState.dc, source, r.left, r.top, r.right, r.bottom);
    MarkCovered(r);
}

void TransitionFastest(win::HBITMAP source) {
    // A zoomed window cannot take the unscaled source, so its whole client area is redrawn
    // instead.
    if (GetZoomFactor() >= 2) {
        win::RECT client{0, 0, 0, 0};
        win::GetClientRect(gTransitionWindow, &client);
        RefreshCardRect(gTransitionWindow, client.left, client.top, client.right, client.bottom);
        gCoverage.on = false;  // the zoomed picture is the whole of it
        return;
    }
    const win::RECT r = TransitionState.rect;
    int h = r.bottom - r.top;
    // Up to four bands, or one a row below that. Neighbouring bands compute their common edge by
    // the same expression, so no gap opens: a height of 10 gives edges at 0, 2, 5, 7 and 10.
    int bands = h < 4 ? h : 4;
    float height = h < 4 ? 1.0f : float(h) / 4;
    int16_t speed = TransitionState.speed;
    // Speed 8 shows the bands without waiting, while 16 and 32 take half their usual time. The
    // shared speed is put back at the end.
    TransitionState.speed = int16_t(speed == 8 ? 0 : speed / 2);
    BeginTransitionSteps(int16_t(bands));
    for (int k = 0; k < bands; ++k) {
        win::RECT band{r.left, r.top + int(float(k) * height), r.right, r.top + int(float(k + 1) * height)};
        CopyTransitionRect(&band, source);
        TransitionStep(TransitionState.fade);
    }
    TransitionState.speed = speed;
}

// Makes a screen-sized DC holding a copy of what hdc shows. The DC's original bitmap goes into the
// one savedBitmap slot, so a second such DC must not be made before DisposeTransitionDC has run
// for the first.
win::HDC NewTransitionDC(win::HDC hdc) {
    win::HDC memory = win::CreateCompatibleDC(hdc);
    if (!memory) return 0;
    int width = win::GetDeviceCaps(hdc, win::HORZRES), height = win::GetDeviceCaps(hdc, win::VERTRES);
    win::HBITMAP bitmap = win::CreateCompatibleBitmap(hdc, width, height);
    if (!bitmap) {
        win::DeleteDC(memory);
        return 0;
    }
    TransitionState.savedBitmap = win::HBITMAP(win::SelectObject(memory, bitmap));
    if (MainPalette) SelectRealizePalette(memory, MainPalette, win::FALSE);
    win::BitBlt(memory, 0, 0, width, height, hdc, 0, 0, win::SRCCOPY);
    return memory;
}

void DisposeTransitionDC(win::HDC dc) {
    if (!dc) return;
    // Selecting the original bitmap returns the copy and frees it from the DC, which has to happen
    // before it can be deleted.
    win::HGDIOBJ copy = win::SelectObject(dc, TransitionState.savedBitmap);
    win::DeleteObject(copy);
    win::DeleteDC(dc);
    TransitionState.savedBitmap = 0;
}

void DrawFadePicture(win::HDC hdc, uint8_t* dib, const win::RECT* clip) {
    win::BITMAPINFO info;
    size_t head = 40 + DIBColorTableBytes(dib);
    if (!hdc || !dib || !win::ReadBitmapInfo(dib, head, win::DIB_RGB_COLORS, &info)) return;
    // The remap left only palette indices, so each pixel is its own entry.
    for (int p = 0; p < 256; ++p) info.bmiIndices[p] = win::WORD(p);
    const int saved = clip ? win::SaveDC(hdc) : 0;
    if (clip) win::IntersectClipRect(hdc, clip->left, clip->top, clip->right, clip->bottom);
    // With DIB_PAL_COLORS the table holds indices into the palette selected in hdc, so the pixels
    // follow that palette's entries and not fixed colours.
    win::StretchDIBits(hdc, 0, 0, DIBWidth(dib), DIBHeight(dib), 0, 0, DIBWidth(dib), DIBHeight(dib), DIBBits(dib),
                       &info, win::DIB_PAL_COLORS, win::SRCCOPY);
    if (clip) win::RestoreDC(hdc, saved);
}

void WaitFadeStep(uint32_t t0, int k) {
    // Each step takes speed + 2 quarter ticks, counted from t0: at speed 8, step 32 is due after
    // 320 quarter ticks, or 80 ticks.
    int64_t due = int64_t(TransitionState.speed + 2) * k;
    while (int64_t(TickCount() - t0) * 4 < due) {
        SoundIdle();
        win::WaitTick();
    }
    FrameShown();
}

// Blends the old colours into the fade colour, changes the picture while the table holds that one
// colour, then blends towards the new colours. Without room for the entries it falls back to
// TransitionFastest; without a DIB it still fades, using a plain copy.
void TransitionFadeToColor(win::COLORREF colour, win::HBITMAP source) {
    if (GetScreenDepth() != 8) {
        TransitionState.speed = 8;
        TransitionFastest(source);
        return;
    }
    DIBHandle dib = BitmapToDIBHandle(source, 8, MainPalette);
    Handle table = NewHandle(256 * sizeof(win::PALETTEENTRY));
    if (!table) {
        if (dib) DisposeHandle(dib);
        TransitionFastest(source);
        return;
    }
    auto* entries = reinterpret_cast<win::PALETTEENTRY*>(HLock(table));
    const uint8_t red = uint8_t(colour), green = uint8_t(colour >> 8), blue = uint8_t(colour >> 16);
    const win::PALETTEENTRY* previous = FadePreviousEntries();
    uint32_t t0 = TickCount();
    for (int k = 1; k <= 32; ++k) {
        for (int i = 0; i < 256; ++i)
            entries[i] = win::PALETTEENTRY{Blend(previous[i].peRed, red, k), Blend(previous[i].peGreen, green, k),
                                           Blend(previous[i].peBlue, blue, k), win::PC_RESERVED};
        AnimatePaletteStub(0, 256, entries);
        SoundIdle();
        WaitFadeStep(t0, k);
    }
    win::RECT card = CardRectangle();
    uint8_t* bits = dib ? HLock(dib) : nullptr;
    if (bits) {
        // Moves the pixels off the static colours before the picture is drawn for the second half
        // of the fade.
        AvoidStaticColors(bits);
        DrawFadePicture(TransitionState.dc, bits, &TransitionState.rect);
    } else {
        CopyTransitionRect(&card, source);
    }
    const win::PALETTEENTRY* current = FadeCurrentEntries();
    t0 = TickCount();
    // Ends at 31 because k = 32 would be the exact new colours. Those are set after the loop, once
    // the final copy has been made.
    for (int k = 1; k <= 31; ++k) {
        for (int i = 0; i < 256; ++i)
            entries[i] = win::PALETTEENTRY{Blend(red, current[i].peRed, k), Blend(green, current[i].peGreen, k),
                                           Blend(blue, current[i].peBlue, k), win::PC_RESERVED};
        AnimatePaletteStub(0, 256, entries);
        SoundIdle();
        WaitFadeStep(t0, k);
    }
    // Replaces the remapped pixels with the source's own and marks the area as covered, so
    // CopyMissed has nothing left to do.
    CopyTransitionRect(&card, source);
    for (int i = 0; i < 256; ++i)
        entries[i] = win::PALETTEENTRY{current[i].peRed, current[i].peGreen, current[i].peBlue, win::PC_RESERVED};
    AnimatePaletteStub(0, 256, entries);
    HUnlock(table);
    DisposeHandle(table);
    if (dib) {
        HUnlock(dib);
        DisposeHandle(dib);
    }
}

// Redraws the window's present contents with pixels off the static colours, so that a following
// fade starts from them. Only the three fade ids on an 8-bit screen need it.
void PrepareScreenForFade(int16_t id) {
    if (GetScreenDepth() != 8 || (id != 5 && id != 6 && id != 27)) return;
    win::HDC dc = win::GetDC(gPlayerWindow);
    if (!dc) return;
    win::HDC copy = NewTransitionDC(dc);
    DIBHandle dib = 0;
    if (copy) {
        win::HBITMAP bitmap = win::HBITMAP(win::GetCurrentObject(copy, win::OBJ_BITMAP));
        // The bitmap is taken out of the DC for the conversion, as GDI requires, and selected
        // again afterwards because DisposeTransitionDC deletes whatever bitmap it finds selected.
        win::SelectObject(copy, TransitionState.savedBitmap);
        dib = BitmapToDIBHandleDC(dc, bitmap, 8, MainPalette);
        win::SelectObject(copy, bitmap);
        DisposeTransitionDC(copy);
    }
    uint8_t* bits = dib ? HLock(dib) : nullptr;
    win::BITMAPINFO info;
    if (bits && win::ReadBitmapInfo(bits, 40 + DIBColorTableBytes(bits), win::DIB_RGB_COLORS, &info)) {
        AvoidStaticColors(bits);
        // Read a second time because AvoidStaticColors works on the DIB in place, and the first
        // reading predates it.
        win::ReadBitmapInfo(bits, 40 + DIBColorTableBytes(bits), win::DIB_RGB_COLORS, &info);
        // Matched against the window's own palette the colours would land
        // on the static ones the remap moved them off.
        win::HPALETTE oldPalette = MainPalette ? SelectRealizePalette(dc, MainPalette, win::FALSE) : 0;
        win::StretchDIBits(dc, 0, 0, DIBWidth(bits), DIBHeight(bits), 0, 0, DIBWidth(bits), DIBHeight(bits),
                           DIBBits(bits), &info, win::DIB_RGB_COLORS, win::SRCCOPY);
        if (oldPalette) SelectRealizePalette(dc, oldPalette, win::FALSE);
    }
    win::ReleaseDC(gPlayerWindow, dc);
    if (dib) {
        HUnlock(dib);
        DisposeHandle(dib);
    }
}

// Compares whole names without regard to ASCII case and returns 0 for null or an unknown name. The
// position in string order is not the id: the fifth name stands for effect 11.
int16_t TransitionIdByName(const char* name) {
    if (!name) return 0;
    char text[64];
    for (int i = 0; i < 27; ++i) {
        if (win::LoadString(0, win::UINT(kStrTransLeftToRight + i), text, sizeof text) <= 0) continue;
        size_t n = std::strlen(text);
        if (std::strlen(name) != n) continue;
        bool same = true;
        for (size_t c = 0; c < n && same; ++c) {
            auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch; };
            same = lower(text[c]) == lower(name[c]);
        }
        if (same) return kNameIds[i];
    }
    return 0;
}

bool TransitionNameById(int16_t id, char* buffer, int size) {
    for (int i = 0; i < 27; ++i)
        if (kNameIds[i] == id) return win::LoadString(0, win::UINT(kStrTransLeftToRight + i), buffer, size) > 0;
    return false;
}

int InitDissolveMask(const win::RECT* rect, DissolveMask* mask) {
    *mask = DissolveMask{};
    int64_t width = int64_t(rect->right) - rect->left, height = int64_t(rect->bottom) - rect->top;
    auto raise = [](int64_t v) {
        int64_t p = 1;
        while (p < v && p <= (int64_t(1) << 40)) p <<= 1;
        return p;
    };
    // Both sides are raised to powers of two so that the cell count is one too, as the shift
    // register needs. A 300 x 200 rectangle becomes 512 x 256: 2^17 cells, taps 0x12000, 64 bytes
    // a row and a plane of 16384 bytes.
    int64_t h = raise(height), w = std::max<int64_t>(raise(width), 16);
    mask->bounds = win::RECT{0, 0, int32_t(std::min<int64_t>(w, INT32_MAX)), int32_t(std::min<int64_t>(h, INT32_MAX))};
    int log2 = 0;
    while ((int64_t(1) << log2) < w * h && log2 < 60) ++log2;
    if (log2 >= 27 || w / 8 > 0xFFFF) return 0;  // no taps for such a plane
    uint32_t n = uint32_t(w * h);
    mask->taps = DissolveTaps[log2];
    mask->rowBytes = uint16_t(w / 8);
    mask->plane = NewHandle(n / 8);
    if (!mask->plane) return 0;
    mask->bits = HLock(mask->plane);
    if (!mask->bits) {
        DisposeHandle(mask->plane);
        mask->plane = 0;
        return 0;
    }
    std::memset(mask->bits, 0, n / 8);
    // The register must not start at 0, since shifting would keep it there. Cell 0 is therefore
    // left out of the count.
    mask->reg = 1;
    mask->cellsLeft = n - 1;
    return 1;
}

void StepDissolveMask(DissolveMask* mask, uint32_t count) {
    count = std::min(count, mask->cellsLeft);
    mask->cellsLeft -= count;
    uint8_t* bits = mask->bits;
    if (mask->taps <= 0xFFFF) {
        uint16_t reg = uint16_t(mask->reg), taps = uint16_t(mask->taps);
        for (uint32_t i = 0; i < count; ++i) {
            // Cells run from the highest bit down: cell 13 is byte 1, bit 0x04.
            bits[reg >> 3] |= uint8_t(0x80 >> (reg & 7));
            reg = (reg & 1) ? uint16_t((reg >> 1) ^ taps) : uint16_t(reg >> 1);
        }
        mask->reg = reg;
    } else {
        uint32_t reg = mask->reg, taps = mask->taps;
        for (uint32_t i = 0; i < count; ++i) {
            bits[reg >> 3] |= uint8_t(0x80 >> (reg & 7));
            // Shifts right and applies the taps when a 1 drops out. With taps 0xC the values go 1,
            // 12, 6, 3, 13, 10 and so on. The 16-bit branch above does the same for registers that
            // fit.
            reg = (reg & 1) ? (reg >> 1) ^ taps : reg >> 1;
        }
        mask->reg = reg;
    }
    if (mask->cellsLeft == 0) bits[0] |= 0x80;  // the register never names cell 0
    SoundIdle();
}

void DisposeDissolveMask(DissolveMask* mask) {
    if (mask->plane) {
        HUnlock(mask->plane);
        DisposeHandle(mask->plane);
    }
    // Cleared so that a second call, or a call after a failed InitDissolveMask, releases nothing.
    mask->plane = 0;
    mask->bits = nullptr;
}

// Only puts the globals back to their starting values. It releases no DC and deletes no bitmap, so
// it belongs outside a running transition.
void ResetTransitionState() {
    TransitionState = TransitionStateRecord{};
    gTransitionWindow = 0;
    gCoverage = Coverage{};
    gTransitionFrameHook = nullptr;
}
