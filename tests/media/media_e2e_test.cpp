// End to end: the standalone player on a small stack with a frame-animation
// button and a movie button, driven by an event script; its pictures at
// fixed clock times show the frames due, at 32 and 8 bits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "media/media_fixture.h"
#include "media/movie_clips.h"
#include "objects/action_record.h"
#include "objects/button_record.h"
#include "support/frame_builder.h"
#include "support/temp_folder.h"

namespace fb = frame_builder;
namespace pb = picture_builder;

namespace {

using media_fixture::Near;
using media_fixture::Picture;
using media_fixture::ReadPng;

// Left, top, right, bottom on a card of 128 by 96. The areas do not overlap, so a sampled pixel
// belongs to one picture only. They also lie clear of the buttons that start them, which the
// script clicks.
constexpr stack_builder::Rect kAnimation{20, 20, 36, 24}, kMovie{60, 20, 92, 44}, kWaited{94, 50, 126, 74};

// Frame 1 red, frame 2 blue, half a second apart, played once.
fb::Bytes TwoFrames() {
    fb::Animation a;
    a.delay = 30;
    a.flags = 0x04;
    a.frames = {fb::FirstFrame(pb::Rows8(16, 4, [](int, int) { return uint8_t(1); })), {}};
    // The frame is 16 by 4 pixels of one byte each, 64 bytes in all. Each write sets two bytes, so
    // the offsets 0, 2, up to 62 cover it with 32 writes and no red pixel of frame 1 is left.
    std::vector<std::pair<uint32_t, uint16_t>> writes;
    for (uint32_t i = 0; i < 64; i += 2) writes.push_back({i, 0x0303});
    a.frames[1] = fb::Delta16(writes);
    return fb::Build(a, false);
}

// The parameter is the colour depth handed to the player with --depth.
class MediaEndToEndTest : public ::testing::TestWithParam<int> {};

TEST_P(MediaEndToEndTest, PlayerShowsTheFramesDueAtFixedTimes) {
    if (movie_clips::Folder().empty()) GTEST_SKIP() << "ffmpeg made no clips";
    swtest::TempFolder folder;
    stack_builder::Stack s;
    stack_builder::Card& c = media_fixture::WhiteCard(s, 128, 96);
    stack_builder::Object animate = stack_builder::Button(5, {10, 70, 40, 90});
    // The flags on the button go with the records added to it: 0x80 with an animation, 0x100 with
    // a movie.
    animate.U16(button_record::kActionFlags, 0x80);
    animate.Add(stack_builder::Action(action_record::kAnimation).R(action_record::kRect, kAnimation).Data(TwoFrames()));
    c.Add(animate);
    stack_builder::Object movie = stack_builder::Button(6, {60, 70, 90, 90});
    movie.U16(button_record::kActionFlags, 0x100);
    // The stored path does not lead to the test's folder. The clip is copied there beside the
    // stack, and the player has to find it by its name.
    movie.Add(stack_builder::Action(action_record::kMovie)
                  .R(action_record::kRect, kMovie)
                  .U32(action_record::kMovieOptions, 0)
                  .U16(action_record::kMovieVolume, 200)
                  .Ref("C::X:clip.avi", "clip.avi"));
    c.Add(movie);
    // A movie the button waits for before it moves to the next card.
    stack_builder::Object waits = stack_builder::Button(7, {100, 80, 120, 94});
    // The destination is -1 stored in 16 bits, 0xFFFF. The bit 0x20 is what this button has beyond
    // the other movie button, whose movie plays without a change of card.
    waits.U16(button_record::kDestination, uint16_t(-1)).U16(button_record::kActionFlags, 0x100 | 0x20);
    waits.Add(stack_builder::Action(action_record::kMovie)
                  .R(action_record::kRect, kWaited)
                  .U32(action_record::kMovieOptions, 0)
                  .U16(action_record::kMovieVolume, 200)
                  .Ref("C::X:clip.avi", "clip.avi"));
    c.Add(waits);
    s.AddCard(2);  // no picture of its own: white
    stack_builder::Built built = stack_builder::Build(s);
    // The stream is a temporary, closed at the end of the statement, so the stack is complete on
    // disk before the player opens it.
    std::ofstream(folder / "e2e.skx", std::ios::binary)
        .write(reinterpret_cast<const char*>(built.bytes.data()), std::streamsize(built.bytes.size()));
    ASSERT_TRUE(movie_clips::CopyClip("clip.avi", folder / "clip.avi"));
    // The waits place each picture well away from a change. The animation is caught 250 and 750 ms
    // after its click, on either side of the change at 500. The movie is caught at 500, 1500 and
    // 2500 ms, while it is red, green and blue in turn. The waited movie is caught at 1500 ms, and
    // again at 4000, when it must be over.
    std::ofstream(folder / "script.txt") << "wait 100\n"
                                            "click 20 80\n"  // the animation
                                            "wait 250\n"
                                            "png a1.png\n"
                                            "wait 500\n"
                                            "png a2.png\n"
                                            "click 70 80\n"  // the movie
                                            "wait 500\n"
                                            "png m1.png\n"
                                            "wait 1000\n"
                                            "png m2.png\n"
                                            "wait 1000\n"
                                            "png m3.png\n"
                                            "click 110 87\n"  // the movie waited for
                                            "wait 1500\n"
                                            "png w1.png\n"
                                            "wait 2500\n"
                                            "png w2.png\n";
    // The player runs inside the folder because the script and the stack are given by bare names
    // and the pictures are written under bare names too.
    const std::string command = std::string("cd ") + folder.path() + " && " + SW_SWPLAYER_PATH + " --depth " +
                                std::to_string(GetParam()) + " --events script.txt e2e.skx >/dev/null 2>&1";
    std::system(command.c_str());
    Picture a1 = ReadPng(folder / "a1.png"), a2 = ReadPng(folder / "a2.png");
    // Stops here if the player left no readable picture, before any pixel is looked at.
    ASSERT_GT(a1.width, 0);
    EXPECT_TRUE(Near(a1.At(kAnimation.left + 4, kAnimation.top + 1), 0xFF0000));
    EXPECT_TRUE(Near(a2.At(kAnimation.left + 4, kAnimation.top + 1), 0x0000FF));
    // The middle of the 32 by 24 movie, at 76, 32.
    const int mx = kMovie.left + 16, my = kMovie.top + 12;
    struct Due {
        const char* png;
        uint32_t colour;
    } dues[] = {{"m1.png", 0xFF0000}, {"m2.png", 0x00FF00}, {"m3.png", 0x0000FF}};
    for (const Due& d : dues) {
        Picture p = ReadPng(folder / d.png);
        ASSERT_GT(p.width, 0) << d.png;
        EXPECT_TRUE(Near(p.At(mx, my), d.colour)) << d.png << " " << std::hex << p.At(mx, my);
        // The column just past the movie's right edge has to stay white, so the movie does not
        // paint outside its rectangle.
        EXPECT_EQ(p.At(kMovie.right + 1, my), 0xFFFFFFu) << d.png;
    }
    // Inside the button's wait the picture shows the frame due; after the
    // movie the next card has none.
    Picture w1 = ReadPng(folder / "w1.png"), w2 = ReadPng(folder / "w2.png");
    // 1500 ms after the click is the movie's green part, as in m2.png. The button's wait must not
    // stop the picture from moving on.
    EXPECT_TRUE(Near(w1.At(kWaited.left + 16, kWaited.top + 12), 0x00FF00))
        << std::hex << w1.At(kWaited.left + 16, kWaited.top + 12);
    EXPECT_EQ(w2.At(kWaited.left + 16, kWaited.top + 12), 0xFFFFFFu);
    // The earlier movie must not leave its last frame behind on the new card either.
    EXPECT_EQ(w2.At(mx, my), 0xFFFFFFu);
}
// The same colours are expected at both depths, so the checks need no case for either.
INSTANTIATE_TEST_SUITE_P(Depths, MediaEndToEndTest, ::testing::Values(32, 8));

// A stack that plays in the frameless window (or the framed one) shows its
// first card's movie poster and the animation's first frame before any
// click: the player takes the window the stack asks for before card 1 shows.
TEST(MediaEndToEnd, FirstCardShowsPosterAndFirstFrameInEitherWindow) {
    if (movie_clips::Folder().empty()) GTEST_SKIP() << "ffmpeg made no clips";
    // The value goes straight into the stack's presentFlags: 0 for the frameless window, 1 for the
    // framed one.
    for (uint16_t frame : {0, 1}) {
        SCOPED_TRACE(frame ? "framed" : "frameless");
        // A new folder for each round, so a first.png from the round before cannot stand in for a
        // missing one.
        swtest::TempFolder folder;
        stack_builder::Stack s;
        s.presentFlags = frame;
        stack_builder::Card& c = media_fixture::WhiteCard(s, 128, 96);
        stack_builder::Object animate = stack_builder::Button(5, {10, 70, 40, 90});
        animate.U16(button_record::kActionFlags, 0x80);
        fb::Animation a;
        a.delay = 30;
        // The animation in the click test has only 0x04; the added 0x02 is what makes its first
        // frame show without a click.
        a.flags = 0x02 | 0x04;  // the first frame on the card
        // The second frame changes no pixels, as just the first one is of interest here.
        a.frames = {fb::FirstFrame(pb::Rows8(16, 4, [](int, int) { return uint8_t(1); })), fb::Delta16({})};
        animate.Add(stack_builder::Action(action_record::kAnimation)
                        .R(action_record::kRect, kAnimation)
                        .Data(fb::Build(a, false)));
        c.Add(animate);
        stack_builder::Object movie = stack_builder::Button(6, {60, 70, 90, 90});
        movie.U16(button_record::kActionFlags, 0x100);
        // The options are 0x04 here and 0 in the click test, and this is what asks for the poster.
        movie.Add(stack_builder::Action(action_record::kMovie)
                      .R(action_record::kRect, kMovie)
                      .U32(action_record::kMovieOptions, 0x04)
                      .U16(action_record::kMovieVolume, 200)
                      .Ref("C::X:clip.avi", "clip.avi"));
        c.Add(movie);
        stack_builder::Built built = stack_builder::Build(s);
        std::ofstream(folder / "e2e.skx", std::ios::binary)
            .write(reinterpret_cast<const char*>(built.bytes.data()), std::streamsize(built.bytes.size()));
        ASSERT_TRUE(movie_clips::CopyClip("clip.avi", folder / "clip.avi"));
        // No click at all: whatever the picture shows was put there with the card.
        std::ofstream(folder / "script.txt") << "wait 100\npng first.png\n";
        const std::string command = std::string("cd ") + folder.path() + " && " + SW_SWPLAYER_PATH +
                                    " --events script.txt e2e.skx >/dev/null 2>&1";
        std::system(command.c_str());
        Picture p = ReadPng(folder / "first.png");
        ASSERT_GT(p.width, 0);
        EXPECT_TRUE(Near(p.At(kAnimation.left + 4, kAnimation.top + 1), 0xFF0000))
            << std::hex << p.At(kAnimation.left + 4, kAnimation.top + 1);
        // Red is also what the movie shows in its first second, so the poster comes from the start
        // of the clip.
        EXPECT_TRUE(Near(p.At(kMovie.left + 16, kMovie.top + 12), 0xFF0000))
            << std::hex << p.At(kMovie.left + 16, kMovie.top + 12);
        EXPECT_EQ(p.At(kMovie.right + 1, kMovie.top + 12), 0xFFFFFFu);
    }
}

}  // namespace
