// Draggable graphics end to end, in the player and on the plug-in page: a
// puck dragged onto a button that takes drops moves there and the button
// goes to the next card, Back shows it where it fell, and after Ctrl+S the
// stack opened again still has it there; dropped on a plain button nothing
// runs; dropped on the bare card its action's alert names it; a graphic
// that does not drag names itself when clicked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/picture_builder.h"
#include "support/png_picture.h"
#include "support/stack_builder.h"
#include "support/temp_folder.h"

namespace {

namespace pb = picture_builder;
namespace sb = stack_builder;
using Image = png_picture::Picture;

enum : uint8_t { kWhite = 0, kBlack = 1, kRed = 2, kGreen = 3, kBlue = 4 };
constexpr uint32_t kWhiteRgb = 0xFFFFFF, kBlackRgb = 0x000000, kRedRgb = 0xFF0000, kGreenRgb = 0x00FF00,
                   kBlueRgb = 0x0000FF;
constexpr uint16_t kPuckAction = 100, kLabelAction = 101;

const char* const kSayName = "IF EQUALP 0 DOALERT 3 \"NOTE (WORD \"Graphic GETGRAPHICNAME) \"OK []";

pb::Bytes Palette() {
    std::vector<pb::Colour> c(256, {128, 128, 128});
    c[kWhite] = {255, 255, 255};
    c[kBlack] = {0, 0, 0};
    c[kRed] = {255, 0, 0};
    c[kGreen] = {0, 255, 0};
    c[kBlue] = {0, 0, 255};
    return pb::ColourTable(c);
}

sb::Object GoButton(uint16_t id, sb::Rect r, const std::string& name, int16_t destination) {
    return sb::Button(id, r, name)
        .U16(16, uint16_t(destination))
        .U16(18, 3)
        .U16(20, 0x20)
        .U16(60, 2)
        .U16(64, 0x08)
        .U16(66, kBlack + 1)
        .U16(68, kWhite + 1);
}

sb::Resource SayName(uint16_t id) {
    const std::string program = kSayName;
    return {sb::Type("Actn"), id, "", 0,
            sb::ButtonRecord(
                sb::Button(0).U16(20, 0x1000).Add(sb::Action(64).Data(sb::Bytes(program.begin(), program.end()))))};
}

// A white card with Target (takes drops) and Plain, both going to the green
// second card, Label (red, not draggable) and Puck (blue, draggable) in
// front; both graphics' actions show "Graphic" and their name.
sb::Stack DragStack() {
    sb::Stack s;
    s.nextCardID = 10;
    s.nextObjectID = 100;
    sb::Card& first = s.AddCard(1);
    first.bkgndKind = 1;
    first.picture = pb::CardPicture(pb::Rows8(512, 342, [](int, int) { return uint8_t(kWhite); }), Palette());
    sb::Object target = GoButton(10, {200, 20, 300, 80}, "Target", -1);
    target.flags = 0x100;
    first.Add(target);
    first.Add(GoButton(11, {200, 120, 300, 180}, "Plain", -1));
    sb::Object label =
        pb::GraphicObject(12, {20, 100, 60, 140}, pb::Rows8(40, 40, [](int, int) { return kRed; }), false, {}, 0, 0)
            .U16(56, kLabelAction);
    label.name = "Label";
    first.Add(label);
    sb::Object puck =
        pb::GraphicObject(13, {20, 20, 60, 60}, pb::Rows8(40, 40, [](int, int) { return kBlue; }), false, {}, 0, 0)
            .U16(56, kPuckAction);
    puck.flags = 0x80;
    puck.name = "Puck";
    first.Add(puck);
    sb::Card& second = s.AddCard(2);
    second.bkgndKind = 1;
    second.picture = pb::CardPicture(pb::Rows8(512, 342, [](int, int) { return uint8_t(kGreen); }), Palette());
    second.Add(GoButton(20, {20, 300, 100, 330}, "Back", -4));
    s.resources.push_back(SayName(kPuckAction));
    s.resources.push_back(SayName(kLabelAction));
    return s;
}

Image Read(const std::string& path) {
    Image im;
    if (!png_picture::ReadPng(path, &im)) ADD_FAILURE() << "cannot read " << path;
    return im;
}

// The alert lines of a run's standard error.
std::vector<std::string> Alerts(const std::string& errors) {
    std::vector<std::string> lines;
    for (size_t at = errors.find("alert: "); at != std::string::npos; at = errors.find("alert: ", at + 1))
        lines.push_back(errors.substr(at + 7, errors.find('\n', at) - at - 7));
    return lines;
}

class DragEndToEnd : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        const sb::Built built = sb::Build(DragStack());
        folder_.Write("drag.skx", std::string(built.bytes.begin(), built.bytes.end()));
    }
    // Plays the script in a folder of its own on drag.skx beside it, the
    // standard error kept in errors.txt.
    bool Play(const std::string& program, const std::string& in, const std::string& script) {
        folder_.MakeFolder(in);
        const std::string command = "cd '" + folder_ / in + "' && TMPDIR='" + folder_ / in + "' '" + program +
                                    "' --events '" + script + "' ../drag.skx 2> errors.txt";
        return std::system(command.c_str()) == 0;
    }
    Image Picture(const std::string& in, const std::string& name) { return Read(folder_ / in + "/" + name); }
    std::string Errors(const std::string& in) { return swtest::TempFolder::Read(folder_ / in + "/errors.txt"); }
    swtest::TempFolder folder_;
};

