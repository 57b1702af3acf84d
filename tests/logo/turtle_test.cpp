#include <gtest/gtest.h>

#include "turtle_fixture.h"

#include <cstring>
#include <string>

#include "host/handles.h"
#include "logo/logo_eval.h"
#include "logo/logo_run.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "logo/logo_turtle.h"
#include "platform/win/drawing/gdi.h"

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
     {{256, 171, kRed}, {237, 152, kRed}, {236, 151, kBlack}, {200, 100, kWhite}},
     41 * 41},
    // The triangle is drawn over the shape by exclusive-or.
    {"ST PAINTRECT [-50 50 50 -50]", {{256, 159, kWhite}, {250, 171, kWhite}, {240, 171, kBlack}}, -1},
    {"DOT [10 10]", {{266, 161, kBlack}, {267, 162, kWhite}}, 1},
    {"SETPENSIZE 3 0 RT 90 FD 20", {{260, 170, kBlack}, {260, 172, kBlack}, {260, 173, kWhite}}, -1},
    {"PE FD 100", {}, 0},
    {"PX FD 10 BK 10", {}, 0},
    // Arcs count clockwise from straight up: 0 to 90 is the upper right.
    {"FRAMEARC [-50 50 50 -50] 0 90",
     {{305, 170, kBlack}, {257, 121, kBlack}, {206, 171, kWhite}, {256, 220, kWhite}},
     -1},
    {"PAINTARC [-50 50 50 -50] 90 90", {{280, 195, kBlack}, {230, 195, kWhite}, {280, 150, kWhite}}, -1},
    {"FRAMERRECT [-50 50 50 -50] 20 20", {{256, 121, kBlack}, {206, 171, kBlack}, {206, 121, kWhite}}, -1},
    // In stereo both images of a line at z = 0 fall on the same pixels and
    // merge: red 0x0000FF with 0xFF7500.
    {"CS3D FD 50", {{256, 150, 0xFF75FF}, {256, 171, 0xFF75FF}, {256, 121, kBlack}, {10, 10, kBlack}}, -1},
    // Into the screen the line runs toward the centre, out of it away.
    {"PU SETX 100 PD RI 90 FD 100", {{356, 171, kBlack}, {351, 171, kBlack}, {350, 171, kWhite}}, 6},
    {"PU SETX 100 PD RO 90 FD 100", {{356, 171, kBlack}, {361, 171, kBlack}, {362, 171, kWhite}}, 6},
    // Behind the viewer nothing is drawn and nothing comes out mirrored:
    // the line is cut at the near plane and runs off to the right.
    {"PU SETX 100 PD RO 90 FD 3000", {{356, 171, kBlack}, {511, 171, kBlack}, {355, 171, kWhite}}, 156},
    {"PU SETX 100 PD SETZ -1728", {{356, 171, kBlack}, {511, 171, kBlack}, {355, 171, kWhite}}, 156},
    {"DOT [10 10 -1728] DOT [10 10 -5000]", {}, 0},
    {"DOT [10 10 0]", {{266, 161, kBlack}}, 1},
};

class PixelTable : public TurtleTest, public ::testing::WithParamInterface<PixelCase> {};

TEST_P(PixelTable, DrawsExactly) {
    const PixelCase& c = GetParam();
    EXPECT_EQ(Run(c.program), c.boxes) << c.program;
    for (const Pixel& p : c.pixels) EXPECT_EQ(At(p.x, p.y), p.rgb) << c.program << " at " << p.x << "," << p.y;
    if (c.changed >= 0) { EXPECT_EQ(CountNot(kWhite), c.changed) << c.program; }
}

INSTANTIATE_TEST_SUITE_P(Turtle, PixelTable, ::testing::ValuesIn(kPixelCases));

struct SayCase {
    const char* program;
    const char* said;
};

