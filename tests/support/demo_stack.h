// The demo stack that the player opens when it is given no stack: four
// 8-bit cards, two of them sharing a group background, graphic objects with
// PackBits and LZRW1 pictures, masks and frames, buttons and a text field.
// Every card has Back (the history) on the left and Previous in the middle;
// on the right cards 1 to 3 have Next and card 4 First (card 1 by id). The
// buttons the demo walk does not press move with transitions at speed 8.
#pragma once

#include "support/stack_builder.h"

namespace demo_stack {

constexpr int kWidth = 512;
constexpr int kHeight = 342;

// Palette indices of the demo's colours.
enum : uint8_t {
    kWhite = 0, kBlack = 1, kRed = 2, kGreen = 3, kBlue = 4, kYellow = 5, kOrange = 6,
    kGrass = 7, kBrown = 8, kPurple = 9, kSkyTop = 16, kSkyBottom = 143, kGreyFirst = 144,
};

stack_builder::Stack DemoStack();

}  // namespace demo_stack
