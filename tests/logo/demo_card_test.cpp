// The demo's StackLogo card end to end: the standalone player opens a stack
// of that card headless, the event script clicks its button, and the
// picture the script writes shows what the program drew and printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/handles.h"
#include "host/standalone_shell.h"
#include "objects/action_record.h"
#include "platform/win/headless/event_script.h"
#include "platform/win/system/files.h"
#include "support/demo_stack.h"
#include "support/png_picture.h"
#include "support/reset.h"
#include "support/stack_builder.h"
#include "support/temp_folder.h"

namespace {

using png_picture::Picture;
using png_picture::ReadPng;

class DemoLogoCard : public ::testing::Test {
protected:
    void SetUp() override { ResetPlayer(); }
    void TearDown() override { ResetPlayer(); }

    static stack_builder::Stack LogoCardStack() {
        stack_builder::Stack s;
        s.cardWidth = demo_stack::kWidth;
        s.cardHeight = demo_stack::kHeight;
        s.nextCardID = 10;
        s.nextObjectID = 200;
        demo_stack::AddLogoCard(s);
        return s;
    }

    // Plays the script on the stack (the demo's StackLogo card when none is
    // given); the picture the script's png command wrote.
    Picture Play(const std::string& script, const stack_builder::Stack& s = LogoCardStack()) {
        ResetPlayer();
        auto bytes = stack_builder::Build(s).bytes;
        std::string stack = folder_.Write("logo.skx", std::string(bytes.begin(), bytes.end()));
        std::string events = folder_.Write("events.txt", script);
        std::vector<win::script::Command> commands;
        std::string error;
        EXPECT_TRUE(win::script::LoadScript(events.c_str(), &commands, &error)) << error;
        win::script::UseScript(std::move(commands));
        win::script::SetPathMapper(win::MapFromHostPath);
        StandaloneRun run;
        run.stack = stack.c_str();
        run.windowReady = win::script::SetPlayerWindow;
        DisposeAllHandles();
        EXPECT_EQ(RunStandalonePlayer(run, &error), 0) << error;
        Picture p;
        EXPECT_TRUE(ReadPng(folder_ / "shown.png", &p));
        return p;
    }

    swtest::TempFolder folder_;
};

TEST_F(DemoLogoCard, ItsButtonDrawsASquareAStereoFigureAndText) {
    const std::string png = "png " + (folder_ / "shown.png") + "\n";
    Picture p = Play("wait 300\nclick 70 35\nwait 300\n" + png);
    Picture before = Play("wait 300\n" + png);
    ASSERT_EQ(p.width, demo_stack::kWidth);
    ASSERT_EQ(p.height, demo_stack::kHeight);
    ASSERT_EQ(before.width, demo_stack::kWidth);
    // The blue square, 80 pixels a side: its outline and nothing else blue.
    int minX = p.width, minY = p.height, maxX = -1, maxY = -1, blueLines = 0;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++)
            if (p.At(x, y) == 0x0000FFu) {
                blueLines++;
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    EXPECT_EQ(maxX - minX, 80);
    EXPECT_EQ(maxY - minY, 80);
    EXPECT_EQ(blueLines, 4 * 80);
    // It starts at turtle [-200 20]: the home is the centre of the window
    // fitted to the card, not of the window the workspace was loaded in.
    EXPECT_EQ(minX, 256 - 200);
    EXPECT_EQ(maxY, 171 - 20);
    // The dark panel right of it, and on the panel both images of the
    // leaning square: some pixels only red, some only blue.
    EXPECT_EQ(p.At(maxX + 250, maxY - 10), 0x000000u);
    int red = 0, blue = 0;
    for (int y = 0; y < p.height; y++)
        for (int x = maxX + 100; x < p.width; x++) {
            red += p.At(x, y) == 0xFF0000u;
            blue += p.At(x, y) == 0x0075FFu;
        }
    EXPECT_GT(red, 20);
    EXPECT_GT(blue, 20);
    // The text, black, 80 pixels below the square, where the turtle stopped.
    int inked = 0;
    for (int y = maxY + 80; y < maxY + 100; y++)
        for (int x = minX; x < minX + 200; x++) inked += p.At(x, y) == 0 && before.At(x, y) != 0;
    EXPECT_GT(inked, 30);
    // The ball moved from the top corner to centre on turtle [100 -110].
    uint32_t ball = before.At(456, 26);
    EXPECT_EQ(ball, 0x1EAA3Cu) << "the demo's green, from the card's own colour table";
    EXPECT_NE(ball, before.At(356, 281));
    EXPECT_EQ(p.At(356, 281), ball);
    EXPECT_NE(p.At(456, 26), ball);
}

// The question box is typed into and answered by the script; what was
// typed is printed on the card.
TEST_F(DemoLogoCard, TheScriptTypesIntoTheQuestionBox) {
    stack_builder::Stack s = LogoCardStack();
    stack_builder::Object& button = s.cards[0].objects[0];
    button.actions.clear();
    const std::string program = "CS MAKE \"A READLIST PR :A";
    button.Add(stack_builder::Action(action_record::kLogo)
                   .R(action_record::kRect, stack_builder::Rect{20, 20, 120, 50})
                   .Data(stack_builder::Bytes(program.begin(), program.end())));
    const std::string png = "png " + (folder_ / "shown.png") + "\n";
    Picture typed = Play("wait 300\nclick 70 35\nwait 100\ntype HELLO THERE\nanswer OK\nwait 300\n" + png, s);
    Picture empty = Play("wait 300\nclick 70 35\nwait 100\nanswer OK\nwait 300\n" + png, s);
    ASSERT_EQ(typed.width, demo_stack::kWidth);
    ASSERT_EQ(empty.width, demo_stack::kWidth);
    int differ = 0;
    for (int y = 0; y < typed.height; y++)
        for (int x = 0; x < typed.width; x++) differ += typed.At(x, y) != empty.At(x, y);
    EXPECT_GT(differ, 50);
}

}  // namespace
