// Stack files given to the fuzz targets as bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "document/stack_header.h"

namespace fuzz {

// A valid card may be 32767 pixels a side; opening one unpacks and converts
// a picture of hundreds of megabytes, seconds of honest work in an
// instrumented build that the targets' time limit would call a hang. The
// targets look at how bytes are read, so they leave such cards out.
inline bool CardFitsTimeLimit(const uint8_t* data, size_t size) {
    if (size < stack_header::kCardHeight + 2) return true;
    auto side = [&](uint32_t at) { return uint32_t(data[at]) << 8 | data[at + 1]; };  // big-endian on file
    return uint64_t(side(stack_header::kCardWidth)) * side(stack_header::kCardHeight) <= 2048u * 2048u;
}

// The input as the whole of a file; false when it cannot be written.
inline bool WriteStackFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool whole = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && whole;
}

}  // namespace fuzz
