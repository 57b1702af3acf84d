// Sprites on the card: their path and frame modes at their times, loops and
// stops, point delays, layers, overlaps and trails, restarts, block A,
// frozen timers, damaged data, sprites shown on the card and the card's
// objects in front, at display depths 8 and 32.
#include <gtest/gtest.h>

#include "display/show_card.h"
#include "document/card_list.h"
#include "media/anim_timers.h"
#include "media/path_layer.h"
#include "media/sprite.h"
#include "media/sprite_fixture.h"
#include "media/sprite_host.h"
#include "media/stage.h"
#include "objects/action_record.h"
#include "objects/button_record.h"
#include "objects/tool_state.h"
#include "platform/byte_order.h"

namespace sb = sprite_builder;
namespace f = sprite_builder::field;
using namespace sprite_test;

namespace {

// The points lie 20 apart and the box is 8 wide, so no two positions overlap and the top-left red
// pixel alone tells which point the sprite is on.
const std::vector<sb::Point> kLine = {{10, 10}, {30, 10}, {50, 10}, {70, 10}};

// Puts a plain white card up before each test, so that any other colour in the window comes from a
// sprite.
class SpriteRunTest : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        StartCard(GetParam());
    }
    // Makes a new handle on each call, since an accepted sprite takes over the handle it is given;
    // the same Sprite can thus be played again. The assertion ends only this helper, not the test
    // that called it.
    void Play(const sb::Sprite& s, uint16_t id = 7) {
        ASSERT_EQ(PlaySpriteAction(ToHandle(sb::BuildSprite(s)), id), 1);
    }
    // Top-left of the first pixel of the colour, or (-1, -1).
    std::pair<int, int> Where(uint32_t colour) {
        // Scans row by row from the top, so for a solid box the first hit is its top-left corner.
        // A box partly covered at that corner would give another pixel.
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (WindowColour(x, y) == colour) return {x, y};
        return {-1, -1};
    }
    // The index of the line's point the red box stands on after each of
    // steps intervals (the first right after the start), -1 when hidden.
    std::vector<int> Track(int steps, int interval) {
        std::vector<int> seen;
        // Shifts the samples 5 ms past each due time: with an interval of 100 they fall at 5, 105,
        // 205 ms and so on, just after each step has been made.
        Run(5);
        for (int i = 0; i < steps; ++i) {
            auto [x, y] = Where(kColour[kRed]);
            int index = -1;
            for (size_t p = 0; p < kLine.size(); ++p)
                if (x == kLine[p].x && y == kLine[p].y) index = int(p);
            seen.push_back(index);
            Run(interval);
        }
        return seen;
    }
};

// One path run: mode, test, loops, start and increment go into the sprite's fields, and seen lists
// the point index expected at each sample, -1 for no box.
struct PathCase {
    const char* what;
    uint16_t mode, test;
    uint32_t loops, start;
    int32_t increment;
    std::vector<int> seen;
};

// Runs each step mode on the four points. Two forward loops make eight samples, after which the
// sprite stops and its box disappears. Back and forth shows the far end twice, as the turn takes
// an interval of its own there.
TEST_P(SpriteRunTest, PathModesLoopAndStop) {
    const PathCase cases[] = {
        {"forward, two loops", 1, 5, 2, 0, 1, {0, 1, 2, 3, 0, 1, 2, 3, -1, -1}},
        // Reaching the first point wraps at once: it is not shown then.
        {"backward, two loops", 2, 5, 2, 3, -1, {3, 2, 1, 3, 2, 1, -1, -1}},
        // To the far end and back: two turns make one loop.
        {"back and forth, one loop", 3, 5, 1, 0, 1, {0, 1, 2, 3, 3, 2, 1, -1, -1}},
        {"wrap round, one loop", 4, 5, 1, 0, 1, {0, 1, 2, 3, -1, -1}},
        {"wrap round for ever", 4, 0, 1, 0, 1, {0, 1, 2, 3, 0, 1, 2, 3, 0}},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.what);
        sb::Sprite s = PathSprite(kLine, 100, BoxFilm({kRed}));
        s.U16(f::kPathStepMode, c.mode).U16(f::kContinueTest, c.test).U32(f::kPathLoops, c.loops);
        // The field is 32 bits unsigned, so an increment of -1 is stored as 0xFFFFFFFF and has to
        // be read back as signed.
        s.U32(f::kStartPoint, c.start).U32(f::kPathIncrement, uint32_t(c.increment));
        Play(s);
        EXPECT_EQ(Track(int(c.seen.size()), 100), c.seen);
        // The stage goes away with its last sprite, so after the samples it is left only where the
        // sprite has no end (test 0).
        EXPECT_EQ(HasStage(), c.test == 0);
        // The next case uses id 7 again, and a sprite with that id still on the stage would keep
        // the new one from starting.
        KillSprites();
    }
}

