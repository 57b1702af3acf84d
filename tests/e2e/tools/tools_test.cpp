// The tools end to end in the player: a StackLogo button chooses a tool
// through the host's tool service, the object tool shows a card's hidden
// and transparent buttons and stops its sound and timer, the browse tool
// hides them again; the zoom tool magnifies the card 2, 4 and 8 times as
// ImageMagick's pixel-repeating scale does, with its navigator, the Ctrl
// grab, an arrow and Escape; and the tools palette chooses tools by clicks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "objects/action_record.h"
#include "objects/button_record.h"
#include "support/demo_stack.h"
#include "support/picture_builder.h"
#include "support/png_picture.h"
#include "support/sound_builder.h"
#include "support/stack_builder.h"
#include "support/temp_folder.h"

namespace {

namespace pb = picture_builder;
namespace sb = stack_builder;
using Image = png_picture::Picture;

constexpr int kW = 512, kH = 342;
enum : uint8_t { kWhite = 0, kBlack = 1, kRed = 20, kYellow = 21, kBlue = 22, kGreen = 23, kGrey = 24 };

pb::Bytes Palette() {
    std::vector<pb::Colour> palette(256);
    for (int i = 0; i < 256; ++i) palette[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)};
    palette[kWhite] = {255, 255, 255};
    palette[kBlack] = {0, 0, 0};
    palette[kRed] = {220, 30, 30};
    palette[kYellow] = {250, 220, 40};
    palette[kBlue] = {20, 40, 200};
    palette[kGreen] = {30, 170, 60};
    palette[kGrey] = {160, 160, 160};
    return pb::ColourTable(palette);
}

// A button that runs a StackLogo program.
sb::Object LogoButton(uint16_t id, sb::Rect r, const std::string& name, const std::string& program) {
    sb::Object b = sb::Button(id, r, name);
    b.U16(button_record::kActionFlags, 0x1000)
        .U16(button_record::kShape, 2)
        .U16(button_record::kLook, 0x08)
        .U16(button_record::kTextColour, kBlack + 1)
        .U16(button_record::kFillColour, kWhite + 1)
        .U16(button_record::kSpeed, 8);
    b.Add(sb::Action(action_record::kLogo).R(action_record::kRect, r).Data(sb::Bytes(program.begin(), program.end())));
    return b;
}

std::string ChooseTool(int tool) {
    return "CBSETCMD 146 CBSETPARAMINT 1 1 CBSETPARAMINT 2 " + std::to_string(tool) + " CALLBACK";
}

// Four seconds of a loud square wave.
sb::Bytes LongTone() {
    sound_builder::Snd snd;
    snd.rate = 11025;
    snd.samples.resize(44100);
    for (size_t i = 0; i < snd.samples.size(); ++i) snd.samples[i] = uint8_t((i / 8) % 2 ? 224 : 32);
    return sound_builder::BuildSnd(snd);
}

// Card 1: yellow and red stripes; a hidden red button and a transparent
// one; "Tone" plays a long sound; "Objects" chooses tool 20, waits a second
// and chooses the browse tool; "Go" goes to card 2 by its timer after 3
// seconds. Card 2 is blue.
// A stack of the card size whose first card shows the picture.
sb::Stack StackWithPicture(const std::function<uint8_t(int, int)>& pixel) {
    sb::Stack s;
    s.cardWidth = kW;
    s.cardHeight = kH;
    s.nextCardID = 10;
    s.nextObjectID = 100;
    sb::Card& first = s.AddCard(1);
    first.bkgndKind = 1;
    first.picture = pb::CardPicture(pb::Rows8(kW, kH, pixel), Palette());
    return s;
}

