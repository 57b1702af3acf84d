/*
 * Writes sprite records and the blocks they contain as big-endian bytes. Most builders make a
 * zeroed head of fixed size, put fields at their offsets, append the variable blocks and store
 * lengths that match them, so a field not set reads as zero. Rows makes the pixels that PixPak
 * compresses; finished Films and Paths go as plain bytes into BuildSprite. The adjust values
 * change just the stored counts and lengths, never the bytes that follow.
 */
#include "support/sprite_builder.h"

#include "support/picture_builder.h"

namespace sprite_builder {

namespace {

// Overwrites in place: both bytes must exist already.
void Put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}

void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// Stored rectangles are top, left, bottom, right.
void PutRect(Bytes& b, size_t at, const Rect& r) {
    Put16(b, at, uint16_t(r.top));
    Put16(b, at + 2, uint16_t(r.left));
    Put16(b, at + 4, uint16_t(r.bottom));
    Put16(b, at + 6, uint16_t(r.right));
}

void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

}  // namespace

Bytes Rows(int width, int height, int depth, const std::function<uint32_t(int, int)>& pixel) {
    int row = picture_builder::MacRowBytes(depth, width);
    Bytes b(size_t(row) * size_t(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t v = pixel(x, y);
            size_t at = size_t(y) * size_t(row);
            if (depth == 1) {
                // The leftmost pixel is the high bit: x = 10 sets 0x20 in byte 1 of the row.
                if (v) b[at + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
            } else if (depth == 8) {
                b[at + size_t(x)] = uint8_t(v);
            } else if (depth == 16) {
                // Keeps the top 5 bits of each component: 0xFF8000 gives 31, 16, 0 and is stored
                // as 0x7E00.
                uint16_t p = uint16_t(((v >> 19) & 31) << 10 | ((v >> 11) & 31) << 5 | ((v >> 3) & 31));
                Put16(b, at + size_t(2 * x), p);
            } else {
                Put32(b, at + size_t(4 * x), v & 0xFFFFFF);
            }
        }
    return b;
}

// Type 6 takes PackBits and any other type the row blocks. The lengths are put in last, when the
// colour table and pixels have their final sizes.
Bytes PixPak(int width, int height, int depth, const Bytes& rows, uint16_t type, const Bytes& colourTable) {
    Bytes pixels = type == 6 ? picture_builder::PackBits(rows)
                             : picture_builder::RowBlocks(rows, picture_builder::MacRowBytes(depth, width));
    Bytes b(58, 0);
    b[0] = 'P', b[1] = 'P', b[2] = 'a', b[3] = 'k';
    Append(b, colourTable);
    Append(b, pixels);
    // Padded before the total length is taken; the pixel length at 30 leaves the pad byte out.
    if (b.size() & 1) b.push_back(0);
    Put32(b, 4, uint32_t(b.size()));
    Put16(b, 8, 100);
    Put16(b, 10, uint16_t(width));
    Put16(b, 12, uint16_t(height));
    Put16(b, 14, uint16_t(depth));
    // A row size rounded up to 4 bytes, worked out apart from MacRowBytes: 10 pixels at 8 bits
    // give (80 + 31) / 32 * 4 = 12.
    Put32(b, 20, uint32_t((width * depth + 31) / 32 * 4));
    Put16(b, 24, type);
    Put32(b, 26, uint32_t(colourTable.size()));
    Put32(b, 30, uint32_t(pixels.size()));
    return b;
}

// The base only moves forward, so the writes must come in rising order of offset. Offset 70000
// takes two markers, which bring the base to 65536, and is then stored as 4464 (0x1170).
Bytes Delta(const std::vector<std::pair<uint32_t, uint16_t>>& writes) {
    Bytes b;
    uint32_t base = 0;
    for (auto [offset, value] : writes) {
        while (offset - base >= 32768) {
            // A stored offset stays below 0x8000, so the marker's set top bit cannot be mistaken
            // for one.
            b.insert(b.end(), {0x80, 0x01, 0, 0});
            base += 32768;
        }
        uint32_t o = offset - base;
        b.insert(b.end(), {uint8_t(o >> 8), uint8_t(o), uint8_t(value >> 8), uint8_t(value)});
    }
    return b;
}

Bytes BuildFilm(const Film& f) {
    size_t n = f.frames.size();
    // Room for one 120-byte record more than there are frames; the last stays zero. Two frames put
    // block1 at 242 + 3 * 120 = 602.
    Bytes b(242 + (n + 1) * 120, 0);
    b[0] = 'F', b[1] = 'i', b[2] = 'l', b[3] = 'm';
    Put16(b, 8, 100);
    Put16(b, 26, 1);
    Put16(b, 32, f.kind);
    Put16(b, 34, f.maskMode);
    Put32(b, 46, uint32_t(int64_t(n) + f.countAdjust));
    Put32(b, 166, uint32_t(f.block1.size()));
    Put32(b, 170, uint32_t(f.block2.size()));
    Put32(b, 174, uint32_t(f.block3.size()));
    b[178] = f.keepMirror;
    for (size_t i = 0; i < n; ++i) {
        size_t at = 242 + i * 120;
        const Frame& fr = f.frames[i];
        PutRect(b, at, fr.rect);
        PutRect(b, at + 8, fr.rect);
        Put16(b, at + 16, uint16_t(fr.dx));
        Put16(b, at + 18, uint16_t(fr.dy));
        // Taken as given: the caller must make the offsets and lengths agree with the block that
        // holds the delta data.
        Put32(b, at + 60, fr.deltaOffset);
        Put32(b, at + 64, fr.deltaLength);
    }
    Append(b, f.block1);
    Append(b, f.block2);
    Append(b, f.block3);
    return b;
}

// 28 bytes a point after a 110-byte head, so two points make 166 bytes. countAdjust makes the
// stored count differ from the points present.
Bytes BuildPath(const std::vector<Point>& points, int64_t countAdjust) {
    Bytes b(110 + points.size() * 28, 0);
    b[0] = 'P', b[1] = 'a', b[2] = 't', b[3] = 'h';
    Put16(b, 8, 100);
    Put16(b, 26, 1);
    Put32(b, 106, uint32_t(int64_t(points.size()) + countAdjust));
    for (size_t i = 0; i < points.size(); ++i) {
        size_t at = 110 + i * 28;
        Put16(b, at, uint16_t(points[i].x));
        Put16(b, at + 2, uint16_t(points[i].y));
        Put16(b, at + 4, uint16_t(points[i].z));
        Put32(b, at + 6, points[i].delay);
    }
    return b;
}

Bytes BuildSprite(const Sprite& s) {
    Bytes b(600, 0);
    b[0] = 'S', b[1] = 'p', b[2] = 'r', b[3] = 't';
    Put16(b, 8, 100);
    b[10] = 'S', b[11] = 'p', b[12] = 'r', b[13] = 't';
    Put32(b, 18, 0x3F3F3F3Fu);
    Put32(b, 280, 100);
    Put32(b, 296, 1);
    Put32(b, 368, 100);
    Put32(b, 384, 1);
    PutRect(b, 188, s.dest);
    // Set fields come after the defaults and the rectangle, so they win over both, and wider
    // fields win where they overlap narrower ones. Offsets must lie within the 600 bytes. The
    // block lengths and the total length are written later and cannot be set this way.
    for (auto [o, v] : s.u8) b[size_t(o)] = v;
    for (auto [o, v] : s.u16) Put16(b, size_t(o), v);
    for (auto [o, v] : s.u32) Put32(b, size_t(o), v);
    Put32(b, 452, uint32_t(int64_t(s.blockA.size()) + s.lengthAdjust[0]));
    Put32(b, 456, uint32_t(int64_t(s.path.size()) + s.lengthAdjust[1]));
    Put32(b, 460, uint32_t(int64_t(s.film.size()) + s.lengthAdjust[2]));
    Append(b, s.blockA);
    Append(b, s.path);
    Append(b, s.film);
    if (b.size() & 1) b.push_back(0);
    Put32(b, 4, uint32_t(b.size()));
    return b;
}

}  // namespace sprite_builder
