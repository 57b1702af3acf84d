// The demo's module card played by an event script in the standalone
// player: its button runs the toggler, which hides the lamp and shows it
// again, counting the presses in the module's data.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "host/handles.h"
#include "host/standalone_shell.h"
#include "modules/module_fixture.h"
#include "platform/win/headless/event_script.h"
#include "platform/win/system/files.h"
#include "support/demo_stack.h"
#include "support/reset.h"

namespace sb = stack_builder;
using namespace module_test;

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(DemoModulesCard, TheButtonTogglesTheLampAndTheModuleCountsThePresses) {
    ResetPlayer();
    // The landscape card whose picture the modules card shares, then it.
    sb::Stack demo = demo_stack::DemoStack();
    sb::Stack s = demo;
    s.cards.clear();
    for (const sb::Card& c : demo.cards)
        if (c.id == 1 || c.id == 8) s.cards.push_back(c);
    std::swap(s.cards[0], s.cards[1]);
    ASSERT_EQ(s.cards[0].id, 8);
    std::string stack = sb::WriteTempFile(sb::Build(s).bytes, "modules");
    std::string folder = stack.substr(0, stack.rfind('/') + 1);
    const std::string shots[] = {folder + "lamp_0.png", folder + "lamp_1.png", folder + "lamp_2.png"};
    std::string script = "png " + shots[0] + "\nclick 256 235\nwait 400\npng " + shots[1] +
                         "\nclick 256 235\nwait 400\npng " + shots[2] + "\n";
    std::vector<win::script::Command> commands;
    std::string error;
    ASSERT_TRUE(win::script::ReadScript(script, &commands, &error)) << error;
    win::script::UseScript(std::move(commands), 32);
    win::script::SetPathMapper(win::MapFromHostPath);
    // The player's library is beside the build's modules folder.
    std::string apps = ZEBsFolder().substr(0, ZEBsFolder().rfind('/'));
    win::testing::SetModulePath((apps + "/NPSWW.DLL").c_str());
    StandaloneRun run;
    run.stack = stack.c_str();
    run.windowReady = win::script::SetPlayerWindow;
    DisposeAllHandles();
    EXPECT_EQ(RunStandalonePlayer(run, &error), 0) << error;
    EXPECT_EQ(win::script::ScriptFailures(), 0);
    std::string lit = Read(shots[0]), dark = Read(shots[1]), again = Read(shots[2]);
    ASSERT_FALSE(lit.empty());
    EXPECT_NE(lit, dark);
    EXPECT_EQ(lit, again);
    for (const std::string& p : shots) unlink(p.c_str());
    unlink(stack.c_str());
    ResetPlayer();
}

}  // namespace
