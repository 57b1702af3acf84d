// A picture through the clipboard end to end in the player: another
// program's PNG pasted with Ctrl+V floats in the middle of the card, the
// arrows move it, a click beside it puts it down and gives the browse tool
// back (its button goes again), Ctrl+S saves, and the stack opened again shows the picture where it
// was put while its button still goes to the next card.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win/controls/clipboard_images.h"
#include "support/demo_stack.h"
#include "support/picture_bits.h"
#include "support/picture_builder.h"
#include "support/png_picture.h"
#include "support/stack_builder.h"
#include "support/temp_folder.h"

namespace {

namespace pb = picture_builder;
namespace sb = stack_builder;
using Image = png_picture::Picture;

constexpr int kW = 512, kH = 342, kPictureW = 40, kPictureH = 30;
enum : uint8_t { kWhite = 0, kBlack = 1, kRed = 20, kYellow = 21, kBlue = 22, kGreen = 23 };
constexpr uint32_t kGreenRgb = 0x1EAA3C, kBlackRgb = 0x000000, kBlueRgb = 0x1428C8;

pb::Bytes Palette() {
    std::vector<pb::Colour> palette(256);
    for (int i = 0; i < 256; ++i) palette[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)};
    palette[kWhite] = {255, 255, 255};
    palette[kBlack] = {0, 0, 0};
    palette[kRed] = {220, 30, 30};
    palette[kYellow] = {250, 220, 40};
    palette[kBlue] = {20, 40, 200};
    palette[kGreen] = {30, 170, 60};
    return pb::ColourTable(palette);
}

// Yellow and red stripes with a Go button to the blue second card.
sb::Stack PasteStack() {
    sb::Stack s;
    s.cardWidth = kW;
    s.cardHeight = kH;
    s.nextCardID = 10;
    s.nextObjectID = 100;
    sb::Card& first = s.AddCard(1);
    first.bkgndKind = 1;
    first.picture =
        pb::CardPicture(pb::Rows8(kW, kH, [](int x, int) { return (x / 16) % 2 ? kRed : kYellow; }), Palette());
    first.Add(demo_stack::GoButton(14, {20, 300, 100, 330}, "Go", 2).U16(66, kBlack + 1).U16(68, kWhite + 1));
    sb::Card& second = s.AddCard(2);
    second.bkgndKind = 1;
    second.picture = pb::CardPicture(pb::Rows8(kW, kH, [](int, int) { return uint8_t(kBlue); }), Palette());
    return s;
}

// Green and black checks of five pixels.
uint32_t Check(int x, int y) { return (x / 5 + y / 5) % 2 ? kBlackRgb : kGreenRgb; }

std::string CheckPng() {
    std::string png;
    EXPECT_TRUE(win::clipboard_images::DIBToPng(picture_bits::Dib24(kPictureW, kPictureH, Check), &png));
    return png;
}

Image Read(const std::string& path) {
    Image im;
    if (!png_picture::ReadPng(path, &im)) ADD_FAILURE() << "cannot read " << path;
    return im;
}

// The checks at (left, top) of the picture, less a border of inset (the
// marching frame of a floating picture).
int Misplaced(const Image& im, int left, int top, int inset = 0) {
    int n = 0;
    for (int y = inset; y < kPictureH - inset; ++y)
        for (int x = inset; x < kPictureW - inset; ++x) n += im.At(left + x, top + y) != Check(x, y);
    return n;
}

TEST(PasteEndToEnd, APastedPictureMovedAndPutDownIsSavedWithTheCard) {
    swtest::TempFolder folder;
    const sb::Built built = sb::Build(PasteStack());
    folder.Write("paste.skx", std::string(built.bytes.begin(), built.bytes.end()));
    const std::string work = folder.MakeFolder("commit");
    folder.Write("commit/picture.png", CheckPng());
    auto play = [&](const std::string& in, const std::string& script) {
        const std::string command = "cd '" + folder / in + "' && '" SW_SWPLAYER "' --events '" SW_E2E_DIR "/" + script +
                                    "' ../paste.skx 2>/dev/null";
        return std::system(command.c_str()) == 0;
    };
    // The script reads its picture from its own folder.
    const std::string script =
        folder.Write("commit/paste_commit.txt", swtest::TempFolder::Read(SW_E2E_DIR "/paste_commit.txt"));
    const std::string command = "cd '" + work + "' && '" SW_SWPLAYER "' --events '" + script + "' ../paste.skx";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const int left = (kW - kPictureW) / 2, top = (kH - kPictureH) / 2;
    EXPECT_EQ(Misplaced(Read(folder / "commit/pasted.png"), left, top, 1), 0);
    EXPECT_EQ(Misplaced(Read(folder / "commit/moved.png"), left + 2, top + 10, 1), 0);
    const Image committed = Read(folder / "commit/committed.png");
    EXPECT_EQ(Misplaced(committed, left + 2, top + 10), 0);
    // Where the picture was first, the stripes are back.
    constexpr uint32_t kYellowRgb = 0xFADC28;
    EXPECT_EQ(committed.At(left, top), kYellowRgb);
    EXPECT_EQ(Read(folder / "commit/after.png").At(300, 100), kBlueRgb);
    folder.MakeFolder("reopen");
    ASSERT_TRUE(play("reopen", "paste_reopen.txt"));
    const Image reopened = Read(folder / "reopen/reopened.png");
    EXPECT_EQ(Misplaced(reopened, left + 2, top + 10), 0);
    EXPECT_EQ(reopened.At(left + 1, top + 10), kYellowRgb);
    const Image second = Read(folder / "reopen/second.png");
    EXPECT_EQ(second.At(300, 100), kBlueRgb);
}

}  // namespace