// As PathCase, but for frames: the box stays in place and its colour tells the frame. Frame 0 is
// kRed (1), frame 1 kGreen (2) and frame 2 kBlue (3).
struct FrameCase {
    const char* what;
    uint16_t mode, test;
    uint32_t loops, start;
    int32_t increment;
    std::vector<int> seen;  // colour indices
};

// Runs each frame step mode on three frames. Counted loops stop on the last frame reached:
// backward from 2 gives 2, 1, 0 twice and then stays on 0, red. Mode 3 wraps at both ends, so one
// step back from frame 0 shows frame 2, blue. Mode 4 keeps the start frame.
TEST_P(SpriteRunTest, FrameModesLoopAndStop) {
    const FrameCase cases[] = {
        // A forward sprite told to stop stays on its last frame.
        {"forward, one loop", 1, 4, 1, 0, 1, {kRed, kGreen, kBlue, kBlue, kBlue}},
        {"backward, two loops", 2, 4, 2, 2, -1, {kBlue, kGreen, kRed, kBlue, kGreen, kRed, kRed}},
        {"unbounded wraps", 3, 0, 1, 0, 1, {kRed, kGreen, kBlue, kRed, kGreen}},
        {"unbounded backward wraps", 3, 0, 1, 0, -1, {kRed, kBlue, kGreen, kRed}},
        {"hold", 4, 0, 1, 1, 1, {kGreen, kGreen, kGreen}},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.what);
        sb::Sprite s;
        s.dest = {20, 20, 28, 28};
        s.film = BoxFilm({kRed, kGreen, kBlue});
        s.U16(f::kAnimationKind, 1).U16(f::kContinueTest, c.test).U32(f::kFrameLoops, c.loops);
        s.U16(f::kFrameTiming, 2).U16(f::kFrameStepMode, c.mode).U32(f::kFrameInterval, 50);
        s.U32(f::kFrameIncrement, uint32_t(c.increment)).U32(f::kStartFrame, c.start).U32(f::kFrameLimit, 3);
        // The expected lists end by repeating the last frame, which needs the box to stay in sight
        // once the sprite has stopped.
        s.U8(f::kVisibleAfterStop, 1);
        Play(s);
        std::vector<int> seen;
        Run(5);
        for (size_t i = 0; i < c.seen.size(); ++i) {
            // A pixel in the middle of the box, turned back into its palette index below; a colour
            // outside the six known ones gives -1 and fails the comparison.
            uint32_t colour = WindowColour(24, 24);
            int index = -1;
            for (int k = 0; k < 6; ++k)
                if (kColour[k] == colour) index = k;
            seen.push_back(index);
            Run(50);
        }
        EXPECT_EQ(seen, c.seen);
        KillSprites();
    }
}

TEST_P(SpriteRunTest, PointDelaysScaleTheirIntervals) {
    // The fixed interval is 0 on purpose: with interval source 1 the times have to come from the
    // points' own delays.
    sb::Sprite s = PathSprite(kLine, 0, BoxFilm({kRed}));
    std::vector<sb::Point> points = kLine;
    for (auto& p : points) p.delay = 100;
    s.path = sb::BuildPath(points);
    // The scale is a percentage: a delay of 100 at 200 gives 100 * 200 / 100 = 200 ms.
    s.U16(f::kPathIntervalSource, 1).U32(f::kDelayScale, 200);
    Play(s);
    Run(5);
    EXPECT_EQ(Where(kColour[kRed]), std::make_pair(10, 10));
    // The start point's delay as stored, every later one twice its delay.
    Run(100);
    EXPECT_EQ(Where(kColour[kRed]), std::make_pair(30, 10));
    // The clock is now at 255 ms. The first step came at 100 and the second is due at 100 + 200 =
    // 300, so the box must not have moved yet; the next 50 ms take it past that.
    Run(150);
    EXPECT_EQ(Where(kColour[kRed]), std::make_pair(30, 10));
    Run(50);
    EXPECT_EQ(Where(kColour[kRed]), std::make_pair(50, 10));
}

