// Frame animations for test and demo stacks, written from the format table:
// an 18-byte head, frame 1 packed whole with PackBits over Macintosh rows,
// later frames as delta pairs, each frame behind a 16-byte head whose u32 at
// 8 is its whole length.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace frame_builder {

using Bytes = std::vector<uint8_t>;

struct Animation {
    int16_t width = 16, height = 4;
    uint16_t delay = 6, plays = 1, depth = 8, flags = 0;
    std::vector<Bytes> frames;  // each frame's data after its head
};

// The data as a stack stores them (heads big-endian), or as they stand in a
// loaded card (head and frame heads in host order).
Bytes Build(const Animation& a, bool hostOrder);

// Frame 1: the top-down Macintosh rows packed.
Bytes FirstFrame(const Bytes& macRows);
// 16-bit pairs writing each value at its byte offset in Macintosh rows,
// offsets in rising order; marker pairs carry the base past 32767.
Bytes Delta16(const std::vector<std::pair<uint32_t, uint16_t>>& writes);
// 32-bit pairs at byte offsets of the device-independent rows.
Bytes Delta32(const std::vector<std::pair<uint32_t, uint32_t>>& writes);

}  // namespace frame_builder
