// The transition engine: pacing on the simulated clock, normalisation,
// Fastest, the fades, the display copy, the names and the dissolve mask.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "display/palette.h"
#include "display/transition_fixture.h"
#include "display/transition_geometric.h"
#include "objects/button_actions.h"
#include "platform/win/drawing/memory_dc.h"

namespace {

// Plays effects by number on a simulated clock and checks both the ticks they take and the pixels
// they leave in the window. A typical test calls Start with a depth and a size, then Run with an
// id, a speed and a rect, and compares the ticks returned, the tick kept for each frame in frames_
// and, through SourceInsideOnly, the picture inside and outside the rect. The engine's state lives
// in globals such as TransitionState, TransitionTable and MainPalette, so tests set them after or
// around Start and read them after Run. The last tests check the name table and the dissolve mask
// directly, without playing an effect.
const win::RECT kCard{0, 0, 512, 64};

TEST_F(TransitionTest, APacedEffectAtSpeed8Takes64TicksStepByStep) {
    Start(32, 512, 64);
    // A run lasts speed x 32 quarter ticks. Here 8 x 32 = 256, and over 64 steps that is 4 quarter
    // ticks, or one whole tick, for each step.
    EXPECT_EQ(Run(1, 8, kCard), 64u);
    ASSERT_EQ(frames_.size(), 64u);
    // Paced by elapsed ticks against the step number: step k is due at k.
    for (size_t k = 0; k < frames_.size(); ++k) EXPECT_EQ(frames_[k], k + 1) << k;
    EXPECT_TRUE(SourceInsideOnly(kCard));
}

TEST_F(TransitionTest, FastestIsAtOnceAt8AndPacedAtHalfTheSpeedAbove) {
    struct Case {
        int speed;
        uint32_t ticks;
    };
    // Above 8, half the speed goes into the same formula: 16 runs as 8, 8 x 32 / 4 = 64 ticks, and
    // 32 runs as 16, which gives 128.
    for (Case c : {Case{8, 0}, Case{16, 64}, Case{32, 128}}) {
        Start(32, 512, 64);
        EXPECT_EQ(Run(3, c.speed, kCard), c.ticks) << c.speed;
        EXPECT_EQ(frames_.size(), 4u);
        EXPECT_EQ(TransitionState.speed, c.speed);  // put back after the bands
        EXPECT_TRUE(SourceInsideOnly(kCard));
    }
}

TEST_F(TransitionTest, StepsBeyondSpeedTimes32AreUnpaced) {
    Start(32, 64, 342);
    win::RECT r{0, 0, 64, 342};
    EXPECT_EQ(Run(10, 8, r), 0u);  // 342 blinds rows: 256 / 342 quarter ticks is 0
    EXPECT_EQ(TransitionState.steps, 342);
    EXPECT_EQ(TransitionState.quarterTicksPerStep, 0);
    // At 16 there are 512 quarter ticks for 342 steps, so the division leaves 1 and the same
    // effect is paced again.
    EXPECT_GT(Run(10, 16, r), 0u);
}

TEST_F(TransitionTest, StepFormulasKeepQuarterTicksInIntegers) {
    Start(32, 40, 8);
    // The speed must be set before BeginTransitionSteps, which divides speed x 32 by the step
    // count.
    TransitionState.speed = 8;
    BeginTransitionSteps(40);
    EXPECT_EQ(TransitionState.quarterTicksPerStep, 6);  // 256 / 40
    // A count of zero or less must give 0 quarter ticks instead of dividing by it.
    BeginTransitionSteps(0);
    EXPECT_EQ(TransitionState.quarterTicksPerStep, 0);
    BeginTransitionSteps(-3);
    EXPECT_EQ(TransitionState.quarterTicksPerStep, 0);
    TransitionState.speed = 32;
    // 32 x 32 = 1024 quarter ticks over 3 steps is 341; the remainder is dropped.
    BeginTransitionSteps(3);
    EXPECT_EQ(TransitionState.quarterTicksPerStep, 341);
}

TEST_F(TransitionTest, IdsOutsideTheTableRunFastest) {
    for (int id : {0, 29, -1}) {
        Start(32, 512, 64);
        // Speed 16 tells Fastest apart: it takes 64 ticks in four frames, where an effect paced at
        // the full speed would take 128.
        EXPECT_EQ(Run(id, 16, kCard), 64u) << id;
        EXPECT_EQ(frames_.size(), 4u) << id;
        EXPECT_TRUE(SourceInsideOnly(kCard));
    }
}

TEST_F(TransitionTest, SpeedsOutsideTheThreeRunAt8) {
    for (int speed : {0, 4, 20}) {
        Start(32, 512, 64);
        EXPECT_EQ(Run(1, speed, kCard), 64u) << speed;
        // The replacement speed is written to the state as well, not just used for the pacing.
        EXPECT_EQ(TransitionState.speed, 8);
    }
}

TEST_F(TransitionTest, ButtonColorIsBlackAgainAfterATransitionOnly) {
    Start(32, 64, 32);
    win::RECT r{0, 0, 64, 32};
    gButtonColor = 0x123456;
    // Without a source bitmap the call must end before it draws or touches the colour.
    DoTransition(1, 8, window_, &r, 0, 0);  // no source
    EXPECT_EQ(gButtonColor, 0x123456u);
    EXPECT_FALSE(Shown(0, 0));
    DoTransition(1, 8, win::HWND(0xBAD0), &r, GetScreenBitmap(), 0);  // no DC
    EXPECT_EQ(gButtonColor, 0x123456u);
    EXPECT_EQ(TransitionState.dc, 0u);
    // At this depth 27 shows the picture without fading, yet a transition that ran still resets
    // the colour and lets go of its DC.
    Run(27, 8, r);
    EXPECT_EQ(gButtonColor, 0u);
    EXPECT_EQ(TransitionState.dc, 0u);
}

TEST_F(TransitionTest, NoRectKeepsThePreviousOne) {
    Start(32, 64, 32);
    win::RECT half{0, 0, 32, 32};
    Run(3, 8, half);
    Start(32, 64, 32);
    // The null rect must fall back on the half left by the Run above, even though Start came in
    // between; using the whole window would fail the check.
    DoTransition(1, 8, window_, nullptr, GetScreenBitmap(), 0);
    EXPECT_TRUE(SourceInsideOnly(half));
}

// An effect of random copies: bands the rect's width, narrower pieces,
// overlaps, pieces past the rect, or none; whatever they miss comes after.
std::vector<win::RECT> gRandomCopies;

TEST_F(TransitionTest, WhatAnEffectsCopiesMissIsCopiedAfterIt) {
    // Puts the table's first effect back when the test ends, also when the ASSERT in the loop
    // leaves it early; later tests would otherwise play the random copies.
    struct TableEntry {
        TransitionEffect saved = TransitionTable[0];
        ~TableEntry() { TransitionTable[0] = saved; }
    } entry;
    // Slot 0 is the effect of id 1, the one Run plays below. The lambda captures nothing, so the
    // pieces reach it through the global.
    TransitionTable[0] = [](win::HBITMAP source) {
        for (const win::RECT& r : gRandomCopies) CopyTransitionRect(&r, source);
    };
    // The seed is fixed, so a round that fails can be repeated by its number.
    std::mt19937 rng(11);
    for (int round = 0; round < 80; ++round) {
        int width = 1 + int(rng() % 90), height = 1 + int(rng() % 40);
        Start(round % 2 ? 8 : 32, width + 6, height + 4);
        // The rect leaves 3 columns free on either side and 2 rows above and below, so a copy that
        // spills past it is seen. Odd rounds run at 8 bits, even ones at 32.
        win::RECT rect{3, 2, 3 + width, 2 + height};
        gRandomCopies.clear();
        for (int n = int(rng() % 9); n > 0; --n) {
            // The top runs from 0, two rows above the rect, to height - 1, and a piece is 1 to 12
            // rows high. With height 10, top 9 and 12 rows, it ends at 21, well past the rect's
            // bottom at 12.
            int top = 2 + int(rng() % uint32_t(height)) - 2, bottom = top + 1 + int(rng() % 12);
            if (rng() % 2) {
                // A band covering the rect's full width: it starts at or before the left edge, 3,
                // and ends at or beyond the right one.
                gRandomCopies.push_back(win::RECT{int(rng() % 4), top, rect.right + int(rng() % 3), bottom});
            } else {
                // A narrower piece, 1 to 30 pixels wide. Its left goes from -1 to width + 4, so it
                // may lie partly or wholly outside the rect.
                int left = int(rng() % uint32_t(width + 6)) - 1;
                gRandomCopies.push_back(win::RECT{left, top, left + 1 + int(rng() % 30), bottom});
            }
        }
        Run(1, 8, rect);
        ASSERT_TRUE(SourceInsideOnly(rect)) << "round " << round;
    }
}

TEST_F(TransitionTest, FadesDeeperThan8BitsShowThePictureAtOnce) {
    for (int id : {5, 6, 27}) {
        Start(32, 128, 64);
        win::RECT r{0, 0, 128, 64};
        // Speed 32 would cost Fastest 128 ticks, so 0 shows that the picture comes without any
        // pacing.
        EXPECT_EQ(Run(id, 32, r), 0u) << id;
        EXPECT_TRUE(SourceInsideOnly(r));
    }
}

TEST_F(TransitionTest, FadesAt8BitsWaitOut32AndIn31Steps) {
    struct Case {
        int speed;
        uint32_t ticks;  // (speed + 2) x 32 / 4, then x 31 / 4 rounded up
    };
    // At speed 8 a step is 10 quarter ticks: 32 steps make 80 ticks, and 31 make 77.5, waited out
    // as 78.
    for (Case c : {Case{8, 80 + 78}, Case{16, 144 + 140}}) {
        Start(8, 128, 64);
        win::RECT r{0, 0, 128, 64};
        EXPECT_EQ(Run(5, c.speed, r), c.ticks) << c.speed;
        EXPECT_EQ(frames_.size(), 63u);
        // Index 31 is the last step of the fade out, so its tick is the whole length of the first
        // part: 80 at speed 8, 144 at 16.
        EXPECT_EQ(frames_[31], uint32_t((c.speed + 2) * 32 / 4));
        EXPECT_TRUE(SourceInsideOnly(r));
    }
}

// A fade of a rect smaller than the card (a redrawn object) shows the new
// picture inside it only, the 8-bit one drawn through its DIB included.
TEST_F(TransitionTest, FadesShowTheSourceInsideTheRectOnly) {
    struct Size {
        int w, h;
    };
    // The sizes include widths such as 15 and 513 that are no multiple of 4. Rows of an 8-bit DIB
    // are padded to 4 bytes, so a stride taken from the bare width would skew the picture.
    for (int depth : {8, 32})
        for (Size s : {Size{1, 1}, Size{2, 2}, Size{15, 31}, Size{513, 343}, Size{640, 480}})
            for (int id : {5, 6, 27}) {
                // Leaves 4 columns and 3 rows before the rect and 3 columns and 2 rows after it,
                // where nothing may change.
                Start(depth, s.w + 7, s.h + 5);
                win::LOGPALETTE log;
                log.palNumEntries = 256;
                for (int i = 0; i < 256; ++i)
                    log.palPalEntry[i] = {uint8_t(i), uint8_t(255 - i), uint8_t((i * 7) & 255), 0};
                MainPalette = win::CreatePalette(&log);
                win::RECT r{4, 3, 4 + s.w, 3 + s.h};
                Run(id, 8, r);
                // The palette has to outlive Run. It is freed and the global cleared before the
                // ASSERT, which may leave the test.
                win::DeleteObject(MainPalette);
                MainPalette = 0;
                ASSERT_TRUE(SourceInsideOnly(r)) << "id " << id << " " << s.w << "x" << s.h << " at " << depth;
            }
}

// The new picture of an 8-bit fade is drawn through the index table; each
// pixel must show its own entry for the whole fade-in.
TEST_F(TransitionTest, EightBitFadeInShowsTheNewCardsOwnColours) {
    Start(8, 64, 32);
    win::LOGPALETTE log;
    log.palNumEntries = 256;
    for (int i = 0; i < 256; ++i) log.palPalEntry[i] = {uint8_t(i), uint8_t(255 - i), uint8_t((i * 7) & 255), 0};
    MainPalette = win::CreatePalette(&log);
    // From the formula above: entry 40 is 40, 255 - 40 = 215 and 280 & 255 = 24; entry 120 is 120,
    // 135 and 840 & 255 = 72.
    const win::COLORREF a = win::RGB(40, 215, 24), b = win::RGB(120, 135, 72);  // entries 40 and 120
    {
        // The inner scope ends the memory DC before Run, since GDI lets a bitmap be selected into
        // only one DC at a time.
        win::MemoryDC memory(0);
        memory.Select(GetScreenBitmap());
        memory.UsePalette(MainPalette, true);
        Fill(memory.get(), win::RECT{0, 0, 32, 34}, win::PALETTEINDEX(40));
        Fill(memory.get(), win::RECT{32, 0, 64, 34}, win::PALETTEINDEX(120));
    }
    std::vector<uint32_t> seen;
    onFrame_ = [&](int frame) {
        // 32 steps out come first, so frame 33 opens the fade in. The finished picture would not
        // show whether the index table was right during the fade.
        if (frame == 33) seen = {WindowColour(5, 5), WindowColour(40, 20)};
    };
    win::RECT r{0, 0, 64, 32};
    Run(6, 8, r);
    // Stops here if frame 33 never came, before seen is indexed.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], Rgb(a));
    EXPECT_EQ(seen[1], Rgb(b));
}

// Before an 8-bit fade the window's static colours move to their nearest
// twins among the palette's own entries, as the fade's picture will; other
// effects and deeper displays leave the window alone.
TEST_F(TransitionTest, PreparingForAFadeMovesTheWindowOffTheStaticColoursAt8BitsOnly) {
    struct Case {
        int depth, id;
        bool moved;
    };
    for (Case c : {Case{8, 5, true}, Case{8, 6, true}, Case{8, 27, true}, Case{8, 3, false}, Case{8, 14, false},
                   Case{32, 5, false}}) {
        Start(c.depth, 64, 32);
        win::LOGPALETTE log;
        log.palNumEntries = 256;
        for (int i = 0; i < 256; ++i) log.palPalEntry[i] = {uint8_t(i), uint8_t(255 - i), uint8_t((i * 7) & 255), 0};
        MainPalette = win::CreatePalette(&log);
        win::HDC dc = win::GetDC(window_);
        // PALETTEINDEX counts in the palette selected into the DC, so MainPalette must be selected
        // and realized before the fills.
        win::HPALETTE old = win::SelectPalette(dc, MainPalette, win::FALSE);
        win::RealizePalette(dc);
        Fill(dc, win::RECT{0, 0, 32, 32}, win::PALETTEINDEX(2));  // a static entry
        Fill(dc, win::RECT{32, 0, 64, 32}, win::PALETTEINDEX(100));
        win::SelectPalette(dc, old, win::FALSE);
        win::ReleaseDC(window_, dc);
        const uint32_t before = WindowColour(5, 5), kept = WindowColour(40, 20);
        PrepareScreenForFade(int16_t(c.id));
        win::DeleteObject(MainPalette);
        MainPalette = 0;
        SCOPED_TRACE(testing::Message() << "id " << c.id << " at " << c.depth);
        EXPECT_EQ(WindowColour(40, 20), kept);
        if (c.moved) {
            // Nearest here agrees with the sum of the channel differences: entry 10 is 8 + 8 + 56
            // = 72 away, and entry 38, (38, 217, 10), is 36 + 36 + 4 = 76. By squared distance 38
            // would win, 2608 against 3264.
            EXPECT_EQ(before, Rgb(win::RGB(2, 253, 14)));
            EXPECT_EQ(WindowColour(5, 5), Rgb(win::RGB(10, 245, 70)));  // entry 10 is the nearest
            EXPECT_EQ(WindowColour(31, 31), Rgb(win::RGB(10, 245, 70)));
        } else {
            EXPECT_EQ(WindowColour(5, 5), before);
        }
    }
}

TEST_F(TransitionTest, ZoomsDrawEighteenFramesThenShowThePictureAtOnce) {
    struct Case {
        int id, speed;
        uint32_t ticks;
    };
    // Each of the 18 frames lasts speed + 1 ticks: 162 in all at speed 8, 594 at 32. The closing
    // Fastest adds none because it runs at 8, which is also the speed left in the state.
    for (Case c : {Case{21, 8, 18 * 9}, Case{22, 8, 18 * 9}, Case{22, 32, 18 * 33}}) {
        Start(32, 256, 128);
        gButtonCenter[0] = 60;
        gButtonCenter[1] = 40;
        win::RECT r{0, 0, 256, 128};
        // Both boxes start with values that fail the checks below, so a frame that never comes is
        // noticed.
        win::RECT first{0, 0, 0, 0}, last{1, 1, 1, 1};
        onFrame_ = [&](int frame) {
            if (frame == 1) first = ShownBox();
            if (frame == 18) last = ShownBox();
        };
        EXPECT_EQ(Run(c.id, c.speed, r), c.ticks) << c.id;
        EXPECT_EQ(frames_.size(), 18u + 4u);             // the frames, then Fastest's bands
        EXPECT_GT(first.right - first.left, 0) << c.id;  // an outline in white
        EXPECT_EQ(last.right, 0) << c.id;                // every outline drawn twice
        EXPECT_TRUE(SourceInsideOnly(r));
        EXPECT_EQ(TransitionState.speed, 8);
    }
}

TEST(ZoomGeometry, InterpolateTruncatesEachSideAndKeeps16Bits) {
    win::RECT a{10, 10, 14, 14}, b{0, 0, 100, 50};
    // Halfway, the right side is 14 + 86 / 2 = 57 and the bottom 14 + 36 / 2 = 32.
    win::RECT m = InterpolateRect(a, b, 0.5f);
    EXPECT_EQ(m.left, 5);
    EXPECT_EQ(m.top, 5);
    EXPECT_EQ(m.right, 57);
    EXPECT_EQ(m.bottom, 32);
    // Rounding down would make the right side -2. The bottom, 35000, is over 32767 and wraps to
    // -30536.
    win::RECT n = InterpolateRect(win::RECT{0, 0, 0, 0}, win::RECT{0, 0, -3, 70000}, 0.5f);
    EXPECT_EQ(n.right, -1);  // -1.5 cut toward zero
    EXPECT_EQ(n.bottom, 35000 - 65536);
}

TEST_F(TransitionTest, TheDisplayCopyHoldsTheWindowAndGivesItsBitmapBack) {
    Start(32, 64, 32);
    size_t before = win::testing::LiveObjectCount();
    win::HDC dc = win::GetDC(window_);
    Fill(dc, win::RECT{3, 3, 4, 4}, win::RGB(255, 0, 0));
    win::HDC copy = NewTransitionDC(dc);
    ASSERT_NE(copy, 0u);
    EXPECT_NE(TransitionState.savedBitmap, 0u);
    EXPECT_EQ(Rgb(win::testing::SurfaceColor(copy, 3, 3)), 0xFF0000u);
    EXPECT_EQ(Rgb(win::testing::SurfaceColor(copy, 0, 0)), 0u);
    // The DC's first bitmap has to be selected again before the copy's own can be deleted;
    // otherwise the live object count below would not return to its start.
    DisposeTransitionDC(copy);
    win::ReleaseDC(window_, dc);
    EXPECT_EQ(win::testing::LiveObjectCount(), before);
}

TEST(TransitionNames, BothWaysWithoutRegardToCase) {
    EXPECT_EQ(TransitionIdByName("left to right"), 1);
    EXPECT_EQ(TransitionIdByName("TOP TO BOTTOM"), 11);
    EXPECT_EQ(TransitionIdByName("Iris Close"), 20);
    EXPECT_EQ(TransitionIdByName("zoom in"), 21);
    EXPECT_EQ(TransitionIdByName("Fade to button color"), 27);
    // A name must match whole; a part of one gives 0, like an empty or null name.
    EXPECT_EQ(TransitionIdByName("Fastes"), 0);
    EXPECT_EQ(TransitionIdByName(""), 0);
    EXPECT_EQ(TransitionIdByName(nullptr), 0);
    char name[64];
    // Going from id to name and back also proves that no two of these names are equal when case is
    // ignored.
    for (int id = 1; id <= 27; ++id) {
        ASSERT_TRUE(TransitionNameById(int16_t(id), name, sizeof name)) << id;
        EXPECT_EQ(TransitionIdByName(name), id) << name;
    }
    ASSERT_TRUE(TransitionNameById(26, name, sizeof name));
    EXPECT_STREQ(name, "Diamond dissolve");
    EXPECT_FALSE(TransitionNameById(28, name, sizeof name));
    EXPECT_FALSE(TransitionNameById(0, name, sizeof name));
}

// The plane lives in a handle.
class DissolveMaskTest : public DisplayTest {};

// Every value from 1 to 2^k - 1 once before the register repeats.
TEST(DissolveTapsTest, EveryTapIsMaximalIncludingTheWidestSlow) {
    for (int k = 2; k < 27; ++k) {
        uint32_t reg = 1, taps = DissolveTaps[k];
        uint64_t period = 0;
        do {
            // One step shifts right and applies the taps if the bit shifted out was 1. With taps
            // 0xC it runs 1, 0xC, 6, 3, 0xD and returns to 1 after 15 steps. The limit in the loop
            // ends a cycle that never meets 1 again.
            reg = (reg & 1) ? (reg >> 1) ^ taps : reg >> 1;
            ++period;
        } while (reg != 1 && period < (uint64_t(1) << k));
        EXPECT_EQ(period, (uint64_t(1) << k) - 1) << k;
    }
}

TEST_F(DissolveMaskTest, PlanesAreRaisedToPowersOfTwoAndFilledToTheLastCell) {
    struct Case {
        win::RECT rect;
        int32_t w, h;
        uint32_t taps;
    };
    // The 3 x 1 rect shows the least width, 16. 512 x 342 becomes 512 x 512, and 17 x 3 becomes 32
    // x 4, so 2^18 and 2^7 cells choose the taps.
    for (Case c : {Case{{0, 0, 16, 1}, 16, 1, 0xC}, Case{{5, 5, 8, 6}, 16, 1, 0xC},
                   Case{{0, 0, 512, 342}, 512, 512, 0x20400}, Case{{0, 0, 17, 3}, 32, 4, 0x60}}) {
        DissolveMask m;
        ASSERT_NE(InitDissolveMask(&c.rect, &m), 0);
        EXPECT_EQ(m.bounds.right, c.w);
        EXPECT_EQ(m.bounds.bottom, c.h);
        EXPECT_EQ(m.taps, c.taps);
        EXPECT_EQ(m.rowBytes, c.w / 8);
        uint32_t n = uint32_t(c.w) * c.h;
        // The register never holds 0, so its cycle covers n - 1 cells and leaves out cell 0.
        EXPECT_EQ(m.cellsLeft, n - 1);
        StepDissolveMask(&m, n / 2);
        size_t set = 0;
        for (uint32_t i = 0; i < n / 8; ++i) set += size_t(__builtin_popcount(m.bits[i]));
        // As many bits as steps: no cell was visited twice.
        EXPECT_EQ(set, n / 2);
        EXPECT_EQ(m.bits[0] & 0x80, 0);  // cell 0 waits for the end
        StepDissolveMask(&m, n);         // more than are left
        EXPECT_EQ(m.cellsLeft, 0u);
        for (uint32_t i = 0; i < n / 8; ++i) ASSERT_EQ(m.bits[i], 0xFF) << i;
        DisposeDissolveMask(&m);
        EXPECT_EQ(m.bits, nullptr);
    }
}

TEST_F(DissolveMaskTest, CellsAreMostSignificantBitFirst) {
    win::RECT r{0, 0, 16, 1};
    DissolveMask m;
    ASSERT_NE(InitDissolveMask(&r, &m), 0);
    // The register starts at 1 and names the cell to set before it moves on; cell 0 is bit 0x80,
    // so cell 1 is 0x40.
    StepDissolveMask(&m, 1);  // cell 1
    EXPECT_EQ(m.bits[0], 0x40);
    EXPECT_EQ(m.reg, 0xCu);  // 1 >> 1 ^ taps
    DisposeDissolveMask(&m);
}

TEST_F(DissolveMaskTest, APlaneBeyondTheTapsHasNone) {
    // The first plane has 2^13 x 2^14 = 2^27 cells, one power beyond the widest taps tested above.
    // The second has only 2^20, so it is not the cell count that rules it out.
    for (win::RECT r : {win::RECT{0, 0, 8192, 16384}, win::RECT{0, 0, 1 << 20, 1}}) {
        DissolveMask m;
        EXPECT_EQ(InitDissolveMask(&r, &m), 0);
        EXPECT_EQ(m.bits, nullptr);
    }
}

}  // namespace
