// Pictures for the clipboard and selection tests: a 24-bit packed DIB and
// a display bitmap with the colours of a function (0x00RRGGBB, y from the
// top).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/win/win_types.h"

namespace picture_bits {

using ColourAt = std::function<uint32_t(int x, int y)>;

// Bottom-up rows after a 40-byte header, no colour table.
std::string Dib24(int width, int height, const ColourAt& colour);
// The colour of a Dib24 pixel.
uint32_t Dib24At(const std::string& dib, int x, int y);
win::HBITMAP Bitmap(int width, int height, const ColourAt& colour);

}  // namespace picture_bits
