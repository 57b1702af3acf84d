// The masked transitions: the new picture shows through a one-bit mask that
// grows from step to step (Rain, Dissolve, the patterns), and the
// full-screen effect of Print to Video.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "platform/win/win_types.h"

// ---- The engine functions these effects call -------------------------------
// (the engine keeps them; declared here as the engine declares them)

struct TransitionStateRecord {
    win::HDC dc = 0;
    win::RECT rect{0, 0, 0, 0};
    int16_t speed = 8;
    uint32_t fade = 0;
    int16_t steps = 0;
    int16_t step = 0;
    uint32_t startTick = 0;
    int16_t quarterTicksPerStep = 0;
    win::HBITMAP savedBitmap = 0;
};
extern TransitionStateRecord TransitionState;

void BeginTransitionSteps(int16_t steps);
void TransitionStep(uint32_t fade);
void FinishTransitionSteps(uint32_t fade);
void CopyTransitionRect(const win::RECT* rect, win::HBITMAP source);
void TransitionFastest(win::HBITMAP source);
win::HDC NewTransitionDC(win::HDC hdc);
void DisposeTransitionDC(win::HDC dc);
void DrawFadePicture(win::HDC hdc, uint8_t* dib);
void WaitFadeStep(uint32_t t0, int k);

struct DissolveMask {
    Handle plane = 0;
    uint8_t* bits = nullptr;
    uint16_t rowBytes = 0;
    win::RECT bounds{0, 0, 0, 0};
    uint32_t cellsLeft = 0;
    uint32_t reg = 0;
    uint32_t taps = 0;
};
extern const uint32_t DissolveTaps[27];
int InitDissolveMask(const win::RECT* rect, DissolveMask* mask);
void StepDissolveMask(DissolveMask* mask, uint32_t count);
void DisposeDissolveMask(DissolveMask* mask);

extern void (*gTransitionFrameHook)();

// ---- The masked effects ---------------------------------------------------

// The order in which Rain fills the 32 half-byte cells of a 16-byte span.
extern const uint8_t RainOrder[32];
// Effects 23 to 26 (Razor left, Razor right, Bow ties, Diamond dissolve):
// eight 8 x 8 patterns each, one per step, most significant bit leftmost.
extern const uint8_t TransitionPatterns[4][8][8];

// Rain's mask is at least this large whatever the card: its pattern spans
// 64 bytes and 342 rows.
constexpr int kRainMinWidth = 512;
constexpr int kRainMinHeight = 342;

void TransitionRain(win::HBITMAP source);
void TransitionDissolve(win::HBITMAP source);
// pattern: one of TransitionPatterns.
void TransitionPattern(const uint8_t (*pattern)[8], win::HBITMAP source);
void TransitionRazorLeft(win::HBITMAP source);
void TransitionRazorRight(win::HBITMAP source);
void TransitionBowTies(win::HBITMAP source);
void TransitionDiamondDissolve(win::HBITMAP source);

// Effect 28: the whole screen (or the presentation background) goes to the
// new card, faded at 8 bits and less, dissolved through black deeper.
void TransitionFullScreen(win::HBITMAP source);
void FullScreenFade8(win::HBITMAP source);
void FullScreenDissolve(win::HBITMAP source);
// A copy of the whole display; with asDIB its static colours are moved
// away through a DIB in the main palette. 0 on failure.
win::HBITMAP CaptureDisplay(int asDIB);
// A width x height bitmap: the capture with the source's top-left part of
// the rect's size placed at the rect. 0 on failure.
win::HBITMAP ComposeScreenBitmap(win::HBITMAP capture, win::HBITMAP source, const win::RECT* rect,
                                 int width, int height);