// Two sprites share one layer, the later one in front. When the back one moves, the region it
// leaves and the one it enters both touch the front one, which has to be painted again on top.
TEST_P(SpriteRunTest, AFrontSpriteIsRepaintedOverTheOneMovingBehind) {
    sb::Sprite back = PathSprite({{20, 20}, {24, 20}, {60, 20}}, 100, BoxFilm({kRed}));
    back.U16(f::kLayerMode, 3);
    sb::Sprite front;
    // Covers columns 22 to 29. The back box starts on 20 to 27, so only its columns 20 and 21 can
    // be seen; after one step it covers 24 to 31 and shows at 30 and 31.
    front.dest = {22, 20, 30, 28};
    front.film = BoxFilm({kBlue});
    // Animation kind 0 has neither path nor frame steps here: the sprite stands still at dest.
    front.U16(f::kAnimationKind, 0).U16(f::kContinueTest, 0).U16(f::kLayerMode, 3).U32(f::kFrameLimit, 1);
    Play(back, 7);
    Play(front, 8);
    EXPECT_EQ(CountStageLayers(CurrentStage()), 1);
    Run(5);
    auto frontShown = [&] {
        for (int y = 20; y < 28; ++y)
            for (int x = 22; x < 30; ++x)
                if (WindowColour(x, y) != kColour[kBlue]) return false;
        return true;
    };
    EXPECT_TRUE(frontShown());
    EXPECT_EQ(WindowColour(20, 20), kColour[kRed]);
    EXPECT_EQ(WindowColour(21, 27), kColour[kRed]);
    Run(100);  // the back one moves under the front one
    EXPECT_TRUE(frontShown());
    EXPECT_EQ(WindowColour(30, 20), kColour[kRed]);
    EXPECT_EQ(WindowColour(31, 27), kColour[kRed]);
    EXPECT_EQ(WindowColour(32, 20), kColour[kWhite]);
    // Column 21 was red before the step, so white here shows that the card was put back where the
    // back sprite left.
    EXPECT_EQ(WindowColour(21, 20), kColour[kWhite]);
}

// Steps through two masked frames of one solid red picture, so that only the mask decides what is
// seen and a mask taken from the wrong frame shows at once.
TEST_P(SpriteRunTest, MaskedFramesLetTheCardShowWhereTheirMaskIsBlack) {
    // Two frames of a mask picture (mask mode 2): white (1) shows the frame.
    sb::Film film;
    film.maskMode = 2;
    film.frames = {{{0, 0, 8, 8}}, {{8, 0, 16, 8}}};
    film.block1 =
        sb::PixPak(16, 8, 8, sb::Rows(16, 8, 8, [](int, int) { return uint32_t(kRed); }), 4, CardColourTable());
    // The mask picture is laid out like the frames: x below 8 belongs to the first, whose left
    // half is set, and the rest to the second, whose top half is set.
    film.block3 =
        sb::PixPak(16, 8, 1, sb::Rows(16, 8, 1, [](int x, int y) { return uint32_t(x < 8 ? x < 4 : y < 4); }));
    sb::Sprite s;
    s.dest = {20, 20, 28, 28};
    s.film = sb::BuildFilm(film);
    s.U16(f::kAnimationKind, 1).U16(f::kContinueTest, 0).U16(f::kFrameTiming, 2).U16(f::kFrameStepMode, 1);
    s.U32(f::kFrameInterval, 50).U32(f::kFrameIncrement, 1).U32(f::kFrameLimit, 2);
    Play(s);
    Run(5);
    EXPECT_EQ(WindowColour(20, 26), kColour[kRed]);
    EXPECT_EQ(WindowColour(23, 20), kColour[kRed]);
    // Mask column 4 is the first clear one, so the card shows from x = 20 + 4 on.
    EXPECT_EQ(WindowColour(24, 20), kColour[kWhite]);
    EXPECT_EQ(WindowColour(27, 27), kColour[kWhite]);
    Run(50);  // the second frame's mask: the top half
    EXPECT_EQ(WindowColour(27, 20), kColour[kRed]);
    EXPECT_EQ(WindowColour(20, 23), kColour[kRed]);
    // Red under the first mask and clear under the second: the card has to come back where the new
    // frame no longer covers it.
    EXPECT_EQ(WindowColour(20, 24), kColour[kWhite]);
}

