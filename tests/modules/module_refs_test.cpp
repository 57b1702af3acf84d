// A stack whose buttons name a module it holds no record of gets the
// module's record at open, written with reports off; and the resource
// record writer it goes through.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "document/card_list.h"
#include "document/resource_store.h"
#include "document/stack_resources.h"
#include "host/file_slots.h"
#include "host/preferences_file.h"
#include "modules/module_fixture.h"
#include "objects/action_record.h"
#include "objects/button_record.h"
#include "platform/byte_order.h"

namespace sb = stack_builder;
using namespace module_test;

namespace {

// Gives the tests a private program folder, so that opening a stack finds its module library and
// preferences there and not in the build's folder. SetUp copies the probe into a ZEBs folder and
// points the program slot beside it. Each module test then maps an id to a file name in the
// preferences before Open, since the record is looked for while the stack opens. The last test
// needs none of that and drives SaveResourceRecord directly, carrying one record from step to
// step.
class ModuleRefsTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        // mkdtemp writes the unique name over the X's, so this must be a writable array.
        char pattern[] = "/tmp/swrefsXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        mkdir((folder_ + "/ZEBs").c_str(), 0700);
        std::ifstream in(ZEBsFolder() + "/probe.so", std::ios::binary);
        std::ofstream out(folder_ + "/ZEBs/probe.so", std::ios::binary);
        out << in.rdbuf();
        out.close();
        // Only the folder part matters here: no NPSWW.DLL is ever put there.
        SetSlotHostPath(kProgramSlot, folder_ + "/NPSWW.DLL");
    }
    void TearDown() override {
        ModuleTest::TearDown();
        // rmdir removes only empty folders, so the files go first, then ZEBs, then its parent.
        for (const char* f : {"/ZEBs/probe.so", "/SWPREFS.INI"}) unlink((folder_ + f).c_str());
        rmdir((folder_ + "/ZEBs").c_str());
        rmdir(folder_.c_str());
    }
    static sb::Stack Announcing(uint16_t id) {
        sb::Stack s = TwoCards({});
        sb::Object b = sb::Button(40);
        // The action flag and the module action record are set together, and the stack itself
        // holds no 'ZEBs' resource.
        b.U16(button_record::kActionFlags, 0x0008)
            .Add(sb::Action(action_record::kModule).U16(action_record::kModuleID, id));
        s.cards[0].objects.push_back(b);
        return s;
    }
    std::string folder_;
};

TEST_F(ModuleRefsTest, TheModulesRecordIsWrittenFromItsLibrary) {
    // The library on disk is probe.so; the .DLL name must still lead to it.
    SetPrefString("ZEBIDs", "77", "PROBE.DLL");
    Open(Announcing(77));
    EXPECT_TRUE(Alerts().empty());
    Handle h = GetResource(sb::Type("ZEBs"), 77);
    ASSERT_NE(h, 0u);
    const std::string about = "Probe for the player's tests";
    ExpectModuleInfo(h, {0x1234, 77, "Probe", "PROBE.DLL", about.size()});
    EXPECT_STREQ(reinterpret_cast<const char*>(DerefHandle(h) + 560), about.c_str());
    // Reports are on again once the open has finished.
    EXPECT_EQ(gResErrorReport, 1);
}

TEST_F(ModuleRefsTest, NoLibraryMeansNoRecordAndNoAlert) {
    SetPrefString("ZEBIDs", "77", "GONE.DLL");
    Open(Announcing(77));
    EXPECT_TRUE(Alerts().empty());
    EXPECT_EQ(GetResIndex(gStackResFile, sb::Type("ZEBs"), 77), 0);
}

// Equal data change nothing; different data of a used id go in beside the
// old under a new id; replace and rename do as they say.
TEST_F(ModuleRefsTest, TheResourceRecordWriter) {
    sb::Resource snd;
    snd.type = sb::Type("Snd ");
    snd.id = 5;
    snd.data = {1, 2, 3};
    Open(TwoCards({snd}));
    auto handleOf = [](std::vector<uint8_t> bytes) {
        Handle h = NewHandle(uint32_t(bytes.size()));
        std::memcpy(HLock(h), bytes.data(), bytes.size());
        HUnlock(h);
        return h;
    };
    ResourceRecord r{};
    r.type = snd.type;
    r.id = 5;
    // Flag bit 0x01 asks for the write; without it the call still answers 1.
    r.flags = 0;
    EXPECT_EQ(SaveResourceRecord(&r), 1);  // no write asked
    r.flags = 1;
    r.handle = handleOf({1, 2, 3});
    EXPECT_EQ(SaveResourceRecord(&r), 1);
    EXPECT_EQ(CountResources(snd.type), 1);
    // The writer clears the flags, so the request has to be set again before the next save.
    EXPECT_EQ(r.flags, 0);
    r.flags = 1;
    r.handle = handleOf({4, 5});
    EXPECT_EQ(SaveResourceRecord(&r), 1);
    EXPECT_EQ(CountResources(snd.type), 2);
    // The writer puts the new id into the caller's record, which is how the two bytes are found
    // below.
    EXPECT_NE(r.id, 5);
    EXPECT_EQ(GetResSize(gStackResFile, snd.type, 5), 3u);
    EXPECT_EQ(GetResSize(gStackResFile, snd.type, r.id), 2u);
    ResourceRecord replace{};
    replace.type = snd.type;
    replace.id = 5;
    // 0x01 to write plus 0x02 to replace: id 5 shrinks from three bytes to one and keeps its
    // number.
    replace.flags = 0x03;
    replace.handle = handleOf({9});
    EXPECT_EQ(SaveResourceRecord(&replace), 1);
    EXPECT_EQ(GetResSize(gStackResFile, snd.type, 5), 1u);
    ResourceRecord rename{};
    rename.type = snd.type;
    rename.id = 5;
    // 0x01 plus 0x04 renames; the record carries no handle, just a counted name whose first byte
    // is the length, 3.
    rename.flags = 0x05;
    rename.name[0] = 3;
    std::memcpy(rename.name + 1, "Hum", 3);
    EXPECT_EQ(SaveResourceRecord(&rename), 1);
    uint8_t name[256] = {};
    // Only the name is wanted, so loading is off for the lookup; the setting is global and must be
    // put back.
    SetResLoad(0);
    GetResInfo(GetResource(snd.type, 5), nullptr, nullptr, name, nullptr);
    SetResLoad(1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Hum");
}

}  // namespace
