// Sprites on the card: starting, moving on their paths at their times,
// stepping frames, stopping by their tests, layers, overlaps and trails, at
// display depths 8 and 32.
#include <gtest/gtest.h>

#include "media/anim_timers.h"
#include "media/sprite.h"
#include "media/sprite_host.h"
#include "media/stage.h"
#include "media/sprite_fixture.h"
#include "objects/tool_state.h"

namespace sb = sprite_builder;
namespace f = sprite_builder::field;
using namespace sprite_test;

namespace {

TEST_P(SpriteTest, PathSpriteMovesAtItsInterval) {
    StartCard(GetParam());
    sb::Sprite s = PathSprite({{10, 10}, {30, 20}, {50, 30}}, 100, BoxFilm({kRed}));
    ASSERT_EQ(PlaySpriteAction(ToHandle(sb::BuildSprite(s)), 7), 1);
    EXPECT_TRUE(HasStage());
    Run(5);
    EXPECT_TRUE(ShowsBox(10, 10, 8, 8, kColour[kRed]));
    Run(100);
    EXPECT_TRUE(ShowsBox(30, 20, 8, 8, kColour[kRed]));
    EXPECT_EQ(WindowColour(10, 10), kColour[kWhite]);
    EXPECT_TRUE(IsSpriteRunning(7));
    Run(100);
    EXPECT_TRUE(ShowsBox(50, 30, 8, 8, kColour[kRed]));
    // The third step reaches the limit: one loop done, the test says stop,
    // and the sprite is hidden and the stage gone.
    Run(100);
    EXPECT_FALSE(HasStage());
    EXPECT_FALSE(IsSpriteRunning(7));
    EXPECT_EQ(WindowColour(50, 30), kColour[kWhite]);
}

INSTANTIATE_TEST_SUITE_P(Depths, SpriteTest, ::testing::Values(8, 32));

}  // namespace
