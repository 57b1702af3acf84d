/*
 * Adds a card that borrows card 1's background and has a button whose action data is a whole
 * animated sprite. The sprite is packed from the inside out: colour and mask pictures go into a
 * film, then the film and a path of points go into the sprite, whose bytes the button's action
 * carries.
 */
#include "objects/action_record.h"
#include "objects/button_record.h"
#include "support/demo_stack.h"
#include "support/sprite_builder.h"

namespace demo_stack {

namespace {

namespace sb = sprite_builder;
namespace f = sprite_builder::field;

// A 32 x 32 ball in two frames (its colours turn), masked to its disc,
// flying back and forth over the landscape's sky. It is shown on the card
// at its start, and the button sets it going.
sb::Bytes BallSprite() {
    // x % 32 gives both frames the same disc, centred at 16, 16 in each 32-pixel half of the
    // strip.
    auto disc = [](int x, int y) { return (x % 32 - 16) * (x % 32 - 16) + (y - 16) * (y - 16) < 15 * 15; };
    sb::Film film;
    film.maskMode = 2;
    film.frames = {{{0, 0, 32, 32}}, {{32, 0, 64, 32}}};
    film.block1 = sb::PixPak(64, 32, 32, sb::Rows(64, 32, 32, [](int x, int y) {
                                 bool stripe = ((x % 32) / 8 + y / 8) % 2 == 0;
                                 return x < 32 ? (stripe ? 0xE02020u : 0xF0D020u) : (stripe ? 0xF0D020u : 0xE02020u);
                             }));
    film.block3 = sb::PixPak(64, 32, 1, sb::Rows(64, 32, 1, [&](int x, int y) { return uint32_t(disc(x, y)); }));
    std::vector<sb::Point> points;
    // Gives 25 points, 17 pixels apart, from x = 40 to 448. dy falls from 48 to 0 at i = 12 and
    // rises again, so y goes from 78 up to 30 and back to 78.
    for (int i = 0; i <= 24; ++i) {
        int dy = (i - 12) * (i - 12) / 3;
        points.push_back({int16_t(40 + i * 17), int16_t(30 + dy), 0, 40});
    }
    sb::Sprite s;
    s.dest = {0, 0, 32, 32};
    s.U16(f::kAnimationKind, 3).U16(f::kContinueTest, 0).U8(f::kShowOnCard, 1).U8(f::kVisibleAfterStop, 1);
    s.U16(f::kFrameTiming, 2).U16(f::kFrameStepMode, 1).U32(f::kFrameInterval, 120).U32(f::kFrameIncrement, 1);
    // Set by hand, so it has to follow the number of frames in the film; the point limit below
    // follows its list by itself.
    s.U32(f::kFrameLimit, 2);
    s.U16(f::kPathTiming, 2).U16(f::kPathIntervalSource, 1).U16(f::kPathStepMode, 3).U32(f::kPathIncrement, 1);
    s.U32(f::kPointLimit, uint32_t(points.size()));
    s.path = sb::BuildPath(points);
    s.film = sb::BuildFilm(film);
    return sb::BuildSprite(s);
}

}  // namespace

void AddSpritesCard(stack_builder::Stack& s) {
    stack_builder::Card& c = s.AddCard(6);
    c.name = "Sprites";
    c.bkgndKind = 3;
    c.bkgndCardID = 1;
    stack_builder::Object fly = FramedButton(120, {216, 250, 296, 280}, "Fly", 0x80);
    fly.Add(
        stack_builder::Action(action_record::kAnimation).R(action_record::kRect, {0, 0, 32, 32}).Data(BallSprite()));
    c.Add(fly);
    c.Add(GoButton(121, kLeft, "Back", kBack));
    c.Add(GoButton(122, kMiddle, "Previous", kPrevious));
    c.Add(GoButton(123, kRight, "Next", kNext));
}

}  // namespace demo_stack