// Sends the box from one end of a two-point path to the other and back, starting once at each end.
// The place of the red quarter after the turn tells which way the picture was mirrored.
TEST_P(SpriteRunTest, TurnsMirrorByTheTurnSetOfTheStartEnd) {
    // An 8 x 8 frame red in its top-left quarter, blue elsewhere, with a kept mirror.
    sb::Film film;
    film.keepMirror = 1;
    film.frames = {{{0, 0, 8, 8}}};
    film.block1 =
        sb::PixPak(8, 8, 8, sb::Rows(8, 8, 8, [](int x, int y) { return uint32_t(x < 4 && y < 4 ? kRed : kBlue); }), 4,
                   CardColourTable());
    struct TurnCase {
        const char* what;
        uint32_t start;
        int32_t increment;
        // Mirroring across moves pixel (1, 1) to (7 - 1, 1) = (6, 1); mirroring down moves it to
        // (1, 6).
        int redX, redY;  // a pixel of the red quarter after the turn
    };
    const TurnCase cases[] = {
        {"from the first point: the other turn set, across", 0, 1, 6, 1},
        {"from the last point: the turn set at 150, down", 1, -1, 1, 6},
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.what);
        sb::Sprite s = PathSprite({{20, 20}, {40, 20}}, 100, sb::BuildFilm(film));
        s.U16(f::kPathStepMode, 3).U16(f::kContinueTest, 0).U32(f::kStartPoint, c.start);
        s.U32(f::kPathIncrement, uint32_t(c.increment)).U8(f::kMirrorAtFirst, 1).U8(f::kMirrorAtLast, 1);
        // The two sets are told apart by which 16-bit field holds the 180: the second in
        // kTurnFromLast, which mirrors down, and the first in kTurnOtherwise, which mirrors
        // across. Taking the wrong set puts the red quarter in the wrong corner.
        s.U16(f::kTurnFromLast + 2, 180).U16(f::kTurnOtherwise, 180);
        Play(s);
        Run(5);
        int x = c.start ? 40 : 20;
        EXPECT_EQ(WindowColour(x + 1, 21), kColour[kRed]);
        // Going forward, the last point is reached at 100 ms and the turn comes one interval
        // later, at 200. Going backward, the first point is reached and turned at in the same
        // step, so 100 ms are enough.
        Run(c.start ? 100 : 200);  // to the far end and turned
        x = c.start ? 20 : 40;
        EXPECT_EQ(WindowColour(x + c.redX, 20 + c.redY), kColour[kRed]);
        // This corner was red before the turn and is blue after either mirroring, so an unturned
        // frame fails here.
        EXPECT_EQ(WindowColour(x + 1, 21), kColour[kBlue]);
        KillSprites();
    }
}

TEST_P(SpriteRunTest, ATrailStaysInTheBackdrop) {
    sb::Sprite s = PathSprite(kLine, 100, BoxFilm({kRed}));
    s.U8(f::kTrailAtStart, 1);
    Play(s);
    // Steps fall at 100 and 200 ms, so three points have been visited and the fourth, due at 300,
    // has not.
    Run(205);
    for (int p = 0; p < 3; ++p) EXPECT_TRUE(ShowsBox(kLine[size_t(p)].x, 10, 8, 8, kColour[kRed])) << p;
    EXPECT_EQ(WindowColour(70, 10), kColour[kWhite]);
}

