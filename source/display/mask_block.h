// A one-bit mask as stored (MaskBlock): i16 width, i16 height, u16 x, u16 y,
// 16 zero bytes, then rows of ((width + 31) / 32) x 4 bytes (MSB first,
// 1 = inside), then one 0 byte. It ends a graphic record and is the data of
// a button's mask action.
#pragma once

#include <cstdint>

namespace mask_block {
constexpr uint32_t kWidth = 0, kHeight = 2, kX = 4, kY = 6, kHeadSize = 24;
}  // namespace mask_block
