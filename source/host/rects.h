// Rectangles: the short form of the records (left, top, right, bottom in
// memory; the stack file stores top first) and a few moves on win::RECT.
#pragma once

#include <cstdint>

#include "platform/win/win_types.h"

// A rectangle held in a record: four 16-bit numbers in memory order, left,
// top, right, bottom.
win::RECT GetHeldRect(const uint8_t* at);
void PutHeldRect(uint8_t* at, const win::RECT& r);

struct ShortRect {
    int16_t left = 0;
    int16_t top = 0;
    int16_t right = 0;
    int16_t bottom = 0;
};

void ShortRectToRect(const ShortRect* s, win::RECT* r);
void RectToShortRect(const win::RECT* r, ShortRect* s);
void OffsetShortRect(ShortRect* r, int dh, int dv);
int EqualShortRect(const ShortRect* a, const ShortRect* b);
// (a, b, c, d) becomes (b, a, d, c).
void SwapRectAxes(win::RECT* r);
void NormalizeRect(win::RECT* r);
void GetRectCenter(const win::RECT* r, int16_t* h, int16_t* v);
void CenterRectOnRect(const win::RECT* r, const win::RECT* on, win::RECT* out);
