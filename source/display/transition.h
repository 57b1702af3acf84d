// The transition engine: brings a finished offscreen image to the window,
// piece by piece, paced by the clock. Every effect shares the pacing, the
// copy primitive, the display copy, the dissolve mask and "Fastest".
#pragma once

#include <cstdint>

#include "display/dib.h"
#include "host/handles.h"
#include "platform/win/win_types.h"

struct TransitionStateRecord {
    win::HDC dc = 0;  // the window's, only during a transition
    win::RECT rect{0, 0, 0, 0};
    int16_t speed = 8;  // 8, 16 or 32; some effects change it for their run
    uint32_t fade = 0;
    int16_t steps = 0;
    int16_t step = 0;
    uint32_t startTick = 0;
    int16_t quarterTicksPerStep = 0;
    win::HBITMAP savedBitmap = 0;  // displaced by the one display copy
};
extern TransitionStateRecord TransitionState;

// One effect of the table; it draws from source through TransitionState.
using TransitionEffect = void (*)(win::HBITMAP source);
constexpr int kTransitionCount = 28;
// By id - 1.
extern TransitionEffect TransitionTable[kTransitionCount];

// Runs one transition from source to the window; rect is in window
// coordinates (none keeps the previous one).
void DoTransition(int16_t id, int16_t speed, win::HWND window, const win::RECT* rect, win::HBITMAP source,
                  uint32_t fade);

// Pacing: a paced effect lasts about speed x 8 ticks whatever its steps.
void BeginTransitionSteps(int16_t steps);
void TransitionStep(uint32_t fade);
void FinishTransitionSteps(uint32_t fade);

// Copies that rectangle of source to the same place in the window.
void CopyTransitionRect(const win::RECT* rect, win::HBITMAP source);
// Effect 3, and what every effect falls back to.
void TransitionFastest(win::HBITMAP source);

// A memory DC holding a copy of hdc over the display's full size; 0 when it
// cannot be made.
win::HDC NewTransitionDC(win::HDC hdc);
void DisposeTransitionDC(win::HDC dc);

// Before a card is unpacked: the palette fades prepare the window at 8 bits.
void PrepareScreenForFade(int16_t id);
// Effects 5, 6 and 27.
void TransitionFadeToColor(win::COLORREF colour, win::HBITMAP source);
// The new picture of an 8-bit fade: the DIB (static colours already
// avoided) drawn at the window's origin through the identity index table,
// only inside clip when one is given.
void DrawFadePicture(win::HDC hdc, uint8_t* dib, const win::RECT* clip);
// The fade loops' wait: until (now - t0) x 4 >= (speed + 2) x k.
void WaitFadeStep(uint32_t t0, int k);

// Names of the effects (ids 1 to 27, compared without regard to case); 0 /
// false for none.
int16_t TransitionIdByName(const char* name);
bool TransitionNameById(int16_t id, char* buffer, int size);

// The dissolve mask: a maximal-length shift register over a bit plane.
struct DissolveMask {
    Handle plane = 0;
    uint8_t* bits = nullptr;
    uint16_t rowBytes = 0;
    win::RECT bounds{0, 0, 0, 0};
    uint32_t cellsLeft = 0;
    uint32_t reg = 0;
    uint32_t taps = 0;
};
// Feedback masks by log2 of the cell count.
extern const uint32_t DissolveTaps[27];
// Nonzero when the plane exists (a plane past the table has no taps: 0).
int InitDissolveMask(const win::RECT* rect, DissolveMask* mask);
void StepDissolveMask(DissolveMask* mask, uint32_t count);
void DisposeDissolveMask(DissolveMask* mask);

// Tests see the window after every step and zoom frame.
extern void (*gTransitionFrameHook)();
