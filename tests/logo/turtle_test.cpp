#include <gtest/gtest.h>

#include "turtle_fixture.h"

namespace turtle_test {
namespace {

struct PixelCase {
    const char* program;
    std::vector<Pixel> pixels;
    int changed;  // pixels no longer white; -1: not counted
    const char* boxes = "";
};

const PixelCase kPixelCases[] = {
    // The end pixel of a line is left out.
    {"FD 100", {{256, 171, kBlack}, {256, 72, kBlack}, {256, 71, kWhite}}, 100},
    {"RT 90 FD 100", {{256, 171, kBlack}, {355, 171, kBlack}, {356, 171, kWhite}}, 100},
    {"PU FD 50 PD BK 10", {{256, 121, kBlack}, {256, 130, kBlack}, {256, 131, kWhite}}, 10},
    {"FENCE FD 200", {}, 0, "Turtle out of bounds\n"},
    // 171 - 1000 wraps to 197; every row of the column but the top one.
    {"WRAP FD 1000", {{256, 1, kBlack}, {256, 341, kBlack}, {256, 0, kWhite}, {255, 200, kWhite}}, 341},
    {"SETSCRUNCH 2 RT 90 FD 50", {{256, 171, kBlack}, {355, 171, kBlack}, {356, 171, kWhite}}, 100},
    // The null pen's fill stops a pixel short on the right and at the bottom.
    {"PAINTRECT [-50 50 50 -50]",
     {{206, 121, kBlack}, {304, 219, kBlack}, {305, 219, kWhite}, {304, 220, kWhite}, {205, 121, kWhite}},
     99 * 99},
    {"INVERTRECT [-50 50 50 -50] INVERTRECT [-50 50 50 -50]", {}, 0},
    {"SETPC 2 PAINTOVAL [-50 50 50 -50]", {{256, 171, kRed}, {206, 121, kWhite}, {207, 171, kRed}}, -1},
    {"SETBG 4 ERASERECT [-10 10 10 -10]", {{246, 161, kBlue}, {264, 179, kBlue}, {265, 179, kWhite}}, 19 * 19},
    // A closed square filled from inside; its outline stays.
    {"PU SETPOS [-20 20] PD SETPOS [20 20] SETPOS [20 -20] SETPOS [-20 -20] SETPOS [-20 20] PU HOME SETPC 2 FILL",
     {{256, 171, kRed}, {237, 152, kRed}, {236, 151, kBlack}, {200, 100, kWhite}}, 41 * 41},
    // The triangle is drawn over the shape by exclusive-or.
    {"ST PAINTRECT [-50 50 50 -50]", {{256, 159, kWhite}, {250, 171, kWhite}, {240, 171, kBlack}}, -1},
    {"DOT [10 10]", {{266, 161, kBlack}, {267, 162, kWhite}}, 1},
    {"SETPENSIZE 3 0 RT 90 FD 20", {{260, 170, kBlack}, {260, 172, kBlack}, {260, 173, kWhite}}, -1},
    {"PE FD 100", {}, 0},
    {"PX FD 10 BK 10", {}, 0},
};

class PixelTable : public TurtleTest, public ::testing::WithParamInterface<PixelCase> {};

TEST_P(PixelTable, DrawsExactly) {
    const PixelCase& c = GetParam();
    EXPECT_EQ(Run(c.program), c.boxes) << c.program;
    for (const Pixel& p : c.pixels) EXPECT_EQ(At(p.x, p.y), p.rgb) << c.program << " at " << p.x << "," << p.y;
    if (c.changed >= 0) EXPECT_EQ(CountNot(kWhite), c.changed) << c.program;
}

INSTANTIATE_TEST_SUITE_P(Turtle, PixelTable, ::testing::ValuesIn(kPixelCases));

}  // namespace
}  // namespace turtle_test
