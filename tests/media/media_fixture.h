// What the media suites' cards share: a white card of the given size in a
// colour table of white, red, green, blue and black (indices 0-4; the rest
// grey).
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/picture_builder.h"
#include "support/png_picture.h"
#include "support/stack_builder.h"

namespace media_fixture {

inline std::vector<picture_builder::Colour> Colours() {
    std::vector<picture_builder::Colour> c(256, picture_builder::Colour{128, 128, 128});
    c[0] = {255, 255, 255};
    c[1] = {255, 0, 0};
    c[2] = {0, 255, 0};
    c[3] = {0, 0, 255};
    c[4] = {0, 0, 0};
    return c;
}

// The stack and its one white card (card 1, holding its picture).
inline stack_builder::Card& WhiteCard(stack_builder::Stack& s, int width, int height) {
    s.cardWidth = uint16_t(width);
    s.cardHeight = uint16_t(height);
    stack_builder::Card& c = s.AddCard(1);
    // The card's own size is the stack's, so nothing is scaled at open.
    c.width = uint16_t(width);
    c.height = uint16_t(height);
    c.bkgndKind = 1;
    c.picture = picture_builder::CardPicture(picture_builder::Rows8(width, height, [](int, int) { return uint8_t(0); }),
                                             picture_builder::ColourTable(Colours()));
    return c;
}

// Pixels of a PNG file; empty when it cannot be read.
using Picture = png_picture::Picture;
inline Picture ReadPng(const std::string& path) {
    Picture pic;
    png_picture::ReadPng(path, &pic);
    return pic;
}

// Each channel within the tolerance.
inline bool Near(uint32_t a, uint32_t b, int tolerance = 24) {
    for (int shift : {16, 8, 0})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

}  // namespace media_fixture
