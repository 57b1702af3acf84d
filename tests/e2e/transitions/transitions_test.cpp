// Transitions end to end: the player plays an event script on a small stack
// of an old and a new card, whose buttons move with one effect of each
// family at speed 8, and the pictures the script takes in the middle of
// each move show the frame in progress, and after it the new card.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/demo_stack.h"
#include "support/picture_builder.h"
#include "support/png_picture.h"
#include "support/stack_builder.h"
#include "support/temp_folder.h"

namespace {

namespace pb = picture_builder;
using stack_builder::Rect;

constexpr int kW = 512, kH = 342;
enum : uint8_t { kWhite = 0, kBlack = 1, kRed = 20, kYellow = 21, kBlue = 22, kGreen = 23 };

// The two cards' pictures: red and yellow columns on the old card, blue and
// green checks on the new one, so that every pixel tells which card it is.
stack_builder::Stack TransitionStack() {
    std::vector<pb::Colour> palette(256);
    palette[kWhite] = palette[10] = {255, 255, 255};
    palette[kBlack] = palette[11] = {0, 0, 0};
    palette[kRed] = {220, 30, 30};
    palette[kYellow] = {250, 220, 40};
    palette[kBlue] = {20, 40, 200};
    palette[kGreen] = {30, 170, 60};
    const pb::Bytes table = pb::ColourTable(palette);
    stack_builder::Stack s;
    s.cardWidth = kW;
    s.cardHeight = kH;
    s.depth = 8;
    s.nextCardID = 10;
    s.nextObjectID = 100;

    stack_builder::Card& old = s.AddCard(1);
    old.name = "Old";
    old.bkgndKind = 1;
    old.picture = pb::CardPicture(pb::Rows8(kW, kH, [](int x, int) { return (x / 16) % 2 ? kRed : kYellow; }), table);
    // One effect a button along the bottom, 40 pixels wide, 42 apart; the
    // fade and a diagonal above the first two.
    const uint16_t effects[] = {3, 1, 10, 12, 15, 19, 7, 21, 14, 13, 25, 28};
    for (int i = 0; i < 12; ++i) {
        const int left = 4 + 42 * i;
        old.Add(demo_stack::GoButton(uint16_t(11 + i), Rect{int16_t(left), 300, int16_t(left + 40), 330}, "Go", 2,
                                     effects[i]));
    }
    old.Add(demo_stack::GoButton(23, Rect{4, 260, 44, 290}, "Fade", 2, 5));
    old.Add(demo_stack::GoButton(24, Rect{46, 260, 86, 290}, "Diagonal", 2, 9));

    stack_builder::Card& fresh = s.AddCard(2);
    fresh.name = "New";
    fresh.bkgndKind = 1;
    fresh.picture =
        pb::CardPicture(pb::Rows8(kW, kH, [](int x, int y) { return (x / 32 + y / 32) % 2 ? kBlue : kGreen; }), table);
    fresh.Add(demo_stack::GoButton(30, demo_stack::kLeft, "Back", 1, 3));
    return s;
}

using Image = png_picture::Picture;

Image ReadPng(const std::string& path) {
    Image im;
    if (!png_picture::ReadPng(path, &im)) ADD_FAILURE() << "cannot read " << path;
    return im;
}

// How a frame stands between two cards: pixels of the first only, of the
// second only, and of neither.
struct Between {
    int first = 0, second = 0, neither = 0;
};
Between Compare(const Image& frame, const Image& a, const Image& b) {
    Between n;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const uint32_t p = frame.At(x, y);
            if (p == a.At(x, y) && p == b.At(x, y)) continue;
            if (p == a.At(x, y))
                ++n.first;
            else if (p == b.At(x, y))
                ++n.second;
            else
                ++n.neither;
        }
    return n;
}

// The largest difference of one colour channel between two pictures.
int LargestDifference(const Image& a, const Image& b) {
    if (a.rgb.size() != b.rgb.size()) return 256;
    int largest = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) largest = std::max(largest, std::abs(int(a.rgb[i]) - int(b.rgb[i])));
    return largest;
}

// Plays one script (once for the suite) on the stack, in a folder of its
// own where its pictures land.
void Play(const swtest::TempFolder& folder, const std::string& script, const std::string& options) {
    static std::vector<std::string> played;
    const std::string command = "cd '" + folder.MakeFolder(script) +
                                "' && '" SW_SWPLAYER "' --events '" SW_E2E_DIR "/transitions/" + script + "' " +
                                options + " ../transitions.skx";
    if (std::find(played.begin(), played.end(), command) != played.end()) return;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    played.push_back(command);
}

class TransitionsEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new swtest::TempFolder;
        const stack_builder::Built built = stack_builder::Build(TransitionStack());
        folder_->Write("transitions.skx", std::string(built.bytes.begin(), built.bytes.end()));
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    // A picture the script took.
    static Image Picture(const std::string& script, const std::string& name) {
        return ReadPng(*folder_ / (script + "/" + name));
    }
    static inline swtest::TempFolder* folder_ = nullptr;
};

TEST_F(TransitionsEndToEnd, EachFamilyShowsItsFrameInProgressThenTheNewCard) {
    Play(*folder_, "transitions.txt", "");
    auto Picture = [](const std::string& name) { return TransitionsEndToEnd::Picture("transitions.txt", name); };
    const Image old = Picture("old.png"), fresh = Picture("new.png");
    ASSERT_EQ(old.width, kW);
    ASSERT_EQ(old.height, kH);
    ASSERT_FALSE(old == fresh);
    // Copies and masked reveals: each pixel of the frame is the old card's
    // or the new one's, and both show.
    for (const char* family : {"wipe", "diagonal", "bars", "split", "iris", "blocks", "dissolve", "rain", "pattern"}) {
        SCOPED_TRACE(family);
        const Between mid = Compare(Picture(std::string(family) + "_mid.png"), old, fresh);
        EXPECT_EQ(mid.neither, 0);
        EXPECT_GT(mid.first, kW * kH / 20);
        EXPECT_GT(mid.second, kW * kH / 20);
        EXPECT_TRUE(Picture(std::string(family) + "_end.png") == fresh);
    }
    // Blinds on 342 rows takes a step a row, more than speed x 32: unpaced,
    // it is over before the middle picture.
    EXPECT_TRUE(Picture("blinds_mid.png") == fresh);
    EXPECT_TRUE(Picture("blinds_end.png") == fresh);
    // The zoom's outlines are drawn over the old card before it shows the
    // new one at once.
    const Between zoom = Compare(Picture("zoom_mid.png"), old, fresh);
    EXPECT_GT(zoom.neither, 0);
    EXPECT_EQ(zoom.second, 0);
    EXPECT_TRUE(Picture("zoom_end.png") == fresh);
}

// The full-screen effect hides the player window and draws on the screen;
// the pictures show the screen at the window's place: the old card going to
// black, black for the second between, black going to the new card, and at
// last the window back with the new card.
TEST_F(TransitionsEndToEnd, TheFullScreenEffectGoesThroughBlackOnTheScreen) {
    Play(*folder_, "transitions.txt", "");
    auto Picture = [](const std::string& name) { return TransitionsEndToEnd::Picture("transitions.txt", name); };
    const Image old = Picture("old.png"), fresh = Picture("new.png");
    Image black = old;
    std::fill(black.rgb.begin(), black.rgb.end(), uint8_t(0));
    const Between toBlack = Compare(Picture("screen_mid.png"), old, black);
    EXPECT_EQ(toBlack.neither, 0);
    EXPECT_GT(toBlack.first, kW * kH / 20);
    EXPECT_GT(toBlack.second, kW * kH / 20);
    EXPECT_TRUE(Picture("screen_black.png") == black);
    const Between fromBlack = Compare(Picture("screen_mid2.png"), black, fresh);
    EXPECT_EQ(fromBlack.neither, 0);
    EXPECT_GT(fromBlack.first, kW * kH / 20);
    EXPECT_GT(fromBlack.second, kW * kH / 20);
    EXPECT_TRUE(Picture("screen_end.png") == fresh);
}

// At 8 bits the fade's palette is never animated: the old card through the
// fade-out; then the new card, drawn through the identity index table,
// through the fade-in; the last copy ends it. Both keep their own colours
// (give or take the static colours, moved to their nearest twins).
TEST_F(TransitionsEndToEnd, AnEightBitFadeShowsTheNewCardInItsOwnColours) {
    Play(*folder_, "transitions_fade.txt", "--depth 8");
    auto Picture = [](const std::string& name) { return TransitionsEndToEnd::Picture("transitions_fade.txt", name); };
    const Image old = Picture("old.png"), fresh = Picture("new.png");
    ASSERT_FALSE(old == fresh);
    const Image out = Picture("fade_out.png"), in = Picture("fade_in.png");
    EXPECT_EQ(Compare(out, old, fresh).second, 0);
    // The old card, moved off the static colours before the fade, keeps its
    // own colours too.
    EXPECT_LE(LargestDifference(out, old), 2);
    EXPECT_LE(LargestDifference(in, fresh), 2);
    EXPECT_TRUE(Picture("fade_end.png") == fresh);
}

}  // namespace
