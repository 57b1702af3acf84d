/*
 * Encodes pictures, masks and colour tables into the big-endian records that test stacks hold.
 * Pixels start as a function, become padded rows in Rows8, and are then packed: CardPicture strips
 * the equal ends and uses LZRW1 on the rest, while GraphicObject takes PackBits or one LZRW1 block
 * per row. Row sizes all come from MacRowBytes, so rows passed between these functions must keep
 * its padding.
 */
#include "support/picture_builder.h"

#include <algorithm>

#include "display/graphic_record.h"

namespace picture_builder {

namespace {
void Put16(Bytes* b, uint16_t v) {
    b->push_back(uint8_t(v >> 8));
    b->push_back(uint8_t(v));
}
void Put32(Bytes* b, uint32_t v) {
    Put16(b, uint16_t(v >> 16));
    Put16(b, uint16_t(v));
}
}  // namespace

// Widths round up to 16 pixels: 9 pixels at 8 bits take 16 bytes, 17 pixels at 1 bit take 4.
int MacRowBytes(int bpp, int width) { return (width + 15) / 16 * 2 * bpp; }

Bytes ColourTable(const std::vector<Colour>& colours) {
    Bytes b;
    Put32(&b, 0);
    Put16(&b, 0);
    // The head holds the last index, not the count, so at least one colour is needed.
    Put16(&b, uint16_t(colours.size() - 1));
    for (size_t i = 0; i < colours.size(); ++i) {
        Put16(&b, uint16_t(i));
        // Times 257 repeats the byte in both halves: 0xDC becomes 0xDCDC, and 255 becomes the full
        // 65535.
        Put16(&b, uint16_t(colours[i].r * 257));
        Put16(&b, uint16_t(colours[i].g * 257));
        Put16(&b, uint16_t(colours[i].b * 257));
    }
    return b;
}

// Equal bytes become a count byte of 1 - run and the value; other stretches become length - 1 and
// the bytes themselves. 5 5 5 7 8 packs to FE 05 01 07 08. Both kinds stop at 128, so the count
// byte never becomes -128, which PackBits reserves.
Bytes PackBits(const Bytes& raw) {
    Bytes out;
    size_t i = 0, n = raw.size();
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < 128 && raw[i + run] == raw[i]) ++run;
        if (run >= 2) {
            out.push_back(uint8_t(int8_t(1 - int(run))));
            out.push_back(raw[i]);
            i += run;
            continue;
        }
        size_t start = i, count = 0;
        // A literal stretch ends just before two equal bytes, which the next round packs as a run.
        // It takes at least one byte, because a run of two or more was handled above.
        while (i < n && count < 128 && !(i + 1 < n && raw[i + 1] == raw[i])) {
            ++i;
            ++count;
        }
        out.push_back(uint8_t(count - 1));
        out.insert(out.end(), raw.begin() + long(start), raw.begin() + long(start + count));
    }
    return out;
}

// After a 4-byte head come groups of up to 16 items, each behind a control word, low byte first,
// whose set bits mark copies. Ten bytes of 7 give the head 00 00 00 00, control 02 00, the literal
// 07, and the copy 06 01: nine bytes from one back.
Bytes LZRW1(const Bytes& raw) {
    Bytes out = {0, 0, 0, 0};
    size_t control = 0;
    // Sixteen means no group is open, so the first item starts one; empty input opens none and
    // leaves just the head.
    int items = 16;
    uint16_t bits = 0;
    auto flush = [&]() {
        if (items == 16) return;
        out[control] = uint8_t(bits);
        out[control + 1] = uint8_t(bits >> 8);
    };
    size_t i = 0;
    while (i < raw.size()) {
        if (items == 16) {
            control = out.size();
            out.push_back(0);
            out.push_back(0);
            items = 0;
            bits = 0;
        }
        size_t bestLength = 0, bestOffset = 0;
        size_t maxLength = std::min<size_t>(18, raw.size() - i);
        // Distances stop at 4095, the most 12 bits hold, and matches at 18, since length - 3 has
        // four bits. Of equally long matches the nearest wins. A match may run into the bytes it
        // is producing, which is how a distance of 1 repeats a byte.
        for (size_t back = 1; back <= 4095 && back <= i && maxLength >= 3; ++back) {
            size_t k = 0;
            while (k < maxLength && raw[i - back + k] == raw[i + k]) ++k;
            if (k > bestLength) {
                bestLength = k;
                bestOffset = back;
                if (k == maxLength) break;
            }
        }
        if (bestLength >= 3) {
            // Distance 0x123 with length 5 is written 12 23: the high distance bits, length - 3,
            // then the low byte.
            out.push_back(uint8_t(((bestOffset & 0xF00) >> 4) | (bestLength - 3)));
            out.push_back(uint8_t(bestOffset & 0xFF));
            bits = uint16_t(bits | (1u << items));
            i += bestLength;
        } else {
            out.push_back(raw[i]);
            ++i;
        }
        if (++items == 16) {
            out[control] = uint8_t(bits);
            out[control + 1] = uint8_t(bits >> 8);
        }
    }
    flush();
    // Data that would grow is stored raw behind a head starting with 1, so a block is at most 4
    // bytes longer than its input.
    if (out.size() > raw.size() + 4) {
        out = {1, 0, 0, 0};
        out.insert(out.end(), raw.begin(), raw.end());
    }
    return out;
}