// Plays id 7 twice and id 8 once. Without the flag the second 7 adds nothing, though the call
// still returns 1, which leaves two sprites; with it there are three.
TEST_P(SpriteRunTest, ASecondPressStartsACopyOnlyWithTheRestartFlag) {
    for (uint8_t restart : {0, 1}) {
        SCOPED_TRACE(int(restart));
        sb::Sprite s = PathSprite(kLine, 100, BoxFilm({kRed}));
        s.U8(f::kRestart, restart);
        Play(s);
        Play(s);
        Play(s, 8);
        EXPECT_EQ(CountStageSprites(CurrentStage()), restart ? 3 : 2);
        KillSprites();
        EXPECT_FALSE(HasStage());
    }
}

TEST_P(SpriteRunTest, BlockAIsTimedButNeverDrawn) {
    sb::Sprite s = PathSprite(kLine, 100, BoxFilm({kRed}));
    // Any bytes will do: it is enough that block A is not empty.
    s.blockA = {9, 9, 9};
    Play(s);
    Run(5);
    EXPECT_TRUE(IsSpriteRunning(7));
    EXPECT_EQ(Where(kColour[kRed]), std::make_pair(-1, -1));
    // Four points at 100 ms each end the single loop at 400 ms, and the clock is now at 405.
    Run(400);
    EXPECT_FALSE(HasStage());  // it ran its loop and stopped
}

// Choosing another tool stops the sprites; browsing again brings none back.
TEST_P(SpriteRunTest, AnotherToolStopsTheSprites) {
    Play(PathSprite(kLine, 100, BoxFilm({kRed})));
    Run(5);
    ASSERT_TRUE(IsSpriteRunning(7));
    SetCurrentTool(1);
    // No idle work has run since the tool changed, so the sprites must go within the change itself
    // and not at the next step.
    EXPECT_FALSE(IsSpriteRunning(7));
    EXPECT_FALSE(HasStage());
    SetCurrentTool(18);
    Run(350);
    EXPECT_FALSE(IsSpriteRunning(7));
    EXPECT_FALSE(HasStage());
}

// A sprite started while another tool is current (by a module) waits with
// its timers until the browse tool is back.
TEST_P(SpriteRunTest, TimersFreezeUnderAnotherToolAndFireWhenBrowsingAgain) {
    SetCurrentTool(1);
    Play(PathSprite(kLine, 100, BoxFilm({kRed})));
    Run(5);
    // Three intervals pass under the other tool without a step, yet the sprite counts as running
    // and its box is shown at the start point.
    Run(350);
    EXPECT_TRUE(IsSpriteRunning(7));
    EXPECT_EQ(Where(kColour[kRed]), std::make_pair(10, 10));
    SetCurrentTool(18);
    // Everything that came due fires at the next step: one step on.
    Run(5);
    EXPECT_EQ(Where(kColour[kRed]), std::make_pair(30, 10));
    Run(100);
    EXPECT_EQ(Where(kColour[kRed]), std::make_pair(50, 10));
}

// Something waiting for a sprite to finish would never go on if an endless one counted as running.
// With continue test 0 the sprite is therefore on the stage but reported as not running; with test
// 3 it is reported as running.
TEST_P(SpriteRunTest, ASpriteRunningForEverNeverHoldsUpAWait) {
    sb::Sprite s = PathSprite(kLine, 100, BoxFilm({kRed}));
    s.U16(f::kContinueTest, 0);
    Play(s);
    EXPECT_TRUE(HasStage());
    EXPECT_FALSE(IsSpriteRunning(7));
    // Kinds 1 and 3 have no test: they run until the card changes.
    KillSprites();
    s.U16(f::kContinueTest, 3);
    Play(s);
    Run(1000);
    EXPECT_TRUE(IsSpriteRunning(7));
    KillSprites();
    EXPECT_FALSE(HasStage());
    // Removing the last sprite must also give up the backdrop, the animation timers and the system
    // timer behind them, or they would outlive the stage.
    EXPECT_EQ(GetSpriteBackdrop(), nullptr);
    EXPECT_EQ(CountAnimTimers(), 0);
    EXPECT_EQ(AnimSystemTimer(), 0u);
}

