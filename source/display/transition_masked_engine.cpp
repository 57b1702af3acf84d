// The engine functions the masked effects call, as small as they can be
// until the engine itself is here: paced steps, the copy, Fastest in four
// bands, the display copy, the fade wait and picture, the dissolve mask.
#include <algorithm>

#include "display/dib.h"
#include "display/palette.h"
#include "display/screen_bitmap.h"
#include "display/transition_masked.h"
#include "host/mac_helpers.h"
#include "media/sound_player.h"
#include "platform/win/clock.h"
#include "platform/win/gdi.h"

// Shared by the effects and the functions below: they read the DC, rectangle and speed from it,
// and the step count and start tick carry the pacing from call to call.
TransitionStateRecord TransitionState;
void (*gTransitionFrameHook)() = nullptr;

// Indexed by the base-2 logarithm of the cell count. A plane has at least 16 cells, so lookups
// start at index 4.
const uint32_t DissolveTaps[27] = {0,       0,       0x3,      0x6,      0xC,      0x14,     0x30,
                                   0x60,    0xB8,    0x110,    0x240,    0x500,    0xCA0,    0x1B00,
                                   0x3500,  0x6000,  0xB400,   0x12000,  0x20400,  0x72000,  0x90000,
                                   0x140000, 0x300000, 0xD80000, 0x1200000, 0x3880000, 0x7200000};

void BeginTransitionSteps(int16_t steps) {
    TransitionState.step = 0;
    TransitionState.steps = steps;
    TransitionState.startTick = TickCount();
    // The transition gets about speed * 8 ticks however many steps it has: at speed 4, 8 steps
    // take 16 quarter ticks each and 16 steps take 8.
    TransitionState.quarterTicksPerStep = steps < 1 ? 0 : int16_t(TransitionState.speed * 32 / steps);
}

void TransitionStep(uint32_t fade) {
    // step still counts the finished steps, hence the + 1: of 8 steps the first gives 32 and the
    // last 256.
    if (fade && TransitionState.steps > 0)
        FadeStep(std::min(256, (TransitionState.step + 1) * 256 / TransitionState.steps));
    SoundIdle();
    ++TransitionState.step;
    if (gTransitionFrameHook) gTransitionFrameHook();
    // Measured from the start tick rather than the previous step, so the time lost in a slow step
    // is made up by shorter waits after it.
    while ((TickCount() - TransitionState.startTick) * 4 <
           uint32_t(TransitionState.quarterTicksPerStep) * uint32_t(TransitionState.step)) {
        SoundIdle();
        win::WaitTick();
    }
}

void FinishTransitionSteps(uint32_t fade) {
    while (TransitionState.step < TransitionState.steps) TransitionStep(fade);
}

void CopyTransitionRect(const win::RECT* rect, win::HBITMAP source) {
    SoundIdle();
    RestoreImageRect(TransitionState.dc, source, rect->left, rect->top, rect->right, rect->bottom);
}

void TransitionFastest(win::HBITMAP source) {
    const win::RECT& r = TransitionState.rect;
    const int16_t speed = TransitionState.speed;
    // Halved for this call and restored at the end; 8 becomes 0, which means no waiting.
    TransitionState.speed = speed == 8 ? 0 : speed / 2;
    const int h = r.bottom - r.top;
    const int bands = h < 4 ? std::max(h, 0) : 4;
    const float height = bands ? float(h) / float(bands) : 0.0f;
    BeginTransitionSteps(int16_t(bands));
    for (int k = 0; k < bands; ++k) {
        // Neighbouring bands compute their shared edge by the same formula, so no row is missed:
        // 342 rows in bands of 85.5 split at 85, 171 and 256.
        const win::RECT band{r.left, r.top + int(float(k) * height), r.right, r.top + int(float(k + 1) * height)};
        CopyTransitionRect(&band, source);
        TransitionStep(TransitionState.fade);
    }
    TransitionState.speed = speed;
}

