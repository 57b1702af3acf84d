// The Path of a sprite: its route, a list of points each with a delay.
// Stored big-endian inside a flattened sprite.
#pragma once

#include <cstdint>

namespace path_record {
constexpr uint32_t kTag = 0, kVersion = 8, kRect = 10, kSpriteRect = 18, kRefCount = 26;
constexpr uint32_t kPointCount = 106, kPoints = 110, kPointSize = 28;
// Byte order, stored to held and back (the rectangles at 10 and 18 as two
// u32 each).
inline constexpr uint32_t kSwap16[] = {8, 28, 30, 32, 34, 104};
inline constexpr uint32_t kSwap32[] = {0, 4, 10, 14, 18, 22, kPointCount};
// A new Path, with room for one point.
constexpr uint32_t kNewSize = 138;
static_assert(kPoints + kPointSize == kNewSize);
// 'Path' read big-endian.
constexpr uint32_t kPath = 0x50617468u;
constexpr uint16_t kCurrentVersion = 100;
}  // namespace path_record

// A point (PathPoint), from its start.
namespace path_point {
constexpr uint32_t kX = 0, kY = 2, kZ = 4, kDelay = 6;
inline constexpr uint32_t kSwap16[] = {kX, kY, kZ};
inline constexpr uint32_t kSwap32[] = {kDelay};
}  // namespace path_point
