// Where a stack's module is looked for: a bare file name in the ZEBs folder
// beside the library (ignoring case, "X.DLL" also as "X.so"), then beside a
// stack opened from disk, never beside a streamed one; a name that leads
// elsewhere only when the user says yes.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "document/card_list.h"
#include "document/stack_resources.h"
#include "host/file_slots.h"
#include "modules/callback_block.h"
#include "modules/module_cache.h"
#include "modules/module_fixture.h"
#include "modules/module_paths.h"
#include "platform/win/headless/headless.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"

namespace sb = stack_builder;
using namespace module_test;

namespace {

using ModulePathsTest = ModuleTest;

void Copy(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
}

TEST_F(ModulePathsTest, LoadPlaces) {
    struct Case {
        const char* what;
        std::string name;
        bool streamed;
        int answer;  // 0: no question expected; 1 Yes, 2 No
        bool runs;
    };
    const std::string beside = "Beside.so", outside = "..\\Outside.so";
    std::string longName(300, 'x');
    const Case cases[] = {
        {"as given", "probe.so", false, 0, true},
        {"any case", "PrObE.SO", false, 0, true},
        {"a .DLL name as .so", "PROBE.DLL", false, 0, true},
        {"missing", "absent.so", false, 0, false},
        {"empty", "", false, 0, false},
        {"no end within 256 bytes", longName, false, 0, false},
        // Code that came with a document is loaded only when the user says so.
        {"beside a stack from disk, allowed", beside, false, 1, true},
        {"beside a stack from disk, refused", beside, false, 2, false},
        {"not beside a streamed stack", beside, true, 0, false},
        {"a folder in the name that stays in the module folder", "..\\ZEBs\\probe.so", false, 0, true},
        {"a folder in the name that leaves it, refused", outside, false, 2, false},
        {"a folder in the name that leaves it, allowed", outside, false, 1, true},
        {"a drive", "C:probe.so", false, 0, false},
        {"a slash to nothing", "sub/probe.so", false, 0, false},
        {"the parent alone", "..", false, 0, false},
    };
    // A library outside the module folder, beside the player's own.
    const std::string outsideCopy = ZEBsFolder().substr(0, ZEBsFolder().rfind('/') + 1) + "Outside.so";
    Copy(ZEBsFolder() + "/probe.so", outsideCopy);
    temps_.push_back(outsideCopy);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TheProbe().reset();
        sb::Stack s = TwoCards({ZEBsResource(77, "")});
        sb::Bytes& data = s.resources[0].data;
        data.resize(std::max<size_t>(data.size(), 48 + c.name.size() + 1), 0);
        std::memcpy(data.data() + 48, c.name.data(), c.name.size());
        if (c.name.size() >= 256) data.resize(48 + 256);
        Open(s);
        std::string stackFolder = std::string(gFileSlots[1].path);
        std::string hostStack;
        char host[4096];
        ASSERT_TRUE(MapToHostPath(gFileSlots[1].path, host, sizeof host));
        hostStack = host;
        std::string copy = hostStack.substr(0, hostStack.rfind('/') + 1) + beside;
        Copy(ZEBsFolder() + "/probe.so", copy);
        temps_.push_back(copy);
        if (c.streamed) NoteStreamedStack(gFileSlots[1].path);
        ClearAlerts();
        if (c.answer) PushAlertAnswer(c.answer);
        Run(77, {});
        EXPECT_EQ(Alerts().size(), c.answer ? 1u : 0u);
        // A copy is a library of its own, with its own log.
        bool copied = c.name == beside || c.name == outside;
        EXPECT_EQ(Log().find("msg 4 id 77") != std::string::npos, c.runs && !copied) << Log();
        if (copied && c.runs) {
            const std::string file = c.name == beside ? beside : "Outside.so";
            EXPECT_NE(std::string(gFileSlots[12].path).find(file), std::string::npos);
        }
        // The question names the library where it really is.
        if (c.answer && !AlertTexts().empty()) {
            EXPECT_NE(AlertTexts().back().find(c.name == beside ? "\\" + beside : "\\Outside.so"), std::string::npos);
            EXPECT_EQ(AlertTexts().back().find(".."), std::string::npos);
        }
        EXPECT_EQ(gFileSlots[12].path[0] != 0, c.runs) << gFileSlots[12].path;
        NoteStreamedStack("");
        DiscardStack();
        CloseStackResources(1);
    }
}

