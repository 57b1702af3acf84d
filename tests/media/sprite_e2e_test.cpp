// End to end: the player plays a stack whose button starts a sprite, driven
// by an event script; the pictures it writes at fixed clock times show the
// sprite where its path has it then, at display depths 8 and 32.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "objects/action_record.h"
#include "objects/button_record.h"
#include "support/picture_builder.h"
#include "support/png_picture.h"
#include "support/sprite_builder.h"
#include "support/stack_builder.h"
#include "support/temp_folder.h"

namespace sb = sprite_builder;
namespace pb = picture_builder;
namespace f = sprite_builder::field;

namespace {

constexpr int kW = 160, kH = 100;

// Finds the player from the test binary's own place, not the working directory: a test at
// /b/tests/t gives /b/tests/../apps/swplayer.
std::string PlayerPath() {
    std::vector<char> self(4096);
    // readlink writes no terminating zero, so the string is cut to the returned length; a failure
    // (-1) gives an empty path instead of a huge size.
    ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
    std::string path(self.data(), n > 0 ? size_t(n) : 0);
    return path.substr(0, path.rfind('/')) + "/../apps/swplayer";
}

using png_picture::Picture;
using png_picture::ReadPng;

// A white card whose button starts a red 16 x 16 sprite stepping every
// 200 ms along three points.
stack_builder::Stack SpriteStack() {
    std::vector<pb::Colour> colours(256, pb::Colour{0, 0, 0});
    colours[0] = {255, 255, 255};
    // The film is 32 bits deep, so at display depth 8 its red has to come from the palette. This
    // entry is exactly that red, which lets RedBoxAt compare exact colours at both depths.
    colours[1] = {255, 0, 0};
    stack_builder::Stack s = pb::OneColourCard(kW, kH, 0, colours);
    stack_builder::Card& c = s.cards[0];
    sb::Film film;
    film.frames = {{{0, 0, 16, 16}}};
    film.block1 = sb::PixPak(16, 16, 32, sb::Rows(16, 16, 32, [](int, int) { return 0xFF0000u; }));
    sb::Sprite sprite;
    sprite.dest = {0, 0, 16, 16};
    // Continue test 0 sets no end: the sprite keeps going round its points.
    sprite.U16(f::kAnimationKind, 2).U16(f::kContinueTest, 0).U32(f::kFrameLimit, 1);
    sprite.U16(f::kPathTiming, 2).U16(f::kPathStepMode, 1).U32(f::kPathInterval, 200).U32(f::kPathIncrement, 1);
    sprite.U32(f::kPointLimit, 3);
    sprite.path = sb::BuildPath({{10, 10}, {50, 30}, {90, 50}});
    sprite.film = sb::BuildFilm(film);
    // The script's click at 135, 87 must fall inside this rectangle. The path's last box covers 90
    // to 105 across and 50 to 65 down, so the button stays clear of the pixels the test reads.
    stack_builder::Object b = stack_builder::Button(2, {120, 80, 150, 95}, "Go");
    b.U16(button_record::kActionFlags, 0x80)
        .U16(button_record::kShape, 2)
        .U16(button_record::kLook, 0x08)
        .U16(button_record::kTextColour, 2)
        .U16(button_record::kFillColour, 1)
        .U16(button_record::kSpeed, 8);
    b.Add(stack_builder::Action(action_record::kAnimation)
              .R(action_record::kRect, {0, 0, 16, 16})
              .Data(sb::BuildSprite(sprite)));
    c.Add(b);
    return s;
}

// Wants all 256 pixels exactly red, and white just left and right of the top row, so a box one
// pixel off fails. x must be at least 1, as x - 1 is read.
bool RedBoxAt(const Picture& p, int x, int y) {
    for (int dy = 0; dy < 16; ++dy)
        for (int dx = 0; dx < 16; ++dx)
            if (p.At(x + dx, y + dy) != 0xFF0000u) return false;
    return p.At(x - 1, y) == 0xFFFFFFu && p.At(x + 16, y) == 0xFFFFFFu;
}

class SpriteEndToEnd : public ::testing::TestWithParam<int> {};

TEST_P(SpriteEndToEnd, TheButtonsSpriteIsWhereItsPathHasItAtEachTime) {
    swtest::TempFolder folder;
    std::string stack = folder.Write("sprite.skx", "");
    {
        std::vector<uint8_t> bytes = stack_builder::Build(SpriteStack()).bytes;
        // The stream is a temporary, closed at the end of this statement, so the stack is written
        // out before the player opens it.
        std::ofstream(stack, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // The click at 100 ms starts the sprite: its steps fall due 200 ms apart.
    std::string script = folder.Write("play.txt",
                                      "wait 100\n"
                                      "click 135 87\n"
                                      "wait 50\n"
                                      "png " +
                                          folder / "start.png" +
                                          "\n"
                                          "wait 250\n"
                                          "png " +
                                          folder / "one.png" +
                                          "\n"
                                          "wait 250\n"
                                          "png " +
                                          folder / "two.png" +
                                          "\n"
                                          "wait 1000\n"
                                          "png " +
                                          folder / "end.png" + "\n");
    std::string command = PlayerPath() + " --events " + script + " --depth " + std::to_string(GetParam()) + " " +
                          stack + " > " + folder / "out.txt" + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << swtest::TempFolder::Read(folder / "out.txt");
    Picture start, one, two, end;
    ASSERT_TRUE(ReadPng(folder / "start.png", &start));
    ASSERT_TRUE(ReadPng(folder / "one.png", &one));
    ASSERT_TRUE(ReadPng(folder / "two.png", &two));
    ASSERT_TRUE(ReadPng(folder / "end.png", &end));
    ASSERT_EQ(start.width, kW);
    // Steps fall due at 300, 500, 700 ms and so on. The pictures at 150, 400 and 650 ms therefore
    // show points 0, 1 and 2. The last, at 1650 ms, follows the seventh step at 1500: 7 mod 3 is
    // 1, so the box is back at 50, 30 and the picture differs from two.png.
    EXPECT_TRUE(RedBoxAt(start, 10, 10));
    EXPECT_TRUE(RedBoxAt(one, 50, 30));
    // The point just left must be card again, with nothing of the box staying behind.
    EXPECT_EQ(one.At(10, 10), 0xFFFFFFu);
    EXPECT_TRUE(RedBoxAt(two, 90, 50));
    EXPECT_EQ(two.At(50, 30), 0xFFFFFFu);
    // Round again and on, for ever.
    EXPECT_NE(end.rgb, two.rgb);
}

INSTANTIATE_TEST_SUITE_P(Depths, SpriteEndToEnd, ::testing::Values(8, 32));

}  // namespace