win::HDC NewTransitionDC(win::HDC hdc) {
    const int w = win::GetDeviceCaps(hdc, win::HORZRES), h = win::GetDeviceCaps(hdc, win::VERTRES);
    win::HDC dc = win::CreateCompatibleDC(hdc);
    win::HBITMAP bitmap = dc ? win::CreateCompatibleBitmap(hdc, w, h) : 0;
    if (!bitmap) {
        if (dc) win::DeleteDC(dc);
        return 0;
    }
    // There is one slot for the bitmap the DC came with, so DisposeTransitionDC must follow before
    // the next work DC is made.
    TransitionState.savedBitmap = win::HBITMAP(win::SelectObject(dc, bitmap));
    if (MainPalette) {
        win::SelectPalette(dc, MainPalette, win::FALSE);
        win::RealizePalette(dc);
    }
    win::BitBlt(dc, 0, 0, w, h, hdc, 0, 0, win::SRCCOPY);
    return dc;
}

void DisposeTransitionDC(win::HDC dc) {
    win::HGDIOBJ copy = win::SelectObject(dc, TransitionState.savedBitmap);
    win::DeleteObject(copy);
    win::DeleteDC(dc);
}

void DrawFadePicture(win::HDC hdc, uint8_t* dib) {
    win::BITMAPINFO info;
    if (!win::ReadBitmapInfo(dib, size_t(DIBBits(dib) - dib), win::DIB_RGB_COLORS, &info)) return;
    // With DIB_PAL_COLORS the table holds indexes into the DC's logical palette. The identity
    // table makes pixel value 7 use entry 7, so the caller selects the palette first.
    for (int p = 0; p < 256; ++p) info.bmiIndices[p] = win::WORD(p);
    win::StretchDIBits(hdc, 0, 0, DIBWidth(dib), DIBHeight(dib), 0, 0, DIBWidth(dib), DIBHeight(dib), DIBBits(dib),
                       &info, win::DIB_PAL_COLORS, win::SRCCOPY);
}

void WaitFadeStep(uint32_t t0, int k) {
    while ((TickCount() - t0) * 4 < uint32_t(TransitionState.speed + 2) * uint32_t(k)) {
        SoundIdle();
        win::WaitTick();
    }
}

int InitDissolveMask(const win::RECT* rect, DissolveMask* mask) {
    *mask = DissolveMask();
    uint32_t w = 1, h = 1;
    while (w < uint32_t(rect->right - rect->left)) w <<= 1;
    while (h < uint32_t(rect->bottom - rect->top)) h <<= 1;
    w = std::max<uint32_t>(w, 16);
    const uint64_t n = uint64_t(w) * h;
    int log2 = 0;
    while ((uint64_t(1) << log2) < n) ++log2;
    if (log2 > 26) return 0;
    mask->bounds = win::RECT{0, 0, win::LONG(w), win::LONG(h)};
    mask->taps = DissolveTaps[log2];
    mask->rowBytes = uint16_t(w / 8);
    mask->plane = NewHandle(uint32_t(n / 8));
    mask->bits = mask->plane ? HLock(mask->plane) : nullptr;
    if (mask->bits) std::fill(mask->bits, mask->bits + n / 8, uint8_t(0));
    mask->reg = 1;
    // Cell 0 is left out, as the register starts at 1 and does not become 0. A 512 by 342 rect
    // rounds to 512 by 512, giving 262143 cells, those below the picture included.
    mask->cellsLeft = uint32_t(n - 1);
    return mask->bits != nullptr;
}

void StepDissolveMask(DissolveMask* mask, uint32_t count) {
    count = std::min(count, mask->cellsLeft);
    mask->cellsLeft -= count;
    for (uint32_t i = 0; i < count; ++i) {
        mask->bits[mask->reg / 8] |= uint8_t(0x80 >> (mask->reg % 8));
        // The register is both the cell number and the generator of the next one. With 16 cells
        // and taps 0xC it runs 1, 12, 6, 3, 13, 10, 5, 14, 7, 15, 11, 9, 8, 4, 2: fifteen cells,
        // each once.
        const uint32_t low = mask->reg & 1;
        mask->reg >>= 1;
        if (low) mask->reg ^= mask->taps;
    }
    SoundIdle();
}

void DisposeDissolveMask(DissolveMask* mask) {
    // Also serves a mask whose plane was not made, and clearing the fields makes a second call
    // harmless.
    if (mask->plane) {
        HUnlock(mask->plane);
        DisposeHandle(mask->plane);
    }
    mask->plane = 0;
    mask->bits = nullptr;
}
