// The shape primitives and the settings of printed text; the rectangle
// lists the shapes, the question box and the bridge take.
#pragma once

#include <cstdint>

#include "logo_memory.h"
#include "platform/win/win_types.h"

// [left top right bottom] in turtle coordinates as a window rectangle;
// false after error 41 naming the primitive.
bool GetLogoRectArg(LogoRef list, int primIndex, win::RECT* out);
// The radii an arc is drawn between: from start + arc counter-clockwise to
// start, angles clockwise from straight up.
void ArcPoints(const win::RECT& r, int32_t start, int32_t arc, int* xs, int* ys, int* xe, int* ye);
