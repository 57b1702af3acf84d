// A fixture for the sprite engine: a white card of 128 x 64 shown on the
// headless display at a chosen depth in a palette of known colours, stored
// sprite data made into handles, and the clock moved with the player's idle
// work.
#pragma once

#include <cstdint>
#include <vector>

#include "display/display_fixture.h"
#include "host/handles.h"
#include "support/sprite_builder.h"

namespace sprite_test {
constexpr int kW = 128, kH = 64;
// Palette indices and their colours.
enum : uint8_t { kWhite = 0, kRed = 1, kGreen = 2, kBlue = 3, kBlack = 4, kYellow = 5 };
constexpr uint32_t kColour[] = {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x000000, 0xFFFF00};
// The card's Macintosh colour table, which the tests' PixPaks carry too.
sprite_builder::Bytes CardColourTable();
// A Film of kind 0 with one w x h frame per colour, side by side.
sprite_builder::Bytes BoxFilm(const std::vector<uint8_t>& colours, int w = 8, int h = 8);
// A sprite of that Film moving on the points every interval ms (fixed
// interval, path step mode 1, path loops test with one loop).
sprite_builder::Sprite PathSprite(const std::vector<sprite_builder::Point>& points, uint32_t interval,
                                  const sprite_builder::Bytes& film);
Handle ToHandle(const sprite_builder::Bytes& bytes);
}  // namespace sprite_test

class SpriteTest : public DisplayTest, public ::testing::WithParamInterface<int> {
protected:
    // The white card, with these objects, shown at the depth.
    void StartCard(int depth, const std::vector<stack_builder::Object>& objects = {});
    // Moves the clock by ms in steps of every ms, the player's idle work
    // running after each.
    void Run(int ms, int every = 5);
    // Whether the window shows colour in every pixel of the rectangle and not
    // just outside its left and top edges.
    bool ShowsBox(int left, int top, int w, int h, uint32_t colour, uint32_t around = 0xFFFFFF);
};