// Calls InitStage while a sprite is still running. The same id then starts again without the
// restart flag, which shows that the old sprite has been forgotten.
TEST_P(SpriteRunTest, InitStageLeavesNoStageAndTheNextSpriteMakesOne) {
    sb::Sprite s = PathSprite(kLine, 100, BoxFilm({kRed}));
    s.U16(f::kContinueTest, 3);
    Play(s);
    ASSERT_TRUE(HasStage());
    InitStage();
    EXPECT_FALSE(HasStage());
    EXPECT_EQ(CountAnimTimers(), 0);
    Play(s);
    EXPECT_TRUE(HasStage());
    EXPECT_TRUE(IsSpriteRunning(7));
}

TEST_P(SpriteRunTest, LayerModesChooseTheirLayers) {
    // Counts layers from the back, starting at 0, and gives the index of the one holding the
    // sprite, or -1. A 0 handle starts each walk, and 0 comes back at its end.
    auto layerOf = [](Handle sprite) {
        Stage* st = CurrentStage();
        int i = 0;
        for (Handle l = NextStageLayer(st, 0); l; l = NextStageLayer(st, l), ++i)
            for (Handle s = NextLayerSprite(l, 0); s; s = NextLayerSprite(l, s))
                if (s == sprite) return i;
        return -1;
    };
    // Needs a new id on each call: a repeated one would start nothing, and the search below would
    // find the earlier sprite.
    auto start = [&](uint16_t mode, uint16_t number, uint16_t id) {
        sb::Sprite s = PathSprite(kLine, 100, BoxFilm({kRed}));
        s.U16(f::kLayerMode, mode).U16(f::kLayerNumber, number);
        Play(s, id);
        Handle sprite = 0;
        FindStageSprite(CurrentStage(), sprite_record::kSprt, id, &sprite);
        return sprite;
    };
    // On an empty stage there is no second layer to choose, so mode 0 makes the first one.
    Handle a = start(0, 0, 1);
    EXPECT_EQ(CountStageLayers(CurrentStage()), 1);
    Handle b = start(2, 0, 2);  // a layer of its own behind every other
    EXPECT_EQ(layerOf(b), 0);
    EXPECT_EQ(layerOf(a), 1);
    Handle c = start(0, 0, 3);  // the second layer
    EXPECT_EQ(layerOf(c), 1);
    Handle d = start(1, 0, 4);  // the last layer
    EXPECT_EQ(layerOf(d), 1);
    Handle e = start(3, 5, 5);  // no layer numbered 5 yet: a new one in front
    EXPECT_EQ(layerOf(e), 2);
    Handle g = start(3, 5, 6);
    EXPECT_EQ(layerOf(g), 2);
    Handle h = start(7, 0, 7);  // the first layer
    EXPECT_EQ(layerOf(h), 0);
    // From back to front the layers now hold b and h, then a, c and d, then e and g: seven sprites
    // in three layers.
    EXPECT_EQ(CountStageLayers(CurrentStage()), 3);
    EXPECT_EQ(CountStageSprites(CurrentStage()), 7);
}

