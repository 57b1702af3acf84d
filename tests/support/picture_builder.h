// Stored picture forms for test and demo stacks, written here from the
// format tables alone: PackBits runs, LZRW1 blocks (a plain greedy encoder),
// the row-block form, card picture blocks with fill runs, mask blocks and
// colour tables.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/stack_builder.h"

namespace picture_builder {

using Bytes = std::vector<uint8_t>;

struct Colour {
    uint8_t r = 0, g = 0, b = 0;
};

// ((width + 15) / 16) x 2 x bpp.
int MacRowBytes(int bpp, int width);

// A Macintosh colour table of the colours (16-bit components, value i).
Bytes ColourTable(const std::vector<Colour>& colours);

// PackBits over the bytes taken as one string.
Bytes PackBits(const Bytes& raw);
// One LZRW1 block of the bytes (compressed items; the copied form when
// compression does not pay).
Bytes LZRW1(const Bytes& raw);
// One LZRW1 block per row of rowBytes, each with its length in head bytes 2-3.
Bytes RowBlocks(const Bytes& rows, int rowBytes);

// 8-bit Macintosh rows of a picture: pixel(x, y) -> palette index.
Bytes Rows8(int width, int height, const std::function<uint8_t(int, int)>& pixel);

// A card picture block (format 2) of top-down Macintosh rows: head and tail
// fill runs of whole 4-byte units, the middle as one LZRW1 block.
stack_builder::Picture CardPicture(const Bytes& rows, const Bytes& colourTable);
// A stack of width x height with one card (id 1) whose own picture is the
// colour at index everywhere.
stack_builder::Stack OneColourCard(int width, int height, uint8_t index, const std::vector<Colour>& colours);

// A stored mask block: inside(x, y) sets a pixel.
Bytes MaskBlock(int width, int height, const std::function<bool(int, int)>& inside);

// A graphic object of an 8-bit picture pictureWidth wide (the rectangle's
// width when 0); lzrw1Rows selects the row-block form (else PackBits); with
// a mask the picture flag 0x02 is set.
stack_builder::Object GraphicObject(uint16_t id, stack_builder::Rect rect, const Bytes& rows8, bool lzrw1Rows,
                                    const Bytes& mask, uint16_t frameWidth, uint16_t frameColour, int pictureWidth = 0);

}  // namespace picture_builder
