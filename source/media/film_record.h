// The Film of a sprite: its frames and their masks. Stored big-endian inside
// a flattened sprite; fields marked runtime are filled when it is rebuilt.
#pragma once

#include <cstdint>

namespace film_record {
constexpr uint32_t kTag = 0, kVersion = 8, kRect = 10, kSpriteRect = 18, kRefCount = 26;
constexpr uint32_t kHandle = 28, kKind = 32, kMaskMode = 34, kMirrorPrepared = 38;
constexpr uint32_t kMirrored = 39, kTransparent = 40, kFrameCount = 46;
constexpr uint32_t kMethods = 70, kMethodCount = 16;
// Runtime pictures: each handle, then its record while locked.
constexpr uint32_t kMainPicture = 134, kMirrorPicture = 142, kSecondPicture = 150;
constexpr uint32_t kMaskPicture = 158;
constexpr uint32_t kBlock1Length = 166, kBlock2Length = 170, kBlock3Length = 174;
constexpr uint32_t kKeepMirror = 178, kMirrorHorizontal = 179, kMirrorVertical = 180;
// Frame entries, (count + 1) of them; the stored blocks follow them.
constexpr uint32_t kFrames = 242, kFrameSize = 120;
// Byte order, stored to held and back (the rectangles at 10 and 18 as two
// u32 each).
inline constexpr uint32_t kSwap16[] = {8, 32, 34, 40, 42, 44};
inline constexpr uint32_t kSwap32[] = {0, 4, 10, 14, 18, 22, 46, 58, 62, 166, 170, 174};
// A new Film: the head and the one entry that is not a frame.
constexpr uint32_t kNewSize = 362;
static_assert(kFrames + kFrameSize == kNewSize);
// 'Film' read big-endian.
constexpr uint32_t kFilm = 0x46696C6Du;
constexpr uint16_t kCurrentVersion = 100;
// Kinds 0 and 1 keep the frames side by side in one picture; kind 2 the
// first frame and a delta for each later one.
constexpr uint16_t kKindDelta = 2;
// Mask mode: every frame has a mask bitmap.
constexpr uint16_t kMaskModePerFrame = 2;
}  // namespace film_record

// A frame entry (FilmFrame), from its start.
namespace film_frame {
constexpr uint32_t kRect = 0, kSecondRect = 8, kOffset = 16, kMask = 44, kMaskOrigin = 48;
constexpr uint32_t kMirrorMask = 52, kMirrorMaskOrigin = 56, kDeltaOffset = 60;
constexpr uint32_t kDeltaLength = 64;
// Byte order, stored to held and back, and the rectangles reordered between
// Macintosh and held order.
inline constexpr uint32_t kSwap16[] = {16, 18, 20, 22, 24, 26, 80};
inline constexpr uint32_t kSwap32[] = {28, 32, 60, 64, 68, 72, 76};
inline constexpr uint32_t kFlipRects[] = {kRect, kSecondRect};
}  // namespace film_frame
