// The pixels of a PNG file the programs wrote, for end-to-end tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace png_picture {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // red, green, blue, rows top first
    // 0x00RRGGBB; 0xFFFFFFFF outside the picture.
    uint32_t At(int x, int y) const;
    bool operator==(const Picture& o) const { return width == o.width && height == o.height && rgb == o.rgb; }
};

// False when the file cannot be read or decoded.
bool ReadPng(const std::string& path, Picture* out);

}  // namespace png_picture
