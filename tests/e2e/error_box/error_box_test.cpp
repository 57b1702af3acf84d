// The StackLogo error box is modal in both programs: a click on another
// button while it is up runs nothing, on the plug-in page (whose window is
// a child of the page the box disables) as in the standalone player.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "objects/action_record.h"
#include "objects/button_record.h"
#include "support/demo_stack.h"
#include "support/picture_builder.h"
#include "support/png_picture.h"
#include "support/stack_builder.h"
#include "support/temp_folder.h"

namespace {

namespace pb = picture_builder;
using stack_builder::Rect;

constexpr Rect kFail{20, 20, 120, 50};

// Card 1 white with a button whose program fails (FD without its input)
// and Next; card 2 black.
stack_builder::Stack ErrorStack() {
    std::vector<pb::Colour> palette(256, pb::Colour{128, 128, 128});
    palette[0] = {0, 0, 0};
    palette[255] = {255, 255, 255};
    const pb::Bytes table = pb::ColourTable(palette);
    stack_builder::Stack s;
    s.nextCardID = 10;
    s.nextObjectID = 100;
    stack_builder::Card& first = s.AddCard(1);
    first.bkgndKind = 1;
    first.picture = pb::CardPicture(pb::Rows8(s.cardWidth, s.cardHeight, [](int, int) { return uint8_t(255); }), table);
    stack_builder::Object fail = stack_builder::Button(11, kFail, "Fail");
    fail.U16(button_record::kActionFlags, 0x1000);
    const std::string program = "FD";
    fail.Add(stack_builder::Action(action_record::kLogo)
                 .R(action_record::kRect, kFail)
                 .Data(stack_builder::Bytes(program.begin(), program.end())));
    first.Add(fail);
    first.Add(demo_stack::GoButton(12, demo_stack::kRight, "Next", demo_stack::kNext));
    stack_builder::Card& second = s.AddCard(2);
    second.bkgndKind = 1;
    second.picture = pb::CardPicture(pb::Rows8(s.cardWidth, s.cardHeight, [](int, int) { return uint8_t(0); }), table);
    return s;
}

png_picture::Picture ReadPng(const std::string& path) {
    png_picture::Picture p;
    if (!png_picture::ReadPng(path, &p)) ADD_FAILURE() << "cannot read " << path;
    return p;
}

class ErrorBoxEndToEnd : public ::testing::TestWithParam<const char*> {};

TEST_P(ErrorBoxEndToEnd, AClickUnderTheBoxRunsNothing) {
    swtest::TempFolder folder;
    const stack_builder::Built built = stack_builder::Build(ErrorStack());
    folder.Write("error.skx", std::string(built.bytes.begin(), built.bytes.end()));
    folder.Write("script.txt",
                 "png before.png\n"
                 "click 70 35\n"  // Fail: the box comes up
                 "wait 200\n"
                 "click 460 315\n"  // Next, under the box
                 "wait 800\n"
                 "answer OK\n"
                 "wait 800\n"
                 "png after.png\n");
    const std::string command =
        "cd '" + folder.path() + "' && '" + GetParam() + "' --events script.txt error.skx 2>alerts.txt >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string alerts = swtest::TempFolder::Read(folder / "alerts.txt");
    EXPECT_NE(alerts.find("Logo Error: Not enough inputs to FD"), std::string::npos) << alerts;
    const png_picture::Picture before = ReadPng(folder / "before.png"), after = ReadPng(folder / "after.png");
    ASSERT_GT(before.width, 0);
    EXPECT_TRUE(before == after) << "the click under the box moved to the next card";
}

INSTANTIATE_TEST_SUITE_P(Programs, ErrorBoxEndToEnd, ::testing::Values(SW_SWHOST, SW_SWPLAYER),
                         [](const auto& info) { return std::string(info.index == 0 ? "Page" : "Player"); });

}  // namespace
