#include "support/demo_stack.h"

#include "objects/action_record.h"
#include "objects/button_record.h"
#include "support/frame_builder.h"
#include "support/picture_builder.h"

namespace demo_stack {

namespace {

namespace fb = frame_builder;
namespace pb = picture_builder;

constexpr int kAnimW = 64, kAnimH = 48, kBox = 16;

// A red box crossing a yellow field, one step a frame, as 16-bit deltas.
fb::Bytes BoxAnimation() {
    fb::Animation a;
    a.width = kAnimW;
    a.height = kAnimH;
    a.delay = 6;
    a.plays = 3;
    a.flags = 0x02 | 0x04;  // first frame on the card; 16-bit deltas
    auto at = [](int step, int x, int y) {
        int left = step * 8;
        return x >= left && x < left + kBox && y >= 16 && y < 16 + kBox ? kRed : kYellow;
    };
    const int rowBytes = pb::MacRowBytes(8, kAnimW);
    a.frames.push_back(fb::FirstFrame(pb::Rows8(kAnimW, kAnimH, [&](int x, int y) { return uint8_t(at(0, x, y)); })));
    for (int step = 1; step <= 6; ++step) {
        std::vector<std::pair<uint32_t, uint16_t>> writes;
        for (int y = 0; y < kAnimH; ++y)
            for (int x = 0; x < kAnimW; x += 2) {
                uint8_t was0 = at(step - 1, x, y), was1 = at(step - 1, x + 1, y);
                uint8_t now0 = at(step, x, y), now1 = at(step, x + 1, y);
                if (was0 != now0 || was1 != now1)
                    writes.push_back({uint32_t(y * rowBytes + x), uint16_t(now0 << 8 | now1)});
            }
        a.frames.push_back(fb::Delta16(writes));
    }
    return fb::Build(a, false);
}

}  // namespace

// Card 7: a frame animation and a movie (demo_movie.avi beside the stack,
// made by the build), each started by its button; the movie's first frame
// shows on the card.
void AddMoviesCard(stack_builder::Stack& s) {
    stack_builder::Card& c = s.AddCard(7);
    c.name = "Movies";
    c.bkgndKind = 3;
    c.bkgndCardID = 1;

    const stack_builder::Rect animation{40, 60, 40 + kAnimW, 60 + kAnimH};
    stack_builder::Object animate = GoButton(140, {40, 200, 140, 230}, "Animate", 0);
    animate.U16(button_record::kDestination, 0).U16(button_record::kActionFlags, 0x80);
    animate.Add(
        stack_builder::Action(action_record::kAnimation).R(action_record::kRect, animation).Data(BoxAnimation()));
    c.Add(animate);

    const stack_builder::Rect movie{200, 60, 360, 196};  // 160 x 120 and the play bar
    stack_builder::Object play = GoButton(141, {200, 210, 300, 240}, "Movie", 0);
    play.U16(button_record::kDestination, 0).U16(button_record::kActionFlags, 0x100);
    play.Add(stack_builder::Action(action_record::kMovie)
                 .R(action_record::kRect, movie)
                 .U32(action_record::kMovieOptions, 0x01 | 0x04)
                 .U16(action_record::kMovieVolume, 200)
                 .Ref("C::DEMO:demo_movie.avi", "demo_movie.avi"));
    c.Add(play);

    c.Add(GoButton(142, kLeft, "Back", kBack));
    c.Add(GoButton(143, kRight, "Next", kNext));
    c.Add(GoButton(144, kMiddle, "Previous", kPrevious));
}

}  // namespace demo_stack