sb::Stack ToolsStack() {
    const pb::Bytes table = Palette();
    sb::Stack s = StackWithPicture([](int x, int) { return (x / 16) % 2 ? kRed : kYellow; });
    sb::Card& first = s.cards[0];
    sb::Object hidden = sb::Button(10, {300, 40, 380, 80}, "Hidden");
    hidden.flags = 0x20;
    hidden.U16(button_record::kShape, 2)
        .U16(button_record::kTextColour, kBlack + 1)
        .U16(button_record::kFillColour, kBlue + 1);
    first.Add(hidden);
    sb::Object clear = sb::Button(11, {300, 100, 380, 140}, "Clear");
    clear.U16(button_record::kShape, 4);
    first.Add(clear);
    sb::Object tone = sb::Button(12, {20, 250, 120, 280}, "Tone");
    tone.U16(button_record::kActionFlags, 0x0004)
        .U16(button_record::kShape, 2)
        .U16(button_record::kLook, 0x08)
        .U16(button_record::kTextColour, kBlack + 1)
        .U16(button_record::kFillColour, kWhite + 1)
        .U16(button_record::kSpeed, 8);
    tone.Add(sb::Action(action_record::kSoundResource)
                 .U16(action_record::kVolume, 127)
                 .U16(action_record::kSoundID, 12)
                 .U16(action_record::kSoundFlags, 0));
    first.Add(tone);
    first.resources.push_back({sb::Type("Snd "), 12, "Tone", 0, LongTone()});
    first.Add(LogoButton(13, {20, 300, 120, 330}, "Objects", ChooseTool(20) + " WAIT 60 " + ChooseTool(18)));
    first.Add(demo_stack::GoButton(14, {140, 300, 240, 330}, "Go", 2)
                  .U16(button_record::kTextColour, kBlack + 1)
                  .U16(button_record::kFillColour, kWhite + 1)
                  .U16(button_record::kTimerSeconds, 3)
                  .U16(button_record::kTimerMode, 1));
    sb::Card& second = s.AddCard(2);
    second.bkgndKind = 1;
    second.picture = pb::CardPicture(pb::Rows8(kW, kH, [](int, int) { return uint8_t(kBlue); }), table);
    return s;
}

// A card of fine checks of many colours, and a button at the bottom left
// that chooses the zoom tool (out of the zoomed parts).
sb::Stack ZoomStack() {
    sb::Stack s = StackWithPicture([](int x, int y) { return uint8_t(30 + (x / 3 + 5 * (y / 2)) % 200); });
    s.cards[0].Add(LogoButton(13, {20, 300, 120, 330}, "Zoom", ChooseTool(14)));
    return s;
}

Image ReadPng(const std::string& path) {
    Image im;
    if (!png_picture::ReadPng(path, &im)) ADD_FAILURE() << "cannot read " << path;
    return im;
}

// Pixels that differ between two pictures of one size.
int Differ(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) n += a.At(x, y) != b.At(x, y);
    return n;
}

bool HaveImageMagick() { return std::system("command -v convert >/dev/null 2>&1") == 0; }

class ToolsEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new swtest::TempFolder;
        for (const auto& [name, stack] : {std::pair{"tools.skx", ToolsStack()}, std::pair{"zoom.skx", ZoomStack()}}) {
            const sb::Built built = sb::Build(stack);
            folder_->Write(name, std::string(built.bytes.begin(), built.bytes.end()));
        }
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    // Plays the script on the stack in a folder of its own; false when the
    // player failed.
    static bool Play(const std::string& script, const std::string& stack, const std::string& options = "") {
        const std::string command = "cd '" + folder_->MakeFolder(script) +
                                    "' && '" SW_SWPLAYER "' --events '" SW_E2E_DIR "/tools/" + script + "' " + options +
                                    " ../" + stack;
        return std::system(command.c_str()) == 0;
    }
    static std::string Path(const std::string& script, const std::string& name) {
        return *folder_ / (script + "/" + name);
    }
    static Image Picture(const std::string& script, const std::string& name) { return ReadPng(Path(script, name)); }
    static inline swtest::TempFolder* folder_ = nullptr;
};

TEST_F(ToolsEndToEnd, TheObjectToolShowsHiddenButtonsAndStopsTheCardsMedia) {
    ASSERT_TRUE(Play("tools_objects.txt", "tools.skx"));
    const Image before = Picture("tools_objects.txt", "before.png");
    const Image objects = Picture("tools_objects.txt", "objects.png");
    const Image browse = Picture("tools_objects.txt", "browse.png");
    const Image later = Picture("tools_objects.txt", "later.png");
    ASSERT_EQ(before.width, kW);
    // Hidden: the stripes under the hidden button, no frame on the clear one.
    EXPECT_EQ(before.At(340, 60), 0xDC1E1Eu);
    EXPECT_EQ(before.At(300, 120), 0xFADC28u);
    // Tool 20: the hidden button in blue, the clear one framed.
    EXPECT_EQ(objects.At(340, 60), 0x1428C8u);
    EXPECT_EQ(objects.At(300, 120), 0x000000u);
    // The browse tool: as before; and the timer that would have gone to the
    // blue card three seconds on is gone.
    EXPECT_EQ(Differ(browse, before), 0);
    EXPECT_EQ(Differ(later, before), 0);
    // The tone, started at 500 ms, is heard until the tool changes at
    // 800 ms and not after.
    const std::string wav = swtest::TempFolder::Read(Path("tools_objects.txt", "sound.wav"));
    ASSERT_GT(wav.size(), 44u);
    const auto sample = [&](double seconds) {
        const size_t at = 44 + 4 * size_t(seconds * 44100);
        if (at + 2 > wav.size()) return 0;
        return int(int16_t(uint16_t(uint8_t(wav[at]) | uint8_t(wav[at + 1]) << 8)));
    };
    int loudBefore = 0, loudAfter = 0;
    for (double t = 0.55; t < 0.75; t += 0.001) loudBefore = std::max(loudBefore, std::abs(sample(t)));
    for (double t = 1.1; t < 5.0; t += 0.001) loudAfter = std::max(loudAfter, std::abs(sample(t)));
    EXPECT_GT(loudBefore, 10000);
    EXPECT_LT(loudAfter, 1000);
}