const SayCase kSayCases[] = {
    {"FD 100 SHOW YCOR", "100\n"},
    {"SHOW POS", "[0 0]\n"},
    {"LT 90 SHOW HEADING", "270\n"},
    {"RT 90 SHOW HEADING", "90\n"},
    {"LT 0.5 SHOW HEADING", "359\n"},
    {"RT 450 SHOW HEADING", "90\n"},
    {"SETH -90 SHOW HEADING", "270\n"},
    {"SHOW TOWARDS [100 0]", "90\n"},
    {"SHOW TOWARDS [0 -5]", "180\n"},
    {"SETPC 9 SHOW PENCOLOR", "1\n"},
    {"SETPC -1 SHOW PENCOLOR", "0\n"},
    {"SETPCRGB [250 10 10] SHOW PENCOLOR SHOW PENCOLORRGB", "2\n[250 10 10]\n"},
    {"SETPCRGB [1 2]", "Too few items in SETPCRGB\n"},
    {"SETPCRGB [1 2 3 4] SHOW PENCOLORRGB", "Too many inputs to SETPCRGB\n"},
    {"SETPCRGB 5", "SETPCRGB doesn't like 5 as input\n"},
    {"SETBG 10 SHOW BG SHOW BACKGROUNDRGB", "2\n[255 0 0]\n"},
    {"SETBACKCOLOR 10 SHOW GETBACKCOLOR SETFORECOLOR 4 SHOW GETFORECOLOR", "2\n4\n"},
    {"SHOW PEN PU SHOW PEN PE SHOW PEN PX SHOW PEN", "PENDOWN\nPENUP\nPENERASE\nPENREVERSE\n"},
    {"RT 90 FD 50 SETSCRUNCH 2 SHOW XCOR SHOW SCRUNCH", "25\n2\n"},
    {"SETSCRUNCH 1.5 SHOW SCRUNCH", "1.5\n"},
    // A scale that would divide by zero is refused and the old one kept.
    {"CATCH \"ERROR [SETSCRUNCH 0.001] SHOW SCRUNCH", "1\n"},
    {"SETSCRUNCH 0", "SETSCRUNCH doesn't like 0 as input\n"},
    {"SETPOS [1]", "SETPOS doesn't like [1] as input\n"},
    {"SETPOS []", "SETPOS doesn't like [] as input\n"},
    {"SETPOS [10 20 30 40] SHOW POS", "Too many inputs to SETPOS\n"},
    {"SETPOS [10 20] SHOW POS SETX 5 SETY -5 SHOW POS HOME SHOW POS", "[10 20]\n[5 -5]\n[0 0]\n"},
    {"FENCE SETPOS [300 0]", "Turtle out of bounds\n"},
    {"FENCE SETZ 5000", "Turtle out of bounds\n"},
    {"ST SHOW SHOWNP HT SHOW SHOWNP", "TRUE\nFALSE\n"},
    {"SHOW DOTP [0 0] FD 10 SHOW DOTP [0 0]", "FALSE\nTRUE\n"},
    // 64-bit products stay in range.
    {"FD 2000000000 FD 2000000000 SHOW YCOR", "2147483647\n"},
    {"SETPENSIZE 100000 100000 FD 5 SHOW YCOR", "5\n"},
    // The third dimension.
    {"SETH3D 0 0 30 SHOW HEADING", "[0 0 330]\n"},
    {"ROLLLEFT 30 SHOW HEADING", "[0 0 30]\n"},
    {"RI 90 FD 100 SHOW POS", "[0 0 100]\n"},
    {"SETZ 7 SHOW ZCOR SHOW POS", "7\n[0 0 7]\n"},
    {"CS3D SHOW BG ST SHOW POS", "0\n[0 0]\n"},
    {"CS3D RI 10 ST SHOW POS", "[0 0 0]\n"},
    // In stereo the pen colours answer from the left (red) pen's level.
    {"ST3D SHOW PENCOLOR SETPC 3 SHOW PENCOLOR SHOW PENCOLORRGB", "7\n2\n[109 109 109]\n"},
    {"SETFONTSIZE 12 SHOW FIRST GETFONTINFO > 5", "TRUE\n"},
    {"SHOW (TEXTWIDTH \"MM) > (TEXTWIDTH \"M)", "TRUE\n"},
    {"TEXTWIDTH [A]", "TEXTWIDTH doesn't like [A] as input\n"},
    {"PAINTRECT [1 2 3]", "PAINTRECT doesn't like [1 2 3] as input\n"},
    {"FRAMEOVAL 7", "FRAMEOVAL doesn't like 7 as input\n"},
    // Shapes far outside the window cost no more than the window.
    {"PAINTOVAL [-2000000000 2000000000 2000000000 -2000000000] SHOW DOTP [0 0]", "TRUE\n"},
    {"PAINTRRECT [-2000000000 2000000000 2000000000 -2000000000] 2000000000 2000000000 SHOW DOTP [0 0]", "TRUE\n"},
    {"WRAP PU SETX 100 PD RT 45 FD 100000 SHOW XCOR < 512", "TRUE\n"},
};

