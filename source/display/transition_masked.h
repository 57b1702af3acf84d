// The masked transitions: the new picture shows through a one-bit mask that
// grows from step to step (Rain, Dissolve, the patterns), and the
// full-screen effect of Print to Video.
#pragma once

#include <cstdint>

#include "display/transition.h"
#include "host/handles.h"
#include "platform/win/win_types.h"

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
win::HBITMAP ComposeScreenBitmap(win::HBITMAP capture, win::HBITMAP source, const win::RECT* rect, int width,
                                 int height);