// Each case spoils one thing in a good sprite. The call still accepts the data, but no stage may
// be left, and the handle and timer counts must return to where they were. Indices count from 0,
// so with one frame a start of 1 is already too far, as is point 4 of four.
TEST_P(SpriteRunTest, DamagedSpriteDataStopThatSpriteOnly) {
    struct Damage {
        const char* what;
        std::function<void(sb::Sprite&)> apply;
    };
    const Damage cases[] = {
        {"block A past the end", [](sb::Sprite& s) { s.lengthAdjust[0] = 1; }},
        {"Path past the end", [](sb::Sprite& s) { s.lengthAdjust[1] = 2; }},
        {"Film past the end", [](sb::Sprite& s) { s.lengthAdjust[2] = 2; }},
        {"lengths that wrap", [](sb::Sprite& s) { s.lengthAdjust[0] = 0xFFFFFFF0; }},
        {"point count past its Path", [](sb::Sprite& s) { s.path = sb::BuildPath(kLine, 1); }},
        {"frame count past its Film", [](sb::Sprite& s) { s.film[49] = uint8_t(s.film[49] + 1); }},
        {"start frame past the frames", [](sb::Sprite& s) { s.U32(f::kStartFrame, 1); }},
        {"frame limit past the frames", [](sb::Sprite& s) { s.U32(f::kFrameLimit, 2); }},
        {"start point past the points", [](sb::Sprite& s) { s.U32(f::kStartPoint, 4); }},
        {"point limit past the points", [](sb::Sprite& s) { s.U32(f::kPointLimit, 5); }},
        {"first point past the limit", [](sb::Sprite& s) { s.U32(f::kFirstPoint, 3).U32(f::kPointLimit, 2); }},
        {"damaged PixPak", [](sb::Sprite& s) { s.film[242 + 240 + 11] = 0; }},
        // The Film is never rebuilt: what its stored fields name stays.
        {"damaged Path before a Film naming handles",
         [](sb::Sprite& s) {
             // Spoiling the first byte of the Path gets the sprite refused before its Film is
             // reached. The Film's four handle fields hold 1, and clearing up must not dispose
             // whatever handle that names.
             s.path[0] = 'X';
             for (uint32_t o : {134u, 142u, 150u, 158u}) PutNative32(s.film.data() + o, 1);
         }},
    };
    // Taken once the card is up, so the card's own handles are in the count and only what the
    // sprites leave behind can change it.
    uint32_t handles = HandleCount();
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        sb::Sprite s = PathSprite(kLine, 100, BoxFilm({kRed}));
        d.apply(s);
        Play(s);
        EXPECT_FALSE(HasStage());
        KillSprites();
        EXPECT_EQ(HandleCount(), handles);
        EXPECT_EQ(CountAnimTimers(), 0);
    }
    // A record cut short is no sprite to start, and is disposed all the same.
    sb::Bytes cut = sb::BuildSprite(PathSprite(kLine, 100, BoxFilm({kRed})));
    // The record's fields reach at least offset 324, so 300 bytes end inside them.
    cut.resize(300);
    EXPECT_EQ(PlaySpriteAction(ToHandle(cut), 7), 1);
    KillSprites();
    EXPECT_EQ(HandleCount(), handles);
    // A good sprite after them runs.
    Play(PathSprite(kLine, 100, BoxFilm({kRed})));
    Run(5);
    EXPECT_EQ(Where(kColour[kRed]), std::make_pair(10, 10));
}

// Data that is not a sprite gives 0 and the handle stays with the caller, unchanged in size, so
// the test has to dispose it itself. After a return of 1 it must not.
TEST_P(SpriteRunTest, NotASpriteIsLeftToTheCaller) {
    Handle data = ToHandle({1, 2, 3, 4, 5, 6});
    EXPECT_EQ(IsSpriteData(data), 0);
    EXPECT_EQ(PlaySpriteAction(data, 7), 0);
    EXPECT_EQ(GetHandlSize(data), 6u);
    DisposeHandle(data);
}

INSTANTIATE_TEST_SUITE_P(Depths, SpriteRunTest, ::testing::Values(8, 32));

// A button whose animation action carries the sprite.
stack_builder::Object SpriteButton(uint16_t id, stack_builder::Rect r, const sb::Bytes& sprite) {
    // Text and fill colours are stored one above their palette index, hence the + 1 on both.
    stack_builder::Object b = stack_builder::Button(id, r, "Go");
    b.U16(button_record::kActionFlags, 0x80)
        .U16(button_record::kShape, 2)
        .U16(button_record::kLook, 0x08)
        .U16(button_record::kTextColour, kBlack + 1)
        .U16(button_record::kFillColour, kWhite + 1)
        .U16(button_record::kSpeed, 8);
    b.Add(stack_builder::Action(action_record::kAnimation).R(action_record::kRect, {0, 0, 8, 8}).Data(sprite));
    return b;
}

// Has no SetUp of its own, as each test starts the card with different objects.
class SpriteCardTest : public SpriteTest {};