// Each zoomed picture is the card's own picture cropped at the zoom's
// origin and scaled by pixel repetition (ImageMagick's -scale).
TEST_F(ToolsEndToEnd, ZoomedViewsAreTheCardScaledByRepetition) {
    ASSERT_TRUE(Play("tools_zoom.txt", "zoom.skx"));
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    const struct {
        const char* shot;
        int factor, x, y;  // the origin
    } views[] = {
        {"zoom2.png", 2, 256, 86},  {"zoom4.png", 4, 384, 129},  {"zoom8.png", 8, 448, 150},
        {"grab8.png", 8, 408, 130}, {"arrow8.png", 8, 396, 130},
    };
    const std::string card = Path("tools_zoom.txt", "card.png");
    for (const auto& v : views) {
        SCOPED_TRACE(v.shot);
        const int w = (kW + v.factor - 1) / v.factor, h = (kH + v.factor - 1) / v.factor;
        const std::string reference = Path("tools_zoom.txt", std::string("reference_") + v.shot);
        char command[1024];
        std::snprintf(command, sizeof command,
                      "convert '%s' -crop %dx%d+%d+%d +repage -scale %d%% -crop %dx%d+0+0 +repage '%s'", card.c_str(),
                      w, h, v.x, v.y, 100 * v.factor, kW, kH, reference.c_str());
        ASSERT_EQ(std::system(command), 0) << command;
        EXPECT_EQ(Differ(Picture("tools_zoom.txt", v.shot), ReadPng(reference)), 0);
    }
}

// The navigator shows the visible part at its size; Escape and a click on
// the navigator come back to the card as it was.
TEST_F(ToolsEndToEnd, TheNavigatorAndTheWaysBack) {
    ASSERT_TRUE(Play("tools_zoom.txt", "zoom.skx"));
    const Image card = Picture("tools_zoom.txt", "card.png");
    const Image screen = Picture("tools_zoom.txt", "screen2.png");
    // Somewhere on the screen: the card's 256 x 150 pixels from (256, 86).
    bool found = false;
    for (int y = 0; y + 150 <= screen.height && !found; ++y)
        for (int x = 0; x + 256 <= screen.width && !found; ++x) {
            if (screen.At(x, y) != card.At(256, 86)) continue;
            bool all = true;
            for (int dy = 0; dy < 150 && all; ++dy)
                for (int dx = 0; dx < 256 && all; ++dx) all = screen.At(x + dx, y + dy) == card.At(256 + dx, 86 + dy);
            found = all;
        }
    EXPECT_TRUE(found);
    EXPECT_EQ(Differ(Picture("tools_zoom.txt", "escaped.png"), card), 0);
    EXPECT_EQ(Differ(Picture("tools_zoom.txt", "navigator_click.png"), card), 0);
}

// The tools palette of the player: shown at (20, 20) with the browse cell
// inverted; a click on its arrow shows the hidden button, on the hand hides
// it again.
TEST_F(ToolsEndToEnd, ThePalettesClicksChooseTools) {
    ASSERT_TRUE(Play("tools_palette.txt", "tools.skx", "--tools"));
    const Image screen = Picture("tools_palette.txt", "palette.png");
    EXPECT_EQ(screen.At(23, 32), 0x000000u);  // in the hand's inverted cell
    EXPECT_EQ(Picture("tools_palette.txt", "arrow.png").At(340, 60), 0x1428C8u);
    EXPECT_EQ(Picture("tools_palette.txt", "hand.png").At(340, 60), 0xDC1E1Eu);
}

}  // namespace