TEST_F(ModulePathsTest, TheQuestionIsAskedOnceEvenWhileItIsUpAndNoHoldsForTheStack) {
    // Names of their own beside the player's library and in the shared
    // temporary folder: suites run side by side.
    const std::string outsideCopy = ZEBsFolder().substr(0, ZEBsFolder().rfind('/') + 1) + "Elsewhere.so";
    Copy(ZEBsFolder() + "/probe.so", outsideCopy);
    temps_.push_back(outsideCopy);
    for (const char* name : {"Asked.so", "..\\Elsewhere.so"}) {
        SCOPED_TRACE(name);
        Open(TwoCards({ZEBsResource(77, name)}));
        char host[4096];
        ASSERT_TRUE(MapToHostPath(gFileSlots[1].path, host, sizeof host));
        const std::string stack = host;
        const std::string copy = stack.substr(0, stack.rfind('/') + 1) + "Asked.so";
        Copy(ZEBsFolder() + "/probe.so", copy);
        temps_.push_back(copy);
        win::headless::ClearScript();
        static int questions;
        questions = 0;
        for (int i = 0; i < 8; ++i)
            win::headless::PushDialogScript("DOGIEHELP", [](win::HWND dialog) {
                ++questions;
                // The player's timer ticks while the box is up.
                for (int tick = 0; tick < 5; ++tick) NotifyZEBs(5);
                win::SendMessage(dialog, win::WM_COMMAND, 53, 0);  // No
            });
        Run(77, {});
        EXPECT_EQ(questions, 1);
        for (int tick = 0; tick < 5; ++tick) NotifyZEBs(5);
        Run(77, {});
        EXPECT_EQ(questions, 1);
        EXPECT_EQ(gFileSlots[12].path[0], 0);
        EXPECT_EQ(dlopen(copy.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
        EXPECT_EQ(dlopen(outsideCopy.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
        DiscardStack();
        CloseStackResources(1);
    }
}

// A cached module whose file has gone is not called again.
TEST_F(ModulePathsTest, ACachedModuleWhoseFileHasGoneIsNotCalled) {
    Open(TwoCards({ZEBsResource(77, "Gone.so")}));
    char host[4096];
    ASSERT_TRUE(MapToHostPath(gFileSlots[1].path, host, sizeof host));
    std::string stack = host;
    std::string copy = stack.substr(0, stack.rfind('/') + 1) + "Gone.so";
    Copy(ZEBsFolder() + "/probe.so", copy);
    temps_.push_back(copy);
    PushAlertAnswer(1);  // the library beside the stack may load
    Run(77, {});
    // The copy is a library of its own: its log is read through its own exports.
    void* h = dlopen(copy.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(h, nullptr);
    auto log = reinterpret_cast<const char* (*)()>(dlsym(h, "probe_log"));
    ASSERT_NE(log, nullptr);
    auto runs = [&] {
        std::string s = log();
        size_t n = 0;
        for (size_t at = s.find("msg 4 id 77"); at != std::string::npos; at = s.find("msg 4 id 77", at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(runs(), 1u);
    Run(77, {});
    EXPECT_EQ(runs(), 2u);  // from the cache
    unlink(copy.c_str());
    Run(77, {});
    EXPECT_EQ(runs(), 2u);
    dlclose(h);
}

TEST_F(ModulePathsTest, ShortRecordsNameNoFile) {
    for (uint32_t size : {0u, 8u, 48u, 49u, 303u}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> data(size, 0);
        const char name[] = "probe.so";
        if (size >= 48 + sizeof name) std::memcpy(data.data() + 48, name, sizeof name);
        EXPECT_EQ(PlaceModuleFile(data.data(), size), -1);
        EXPECT_STREQ(gFileSlots[12].path, "");
    }
    EXPECT_FALSE(IsBareModuleName("a\\b", 256));
    EXPECT_TRUE(IsBareModuleName("a.b", 256));
}

}  // namespace