class SayTable : public TurtleTest, public ::testing::WithParamInterface<SayCase> {};

TEST_P(SayTable, Answers) { EXPECT_EQ(Say(GetParam().program), GetParam().said) << GetParam().program; }

INSTANTIATE_TEST_SUITE_P(Turtle, SayTable, ::testing::ValuesIn(kSayCases));

// Drawing leaves no drawing object behind and no context held.
TEST_F(TurtleTest, RunsEndWithNoContextAndNoObjectsLeft) {
    Run("FD 1");
    size_t objects = win::testing::LiveObjectCount();
    Run("ST CS FD 10 SETPC 2 PAINTOVAL [0 0 20 -20] FRAMEARC [0 0 20 -20] 10 50 FILL PR \"HI CS3D FD 20 HT");
    EXPECT_EQ(win::testing::LiveObjectCount(), objects);
    ASSERT_NE(gPluginTurtle, nullptr);
    EXPECT_EQ(gPluginTurtle->dc, 0u);
}

}  // namespace
}  // namespace turtle_test

namespace turtle_test {
namespace {

TEST_F(TurtleTest, FontFamiliesByNumberAndNameAndPenSizes) {
    Run("SETFONTFAMILY 21");
    ASSERT_NE(gPluginTurtle, nullptr);
    EXPECT_STREQ(gPluginTurtle->fontFace, "Helvetica");
    Run("SETFONTFAMILY 8");
    EXPECT_STREQ(gPluginTurtle->fontFace, "");
    Run("SETFONTFAMILY \"Helvetica");
    EXPECT_STREQ(gPluginTurtle->fontFace, "Helvetica");
    Run("SETFONTFAMILY \"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    EXPECT_EQ(std::string(gPluginTurtle->fontFace), "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
    Run("SETPENSIZE 0 0");
    EXPECT_EQ(gPluginTurtle->penWidth, 1);
    EXPECT_EQ(gPluginTurtle->penHeight, 1);
    // Sizes are kept as given and only drawn smaller.
    Run("SETPENSIZE 5000 3 SETFONTSIZE 100000 PR \"X");
    EXPECT_EQ(gPluginTurtle->penWidth, 5000);
    EXPECT_EQ(gPluginTurtle->fontSize, 100000);
}

// Wrapping needs an area: in an empty one the turtle goes where it was sent
// without drawing, and the run ends.
TEST_F(TurtleTest, WrapInAnEmptyWindowDrawsNothing) {
    win::HWND empty =
        win::CreateWindowEx(0, "TurtleTestWindow", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 0, 0, 0, 0, 0, nullptr);
    std::string text = "WRAP RT 30 FD 100000";
    Handle h = NewHandle(static_cast<uint32_t>(text.size()));
    std::memcpy(HLock(h), text.data(), text.size());
    HUnlock(h);
    RunLogoAction(empty, &h, 0, nullptr);
    DisposeHandle(h);
    ASSERT_NE(gPluginTurtle, nullptr);
    EXPECT_EQ(gPluginTurtle->x, 50000);
    EXPECT_EQ(gPluginTurtle->y, -86602);
    win::DestroyWindow(empty);
}

// Each leg of a wrapped line is a step of the run's budget.
TEST_F(TurtleTest, WrapLegsCountAgainstTheStepBudget) {
    SetLogoStepBudget(200);
    EXPECT_EQ(Run("WRAP RT 1 FD 2000000000\nFD 10"), "");
    EXPECT_TRUE(LogoHalted());
    SetLogoStepBudget(0);
}

// A line wrapped millions of times ends at Escape, without a budget.
TEST_F(TurtleTest, EscapeEndsALongWrap) {
    win::PostMessage(window_, win::WM_KEYDOWN, win::VK_ESCAPE, 0);
    EXPECT_EQ(Run("WRAP RT 1 FD 2000000000\nFD 10"), "");
    EXPECT_FALSE(LogoHalted());
    EXPECT_LT(CountNot(kWhite), 512 * 342);
}

}  // namespace
}  // namespace turtle_test
