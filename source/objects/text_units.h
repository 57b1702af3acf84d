// Points and screen pixels at the player window's vertical resolution.
#pragma once

#include <cstdint>

int16_t PointsToPixels(int16_t points);
int16_t PixelsToPoints(int16_t pixels);
// The stored pixel size that reads back as the point size.
int16_t StoredPixelSize(int16_t points);
