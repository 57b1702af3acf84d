// 'Icon' resource data for tests, written from the icon file layout: the
// six-byte head, 16-byte directory entries, then the first image's 40-byte
// info header (its height the image's own), colour table, colour rows and
// mask rows, both bottom-up.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace icon_builder {

using Bytes = std::vector<uint8_t>;

struct Colour {
    uint8_t r = 0, g = 0, b = 0;
};

// Where the parts of a built icon begin.
struct Layout {
    size_t header = 0, table = 0, image = 0, mask = 0, end = 0;
};

inline void Put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
inline void Put32(Bytes& b, size_t at, uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

// pixel(x, y) is the value of the pixel counted from the top row;
// transparent(x, y) sets its mask bit.
inline Bytes Icon(int width, int height, int bits, const std::vector<Colour>& table,
                  const std::function<uint32_t(int, int)>& pixel, const std::function<bool(int, int)>& transparent,
                  Layout* layout = nullptr, uint16_t images = 1) {
    size_t header = 6 + 16 * size_t(images);
    size_t rowBytes = ((size_t(width) * bits + 31) / 32) * 4;
    size_t maskRow = ((size_t(width) + 31) / 32) * 4;
    size_t tableAt = header + 40, imageAt = tableAt + 4 * table.size();
    size_t maskAt = imageAt + rowBytes * height, end = maskAt + maskRow * height;
    Bytes b(end, 0);
    Put16(b, 2, 1);
    Put16(b, 4, images);
    b[6] = uint8_t(width);
    b[7] = uint8_t(height);
    b[8] = uint8_t(table.size());
    Put16(b, 10, 1);
    Put16(b, 12, uint32_t(bits));
    Put32(b, 14, uint32_t(end - header));
    Put32(b, 18, uint32_t(header));
    Put32(b, header, 40);
    Put32(b, header + 4, uint32_t(width));
    Put32(b, header + 8, uint32_t(height));
    Put16(b, header + 12, 1);
    Put16(b, header + 14, uint32_t(bits));
    Put32(b, header + 32, uint32_t(table.size()));
    for (size_t i = 0; i < table.size(); ++i) {
        b[tableAt + 4 * i] = table[i].b;
        b[tableAt + 4 * i + 1] = table[i].g;
        b[tableAt + 4 * i + 2] = table[i].r;
    }
    for (int y = 0; y < height; ++y) {
        size_t row = imageAt + rowBytes * size_t(height - 1 - y);
        size_t mrow = maskAt + maskRow * size_t(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            uint32_t v = pixel(x, y);
            switch (bits) {
            case 1:
                if (v) b[row + x / 8] |= uint8_t(0x80 >> (x % 8));
                break;
            case 4: b[row + x / 2] |= uint8_t(x % 2 ? (v & 15) : (v & 15) << 4); break;
            case 8: b[row + x] = uint8_t(v); break;
            case 24:
                b[row + 3 * x] = uint8_t(v);
                b[row + 3 * x + 1] = uint8_t(v >> 8);
                b[row + 3 * x + 2] = uint8_t(v >> 16);
                break;
            default: break;
            }
            if (transparent(x, y)) b[mrow + x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    }
    if (layout) *layout = Layout{header, tableAt, imageAt, maskAt, end};
    return b;
}

}  // namespace icon_builder
