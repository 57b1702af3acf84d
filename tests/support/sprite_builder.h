// Stored sprite forms for tests and the demo, written here from the format
// tables alone: PixPaks, Films (kinds 0 to 2), Paths, delta frames and
// sprite records with their blocks, all big-endian.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace sprite_builder {

using Bytes = std::vector<uint8_t>;

struct Rect {
    int16_t left = 0, top = 0, right = 0, bottom = 0;
};

// Macintosh rows, top first, of a picture: pixel(x, y) gives the palette
// index at 8 bits, 0 (white) or 1 at 1 bit, 0xRRGGBB at 16 and 32 bits
// (stored as big-endian 5-5-5 and as 0, red, green, blue).
Bytes Rows(int width, int height, int depth, const std::function<uint32_t(int, int)>& pixel);

// A PixPak of the rows: type 4 (one LZRW1 block per row) or 6 (PackBits),
// kept to an even length that its total length counts.
Bytes PixPak(int width, int height, int depth, const Bytes& rows, uint16_t type = 4, const Bytes& colourTable = {});

// A delta frame: (byte offset in Macintosh rows, 16-bit value) pairs, with
// marker pairs where an offset needs the base moved on.
Bytes Delta(const std::vector<std::pair<uint32_t, uint16_t>>& writes);

struct Frame {
    Rect rect;
    int16_t dx = 0, dy = 0;
    uint32_t deltaOffset = 0, deltaLength = 0;
};

struct Film {
    uint16_t kind = 0, maskMode = 0;
    uint8_t keepMirror = 0;
    std::vector<Frame> frames;
    Bytes block1, block2, block3;
    int64_t countAdjust = 0;  // added to the stored frame count (damage)
};
Bytes BuildFilm(const Film& film);

struct Point {
    int16_t x = 0, y = 0, z = 0;
    uint32_t delay = 0;
};
Bytes BuildPath(const std::vector<Point>& points, int64_t countAdjust = 0);

// A sprite record: the created defaults (version 100, key type 'Sprt',
// both loops wanted 1, delay scale 100), the fields set, then block A, the
// Path and the Film with their lengths.
struct Sprite {
    std::map<int, uint8_t> u8;
    std::map<int, uint16_t> u16;
    std::map<int, uint32_t> u32;
    Rect dest;
    Bytes blockA, path, film;
    int64_t lengthAdjust[3] = {0, 0, 0};  // added to the stored lengths (damage)

    Sprite& U8(int o, uint8_t v) {
        u8[o] = v;
        return *this;
    }
    Sprite& U16(int o, uint16_t v) {
        u16[o] = v;
        return *this;
    }
    Sprite& U32(int o, uint32_t v) {
        u32[o] = v;
        return *this;
    }
};
Bytes BuildSprite(const Sprite& sprite);

// Field offsets of the sprite record used by tests and the demo.
namespace field {
constexpr int kAnimationKind = 50, kContinueTest = 52, kSeconds = 84, kRestart = 124, kShowOnCard = 130;
constexpr int kVisibleAfterStop = 131, kTrailAtStart = 133, kTrailAtOtherEnd = 134, kInFrontAtStart = 136;
constexpr int kInFrontAtOtherEnd = 137, kMirrorAtFirst = 138, kMirrorAtLast = 139, kLayerMode = 140;
constexpr int kLayerNumber = 142, kTurnFromLast = 150, kTurnOtherwise = 156, kFrameTiming = 244;
constexpr int kFrameStepMode = 272, kFramesFollowPath = 274, kFrameInterval = 276, kFrameIncrement = 288;
constexpr int kFrameLoops = 296, kStartFrame = 304, kFirstFrame = 308, kFrameLimit = 312;
constexpr int kPathTiming = 332, kPathIntervalSource = 334, kPathStepMode = 360, kPathInterval = 364;
constexpr int kDelayScale = 368, kPathIncrement = 376, kPathLoops = 384, kStartPoint = 392;
constexpr int kFirstPoint = 396, kPointLimit = 400;
}  // namespace field

}  // namespace sprite_builder