// Every row is packed alone, and bytes 2 and 3 of its head get the block's whole length, head
// included. Bytes after the last full row are left out.
Bytes RowBlocks(const Bytes& rows, int rowBytes) {
    Bytes out;
    for (size_t at = 0; at + size_t(rowBytes) <= rows.size(); at += size_t(rowBytes)) {
        Bytes block = LZRW1(Bytes(rows.begin() + long(at), rows.begin() + long(at) + rowBytes));
        block[2] = uint8_t(block.size() >> 8);
        block[3] = uint8_t(block.size());
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

Bytes Rows8(int width, int height, const std::function<uint8_t(int, int)>& pixel) {
    int row = MacRowBytes(8, width);
    Bytes b(size_t(row) * size_t(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) b[size_t(y) * size_t(row) + size_t(x)] = pixel(x, y);
    return b;
}

// Runs of equal 4-byte units at both ends go into the prefix as value and byte length, and only
// the middle is packed. Units A A B C D D give A, 8, D, 8 and the data of B C. In a picture of one
// value the head run takes everything and the tail is 0. Rows8 output always divides into whole
// units.
stack_builder::Picture CardPicture(const Bytes& rows, const Bytes& colourTable) {
    stack_builder::Picture p;
    p.format = 2;
    p.colourTable = colourTable;
    size_t units = rows.size() / 4;
    auto unit = [&](size_t u) {
        return uint32_t(rows[4 * u]) << 24 | uint32_t(rows[4 * u + 1]) << 16 | uint32_t(rows[4 * u + 2]) << 8 |
               rows[4 * u + 3];
    };
    size_t head = 0;
    while (head < units && unit(head) == unit(0)) ++head;
    size_t tail = 0;
    if (head < units)
        while (head + tail < units && unit(units - 1 - tail) == unit(units - 1)) ++tail;
    p.prefix[0] = units ? unit(0) : 0;
    p.prefix[1] = uint32_t(head * 4);
    p.prefix[2] = units ? unit(units - 1) : 0;
    p.prefix[3] = uint32_t(tail * 4);
    p.data = LZRW1(Bytes(rows.begin() + long(head * 4), rows.end() - long(tail * 4)));
    return p;
}

// The picture is a single run, so its packed data is only an LZRW1 head.
stack_builder::Stack OneColourCard(int width, int height, uint8_t index, const std::vector<Colour>& colours) {
    stack_builder::Stack s;
    s.cardWidth = width;
    s.cardHeight = height;
    stack_builder::Card& c = s.AddCard(1);
    c.bkgndKind = 1;
    c.picture = CardPicture(Rows8(width, height, [index](int, int) { return index; }), ColourTable(colours));
    return s;
}

Bytes MaskBlock(int width, int height, const std::function<bool(int, int)>& inside) {
    Bytes b;
    Put16(&b, uint16_t(width));
    Put16(&b, uint16_t(height));
    Put16(&b, 0);
    Put16(&b, 0);
    // Eight bytes are written so far; zeros extend the head to 24.
    b.resize(24, 0);
    int row = (width + 31) / 32 * 4;
    for (int y = 0; y < height; ++y) {
        Bytes r(size_t(row), 0);
        for (int x = 0; x < width; ++x)
            if (inside(x, y)) r[size_t(x / 8)] = uint8_t(r[size_t(x / 8)] | (0x80 >> (x % 8)));
        b.insert(b.end(), r.begin(), r.end());
    }
    b.push_back(0);
    return b;
}

stack_builder::Object GraphicObject(uint16_t id, stack_builder::Rect rect, const Bytes& rows8, bool lzrw1Rows,
                                    const Bytes& mask, uint16_t frameWidth, uint16_t frameColour, int pictureWidth) {
    stack_builder::Object o = stack_builder::Graphic(id, rect);
    // A pictureWidth other than 0 lets the picture differ in width from the object's rectangle. It
    // must match the width rows8 was built with, because the height is worked out from it.
    int width = pictureWidth ? pictureWidth : rect.right - rect.left;
    int height = int(rows8.size()) / MacRowBytes(8, width);
    o.rects[30] = {0, 0, int16_t(width), int16_t(height)};
    uint16_t flags = lzrw1Rows ? 0x10 : 0;
    if (!mask.empty()) flags |= 0x02;
    o.U16(graphic_record::kFrameWidth, frameWidth)
        .U16(graphic_record::kFrameColour, frameColour)
        .U16(graphic_record::kPictureFlags, flags)
        .U16(graphic_record::kDepth, 8);
    // Row blocks are packed row by row, but PackBits takes all rows as one stream, so a run may
    // cross a row's end.
    o.body = lzrw1Rows ? RowBlocks(rows8, MacRowBytes(8, width)) : PackBits(rows8);
    o.mask = mask;
    // The pad flag is set when 80 plus body and mask is odd.
    o.pad = ((80 + o.body.size() + o.mask.size()) & 1) != 0;
    return o;
}

}  // namespace picture_builder