// Gives the card two buttons with sprites and presses neither. The flagged one is drawn at its
// start point, index 2 at 50, 10; the other must leave no trace at 90, 40.
TEST_P(SpriteCardTest, AShowOnCardSpriteIsDrawnAtItsStartWhenTheCardIs) {
    sb::Sprite s = PathSprite(kLine, 100, BoxFilm({kBlue}));
    s.U8(f::kShowOnCard, 1).U32(f::kStartPoint, 2);
    sb::Sprite hidden = PathSprite({{90, 40}}, 100, BoxFilm({kGreen}));
    StartCard(GetParam(), {SpriteButton(3, {100, 50, 120, 60}, sb::BuildSprite(s)),
                           SpriteButton(4, {100, 30, 120, 40}, sb::BuildSprite(hidden))});
    EXPECT_TRUE(ShowsBox(50, 10, 8, 8, kColour[kBlue]));
    EXPECT_EQ(WindowColour(92, 42), kColour[kWhite]);
    // The box is only part of the card's drawing: no sprite was started for it.
    EXPECT_FALSE(HasStage());
    // The card keeps its own data: showing it again draws the same.
    ShowCard(GetCardByIndex(1), 3, 8, 1);
    EXPECT_TRUE(ShowsBox(50, 10, 8, 8, kColour[kBlue]));
}

// At its second point the box covers 30 to 45 across and 20 to 35 down, and the button starts at
// 34, 24. Pixel 31, 21 is therefore sprite alone, while 40, 30 lies in both and shows which one is
// in front.
TEST_P(SpriteCardTest, TheCardsObjectsStayInFrontUnlessTheSpriteIsInFront) {
    sb::Bytes sprite = sb::BuildSprite(PathSprite({{10, 20}, {30, 20}}, 100, BoxFilm({kRed}, 16, 16)));
    StartCard(GetParam(), {SpriteButton(3, {34, 24, 54, 44}, sprite)});
    // Read before any sprite runs, to have the button's own colour to compare with; the check
    // below makes sure it can be told from the sprite's red.
    uint32_t button = WindowColour(40, 30);
    ASSERT_NE(button, kColour[kRed]);
    for (uint8_t inFront : {0, 1}) {
        SCOPED_TRACE(int(inFront));
        sb::Sprite s = PathSprite({{10, 20}, {30, 20}}, 100, BoxFilm({kRed}, 16, 16));
        s.U8(f::kInFrontAtStart, inFront);
        // PathSprite leaves an 8 x 8 dest, which would not match these 16 x 16 frames.
        s.dest = {0, 0, 16, 16};
        ASSERT_EQ(PlaySpriteAction(ToHandle(sb::BuildSprite(s)), 9), 1);
        Run(105);
        EXPECT_EQ(WindowColour(31, 21), kColour[kRed]);
        EXPECT_EQ(WindowColour(40, 30), inFront ? kColour[kRed] : button);
        KillSprites();
        // Draws the card afresh so that the second round starts without anything left from the
        // first.
        ShowCard(GetCardByIndex(1), 3, 8, 1);
    }
}

// Stored sprite data may hold old values where handles are kept at run time. Here those fields
// name a live handle that belongs to the test, and drawing must not dispose it even though the
// sprite is skipped.
TEST_P(SpriteCardTest, DataNotDrawnOnTheCardDisposeNothingElse) {
    StartCard(GetParam());
    Handle bystander = NewHandle(700);
    sb::Sprite s = PathSprite(kLine, 100, BoxFilm({kBlue}));
    // Stored runtime fields (the Film, Path and block A handles) name nothing.
    for (int o : {220, 236, 324}) s.U32(o, 0);
    sb::Bytes bytes = sb::BuildSprite(s);
    // Patched after building, in the machine's own byte order, so that each field reads as the
    // live handle's value.
    for (int o : {220, 236, 324}) PutNative32(bytes.data() + o, bystander);
    Offscreen* screen = nullptr;
    ASSERT_EQ(NewWindowOffscreen(window_, &screen), 0);
    SetOffscreen(screen);
    DrawSpriteInto(ToHandle(bytes), screen, 0);  // not flagged to show on the card
    EXPECT_TRUE(IsHandleValid(bystander));
    FreeWindowOffscreen(screen);
    DisposeHandle(bystander);
}

INSTANTIATE_TEST_SUITE_P(Depths, SpriteCardTest, ::testing::Values(8, 32));

}  // namespace
