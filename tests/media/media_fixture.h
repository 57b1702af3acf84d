// What the media suites' cards share: a white card of the given size in a
// colour table of white, red, green, blue and black (indices 0-4; the rest
// grey).
#pragma once

#include <vector>

#include "support/picture_builder.h"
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
    c.bkgndKind = 1;
    c.picture = picture_builder::CardPicture(picture_builder::Rows8(width, height, [](int, int) { return uint8_t(0); }),
                                             picture_builder::ColourTable(Colours()));
    return c;
}

}  // namespace media_fixture
