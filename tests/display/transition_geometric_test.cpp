// The planned-copy effects: their steps and what each step shows, and every
// one over rects of every awkward size.
#include <gtest/gtest.h>

#include <map>

#include "display/transition_fixture.h"
#include "display/transition_geometric.h"
#include "objects/button_actions.h"

namespace {

// These tests run planned-copy effects by number and read back what the window shows, either at
// chosen steps or once the effect has ended. Start comes first and sets the depth and size; Run
// then plays one effect, calling onFrame_ with the number of each step, counted from 1. A step
// test samples pixels or the shown box in that hook, then checks the samples after Run, together
// with TransitionState.steps or frameCount_. The later tests check final coverage over many sizes,
// a rect larger than the card, and the block table itself.
bool Same(const win::RECT& a, const win::RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
::testing::AssertionResult Box(const win::RECT& got, const win::RECT& want) {
    // Returning an AssertionResult instead of a bool lets a failed EXPECT_TRUE print both
    // rectangles.
    if (Same(got, want)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "shown " << got.left << "," << got.top << "-" << got.right << ","
                                         << got.bottom << " not " << want.left << "," << want.top << "-" << want.right
                                         << "," << want.bottom;
}

// What the window shows after the given steps.
class StepTest : public TransitionTest {
protected:
    // Plays the whole effect once and keeps the bounding box of each requested step. A step the
    // effect never reaches leaves no entry in the map.
    std::map<int, win::RECT> BoxesAfter(int id, const win::RECT& r, std::vector<int> steps) {
        std::map<int, win::RECT> boxes;
        onFrame_ = [&](int frame) {
            for (int s : steps)
                if (s == frame) boxes[frame] = ShownBox();
        };
        Run(id, 8, r);
        // The hook refers to boxes and steps, which die with this call, so it must not outlive it.
        onFrame_ = nullptr;
        return boxes;
    }
};

TEST_F(StepTest, WipesOf40And512) {
    Start(32, 520, 16);
    // 40 columns take 40 steps of one column, so step 1 ends at 4 + 1 = 5.
    auto b = BoxesAfter(1, win::RECT{4, 0, 44, 16}, {1, 40});
    EXPECT_EQ(TransitionState.steps, 40);
    EXPECT_TRUE(Box(b[1], win::RECT{4, 0, 5, 16}));
    EXPECT_TRUE(Box(b[40], win::RECT{4, 0, 44, 16}));
    Start(32, 520, 16);
    // 512 columns take 64 steps of 8. Effect 2 comes from the right, so its left edge is 516 - 8 =
    // 508, then 500.
    b = BoxesAfter(2, win::RECT{4, 0, 516, 16}, {1, 2});
    EXPECT_EQ(TransitionState.steps, 64);
    EXPECT_TRUE(Box(b[1], win::RECT{508, 0, 516, 16}));
    EXPECT_TRUE(Box(b[2], win::RECT{500, 0, 516, 16}));
    Start(32, 16, 520);
    b = BoxesAfter(4, win::RECT{0, 4, 16, 516}, {1});
    EXPECT_TRUE(Box(b[1], win::RECT{0, 508, 16, 516}));
    Start(32, 16, 520);
    // Effect 11 moves down from the top edge, 4 + 8 = 12, where effect 4 above moved up from the
    // bottom, 516 - 8 = 508.
    b = BoxesAfter(11, win::RECT{0, 4, 16, 516}, {1});
    EXPECT_TRUE(Box(b[1], win::RECT{0, 4, 16, 12}));
}

TEST_F(StepTest, BlindsOf342And10Rows) {
    Start(32, 32, 342);
    // Slats are 9 rows high, so 342 rows make 38 slats. The last one starts at row 37 * 9 = 333,
    // which puts the box's bottom at 334 after step 38. Step 39 returns to the first slat for its
    // second row, and the box stays the same.
    auto b = BoxesAfter(10, win::RECT{0, 0, 32, 342}, {1, 38, 39});
    EXPECT_EQ(TransitionState.steps, 342);
    EXPECT_TRUE(Box(b[1], win::RECT{0, 0, 32, 1}));
    EXPECT_TRUE(Box(b[38], win::RECT{0, 0, 32, 334}));  // the top row of every slat
    EXPECT_TRUE(Box(b[39], win::RECT{0, 0, 32, 334}));
    EXPECT_TRUE(Shown(0, 1));
    Start(32, 32, 24);
    // Ten rows make one full slat and one of a single row, yet the steps are counted for two full
    // slats, 2 * 9 = 18. Step 2 already draws row 2 + 9 = 11, so the box spans the rect while most
    // rows are still old.
    b = BoxesAfter(10, win::RECT{0, 2, 32, 12}, {2, 3, 4, 18});
    EXPECT_EQ(TransitionState.steps, 18);
    EXPECT_TRUE(Box(b[2], win::RECT{0, 2, 32, 12}));  // the second slat's only row
    EXPECT_TRUE(Box(b[3], win::RECT{0, 2, 32, 12}));
    EXPECT_TRUE(SourceInsideOnly(win::RECT{0, 2, 32, 12}));
}

TEST_F(StepTest, BarnAndMouthCloseCoverTheMiddleWithAnExtraStep) {
    // An odd width leaves one column over: two halves of 256 cover 512 of the 513, and column 256
    // is still old after step 64. Step 65 covers it.
    Start(32, 513, 8);
    int middleShownAt64 = -1;
    onFrame_ = [&](int frame) {
        if (frame == 64) middleShownAt64 = Shown(256, 4);
    };
    Run(16, 8, win::RECT{0, 0, 513, 8});
    EXPECT_EQ(middleShownAt64, 0);
    EXPECT_EQ(frameCount_, 65);
    EXPECT_TRUE(SourceInsideOnly(win::RECT{0, 0, 513, 8}));
    // The same along the height: two halves of 171 rows leave row 171 for the extra step.
    Start(32, 8, 343);
    onFrame_ = [&](int frame) {
        if (frame == 64) middleShownAt64 = Shown(4, 171);
    };
    Run(18, 8, win::RECT{0, 0, 8, 343});
    EXPECT_EQ(middleShownAt64, 0);
    EXPECT_EQ(frameCount_, 65);
    EXPECT_TRUE(SourceInsideOnly(win::RECT{0, 0, 8, 343}));
}

TEST_F(StepTest, BlocksOn512By342) {
    Start(32, 512, 342);
    auto b = BoxesAfter(7, win::RECT{0, 0, 512, 342}, {1});
    EXPECT_EQ(TransitionState.steps, 41);
    EXPECT_EQ(frameCount_, 41);
    // Block (15, 3): 33 x 34 and a pixel of overlap, cut at the right.
    EXPECT_TRUE(Box(b[1], win::RECT{495, 102, 512, 137}));
    EXPECT_TRUE(SourceInsideOnly(win::RECT{0, 0, 512, 342}));
}

TEST_F(StepTest, BlocksOfTheLastGridRowReachTheBottom) {
    Start(32, 512, 342);
    // Block 1 is (0, 8), block 12 (0, 9): rows 306 to the bottom.
    int frame3 = 0;
    bool bottomRow = false;
    // A block of ordinary height from row 306 would end at 306 + 34 + 1 = 341 and miss row 341, so
    // the last grid row has to be stretched to the rect's bottom.
    onFrame_ = [&](int frame) {
        if (frame == 4) {
            bottomRow = Shown(5, 341);
            frame3 = 1;
        }
    };
    Run(7, 8, win::RECT{0, 0, 512, 342});
    // Shows that step 4 really came, so a false bottomRow means a missing row and not a missing
    // step.
    EXPECT_EQ(frame3, 1);
    EXPECT_TRUE(bottomRow);
}

TEST_F(StepTest, IrisOpenAfterSteps1And32) {
    Start(32, 512, 342);
    auto b = BoxesAfter(19, win::RECT{0, 0, 512, 342}, {1, 2, 32});
    EXPECT_EQ(TransitionState.steps, 32);
    // The centre is (256, 171). Rows grow evenly, 5 and then 10 each way, but columns do not: 4
    // each way at step 1 and 16 at step 2.
    EXPECT_TRUE(Box(b[1], win::RECT{252, 166, 260, 176}));
    EXPECT_TRUE(Box(b[2], win::RECT{240, 161, 272, 181}));
    EXPECT_TRUE(Box(b[32], win::RECT{0, 0, 512, 342}));
}

TEST_F(StepTest, IrisCloseLeavesACentredRectangle) {
    Start(32, 512, 342);
    // Both start opposite to what is expected, so the test also fails if step 16 never comes.
    bool centre = true, corner = false;
    onFrame_ = [&](int frame) {
        if (frame == 16) {
            centre = Shown(256, 171);
            corner = Shown(0, 0) && Shown(511, 341);
        }
    };
    Run(20, 8, win::RECT{0, 0, 512, 342});
    EXPECT_FALSE(centre);
    EXPECT_TRUE(corner);
    EXPECT_TRUE(SourceInsideOnly(win::RECT{0, 0, 512, 342}));
}

TEST_F(StepTest, DiagonalsShrinkIntoTheFarCorner) {
    Start(32, 128, 64);
    bool nearShown = false, farShown = true;
    onFrame_ = [&](int frame) {
        if (frame == 32) {
            // The bottom left and top right corners are both new while the bottom right is still
            // old, so the new picture forms an L along the top and left edges.
            nearShown = Shown(0, 63) && Shown(127, 0);  // rows from the top and columns from the left
            farShown = Shown(127, 63);
        }
    };
    Run(9, 8, win::RECT{0, 0, 128, 64});
    EXPECT_TRUE(nearShown);
    EXPECT_FALSE(farShown);
    onFrame_ = [&](int frame) {
        if (frame == 32) farShown = Shown(0, 0);
    };
    Start(32, 128, 64);
    // Effect 8 runs the other way, and the top left corner is the one still old at step 32.
    Run(8, 8, win::RECT{0, 0, 128, 64});
    EXPECT_FALSE(farShown);
}

TEST_F(StepTest, BarsGrowFromBothEnds) {
    Start(32, 160, 64);
    bool evenTop = false, evenBottom = true, oddBottom = false, oddTop = true;
    onFrame_ = [&](int frame) {
        // Column 0 lies in a bar that grows down and column 10 in one that grows up. Sampling both
        // ends of each after one step tells the direction apart from a bar drawn whole.
        if (frame == 1) {
            evenTop = Shown(0, 0);
            evenBottom = Shown(0, 63);
            oddBottom = Shown(10, 63);
            oddTop = Shown(10, 0);
        }
    };
    Run(12, 8, win::RECT{0, 0, 160, 64});
    EXPECT_EQ(frameCount_, 32);
    EXPECT_TRUE(evenTop);
    EXPECT_FALSE(evenBottom);
    EXPECT_TRUE(oddBottom);
    EXPECT_FALSE(oddTop);
}

// Every planned-copy effect leaves the source inside the rect and nothing
// outside it, whatever the rect's size; rounding in the strips must not
// leave old pixels.
TEST_F(TransitionTest, EveryGeometricEffectCoversTheRectExactly) {
    const int ids[] = {1, 2, 3, 4, 7, 8, 9, 10, 11, 12, 15, 16, 17, 18, 19, 20, 21, 22};
    struct Size {
        int w, h;
    };
    // The sizes run from rects with fewer pixels than an effect has steps to odd ones that do not
    // divide evenly into strips.
    for (int depth : {8, 32})
        for (Size s : {Size{1, 1}, Size{2, 2}, Size{15, 31}, Size{513, 343}, Size{640, 480}})
            for (int id : ids) {
                // The window is larger than the rect on every side, by 4 and 3 columns and by 3
                // and 2 rows, so a copy that spills over any edge shows.
                Start(depth, s.w + 7, s.h + 5);
                // Set for every case, so that no result depends on a centre left by an earlier
                // test.
                gButtonCenter[0] = 3;
                gButtonCenter[1] = 3;
                win::RECT r{4, 3, 4 + s.w, 3 + s.h};
                Run(id, 8, r);
                ASSERT_TRUE(SourceInsideOnly(r)) << "id " << id << " " << s.w << "x" << s.h << " at " << depth;
            }
}

TEST_F(TransitionTest, CopiesStayInsideTheSource) {
    Start(32, 64, 32);
    // A rect reaching past the card: Blocks and Blinds would copy past it.
    win::RECT r{0, 0, 200, 100};
    for (int id : {7, 10, 12}) EXPECT_NO_FATAL_FAILURE(Run(id, 8, r));
    EXPECT_TRUE(SourceInsideOnly(win::RECT{0, 0, 64, 32}));
}

TEST(BlockOrderTest, EveryCellOnceAndTheRepeats) {
    int seen[16][10] = {};
    for (auto& b : BlockOrder) {
        // Asserted before the increment, since a column of 16 or a row of 10 would index outside
        // the grid.
        ASSERT_LT(b[0], 16);
        ASSERT_LT(b[1], 10);
        ++seen[b[0]][b[1]];
    }
    for (int c = 0; c < 16; ++c)
        for (int r = 0; r < 10; ++r) {
            // Cell (15, 3) comes three times and (0, 0) twice, so the table holds 160 + 2 + 1 =
            // 163 entries.
            int want = c == 15 && r == 3 ? 3 : c == 0 && r == 0 ? 2 : 1;
            EXPECT_EQ(seen[c][r], want) << c << "," << r;
        }
}

}  // namespace