TEST_P(DragEndToEnd, DroppedOnTheTargetItGoesOnAndStaysWhereItFell) {
    ASSERT_TRUE(Play(GetParam(), "target", SW_E2E_DIR "/drag/drag_target.txt"));
    const Image before = Picture("target", "before.png");
    EXPECT_EQ(before.At(40, 40), kBlueRgb);
    // The frame's inverted dashes along the top, where the puck would go.
    const Image dragging = Picture("target", "dragging.png");
    EXPECT_EQ(dragging.At(232, 30), kBlackRgb);
    EXPECT_EQ(dragging.At(40, 40), kBlueRgb);
    EXPECT_EQ(Picture("target", "next.png").At(400, 200), kGreenRgb);
    const Image back = Picture("target", "back.png");
    EXPECT_EQ(back.At(250, 50), kBlueRgb);
    EXPECT_EQ(back.At(40, 40), kWhiteRgb);
    EXPECT_TRUE(Alerts(Errors("target")).empty()) << Errors("target");
}

TEST_P(DragEndToEnd, APlainButtonRunsNothingAndTheBareCardRunsTheGraphicsAction) {
    ASSERT_TRUE(Play(GetParam(), "around", SW_E2E_DIR "/drag/drag_around.txt"));
    const Image plain = Picture("around", "plain.png");
    EXPECT_EQ(plain.At(250, 150), kBlueRgb);
    EXPECT_EQ(plain.At(400, 300), kWhiteRgb);
    const Image card = Picture("around", "card.png");
    EXPECT_EQ(card.At(150, 250), kBlueRgb);
    EXPECT_EQ(card.At(220, 125), kWhiteRgb);
    EXPECT_EQ(Alerts(Errors("around")), std::vector<std::string>({"GraphicPuck", "GraphicLabel"})) << Errors("around");
    EXPECT_EQ(Picture("around", "label.png").At(40, 120), kRedRgb);
}

INSTANTIATE_TEST_SUITE_P(Programs, DragEndToEnd, ::testing::Values(SW_SWPLAYER, SW_SWHOST));

TEST(DragSaveEndToEnd, AfterCtrlSTheStackOpenedAgainHasTheGraphicWhereItWasDropped) {
    swtest::TempFolder folder;
    const sb::Built built = sb::Build(DragStack());
    folder.Write("drag.skx", std::string(built.bytes.begin(), built.bytes.end()));
    const std::string save =
        folder.Write("save.txt", swtest::TempFolder::Read(SW_E2E_DIR "/drag/drag_target.txt") + "key ctrl+s\nwait 500\n");
    auto play = [&](const std::string& script) {
        const std::string command =
            "cd '" + folder.path() + "' && '" SW_SWPLAYER "' --events '" + script + "' drag.skx 2> errors.txt";
        return std::system(command.c_str()) == 0;
    };
    ASSERT_TRUE(play(save));
    EXPECT_NE(swtest::TempFolder::Read(folder / "drag.skx"), std::string(built.bytes.begin(), built.bytes.end()));
    ASSERT_TRUE(play(SW_E2E_DIR "/drag/drag_reopen.txt"));
    const Image reopened = Read(folder / "reopened.png");
    EXPECT_EQ(reopened.At(250, 50), kBlueRgb);
    EXPECT_EQ(reopened.At(40, 40), kWhiteRgb);
}

}  // namespace
