/*
 * Builds the module records that tests put into stacks, loads the probe module, and drives the
 * host through its parameter block. SetUp must find the probe before a test runs; Open then loads
 * a stack and makes its first card current. From there a test either sends a module a run message
 * with Run and reads what the probe logged through Log or Lines, or calls a host service directly
 * with Service. Both ways share the one callback block, so results must be read before the next
 * call overwrites them.
 */
#include "modules/module_fixture.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <sstream>

#include "document/card_list.h"
#include "document/resource_store.h"
#include "document/stack_resources.h"
#include "modules/callback_block.h"
#include "modules/module_cache.h"
#include "platform/byte_order.h"
#include "support/module_folder.h"

namespace sb = stack_builder;

namespace module_test {

std::string ZEBsFolder() { return BuildModulesFolder(); }

// The record is zero-filled first, so the name at 16 and the file name at 48 end in a zero without
// one being written. A file name is cut at 300 bytes, which ends it at offset 348 at the latest.
sb::Bytes ZEBsData(const std::string& fileName, uint32_t moduleData, uint16_t id) {
    sb::Bytes d(561, 0);
    PutLE16(d.data() + 2, id);
    PutLE32(d.data() + 4, moduleData);
    std::memcpy(d.data() + 16, "Probe", 5);
    std::memcpy(d.data() + 48, fileName.data(), std::min<size_t>(fileName.size(), 300));
    return d;
}

sb::Resource ZEBsResource(uint16_t id, const std::string& fileName, uint32_t moduleData, const std::string& name) {
    sb::Resource r;
    r.type = sb::Type("ZEBs");
    r.id = id;
    r.name = name;
    r.data = ZEBsData(fileName, moduleData, id);
    return r;
}

void ExpectModuleInfo(Handle info, const ModuleInfo& e) {
    // The about text lengthens the 561-byte record, and its closing zero is the last byte: with a
    // length of 10 the handle holds 571 bytes and the zero is at 570.
    ASSERT_EQ(GetHandlSize(info), 561 + e.aboutLength);
    HandleLock l(info);
    const uint8_t* p = l.get();
    EXPECT_EQ(GetLE16(p), e.flags);
    EXPECT_EQ(GetLE16(p + 2), e.id);
    EXPECT_EQ(GetLE32(p + 4), 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(p + 16), e.name);
    EXPECT_STREQ(reinterpret_cast<const char*>(p + 48), e.file);
    EXPECT_EQ(p[560 + e.aboutLength], 0);
}

// Packs each call into 64 bytes: command at 0, lend flag at 2, five parameters at 4 to 23, text
// length at 24, text from 25. That leaves 39 bytes for text, and longer text is cut.
sb::Bytes ProbeRecords(const std::vector<ProbeCall>& calls) {
    sb::Bytes out;
    for (const ProbeCall& c : calls) {
        uint8_t r[64] = {};
        std::memcpy(r, &c.cmd, 2);
        r[2] = uint8_t(c.lend);
        std::memcpy(r + 4, c.p, 20);
        r[24] = uint8_t(std::min<size_t>(c.text.size(), 39));
        std::memcpy(r + 25, c.text.data(), r[24]);
        out.insert(out.end(), r, r + sizeof r);
    }
    return out;
}

const Probe& TheProbe() {
    static Probe p = [] {
        // Held open by the tests, so its state lives across the player's loads.
        void* h = dlopen((ZEBsFolder() + "/probe.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        Probe q{};
        // A failed load leaves every pointer null, which SetUp tests for before it calls any of
        // them.
        if (!h) return q;
        q.log = reinterpret_cast<const char* (*)()>(dlsym(h, "probe_log"));
        q.reset = reinterpret_cast<void (*)()>(dlsym(h, "probe_reset"));
        q.plan = reinterpret_cast<void (*)(uint16_t, uint32_t)>(dlsym(h, "probe_plan"));
        q.attached = reinterpret_cast<int (*)()>(dlsym(h, "probe_attached"));
        return q;
    }();
    return p;
}

}  // namespace module_test

using namespace module_test;

void ModuleTest::SetUp() {
    DocumentTest::SetUp();
    ASSERT_NE(TheProbe().log, nullptr) << "the probe module is not built in " << ZEBsFolder();
    TheProbe().reset();
    SetSlotHostPath(kProgramSlot, ZEBsFolder().substr(0, ZEBsFolder().rfind('/')) + "/NPSWW.DLL");
}

void ModuleTest::TearDown() {
    DiscardStack();
    CloseStackResources(1);
    DocumentTest::TearDown();
}

void ModuleTest::Open(const sb::Stack& s) {
    ASSERT_EQ(Load(s), 0);
    gCurCard = GetCardByIndex(1);
    gCurCardID = GetCardID(gCurCard);
}

// Allocates until the number of a disposed handle comes round again, holding the other handles
// meanwhile so that their numbers are not handed out twice. Returns 0 if it never does; otherwise
// the caller owns the handle.
Handle module_test::NewHandleNumbered(Handle disposed) {
    // The table hands out the numbers after the last one first.
    std::vector<Handle> others;
    Handle found = 0;
    while (!found && others.size() < 100000) {
        Handle h = NewHandle(8);
        if (!h) break;
        if (h == disposed)
            found = h;
        else
            others.push_back(h);
    }
    for (Handle h : others) DisposeHandle(h);
    return found;
}

sb::Stack ModuleTest::TwoCards(const std::vector<sb::Resource>& resources) {
    sb::Stack s;
    // The second card has ID 5, so a mix-up of card index and card ID shows.
    s.AddCard(1).Add(sb::Button(2, {10, 20, 110, 60}, "Go")).Add(sb::Button(3, {120, 20, 200, 60}, "Stop"));
    s.AddCard(5).Add(sb::Graphic(6, {0, 0, 32, 16}, "Lamp"));
    s.cards[1].name = "Second";
    s.resources = resources;
    return s;
}

void ModuleTest::Run(uint16_t id, const sb::Bytes& data) {
    ClearCallBackBlock();
    Handle h = 0;
    if (!data.empty()) {
        h = NewHandle(uint32_t(data.size()));
        std::memcpy(HLock(h), data.data(), data.size());
        HUnlock(h);
    }
    SetParam(1, h);
    SetParam(2, GetHandlSize(h));
    SendZEBMessage(id, kZEBRun, 0);
    // The data handle stays owned here and is freed once the message returns.
    DisposeHandle(h);
}

std::string ModuleTest::Log() { return TheProbe().log(); }

std::vector<std::string> ModuleTest::Lines() {
    std::vector<std::string> lines;
    std::istringstream in(Log());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

int32_t ModuleTest::Service(int16_t cmd, std::vector<uint32_t> p) {
    // Missing parameters become 0, so nothing from an earlier call is left in the five slots; any
    // beyond the fifth are dropped.
    p.resize(5, 0);
    for (int i = 0; i < 5; ++i) SetParam(i + 1, p[size_t(i)]);
    BlockPut16(callback_block::kCmd, uint16_t(cmd));
    return HostCallBack();
}

uint32_t ModuleTest::RecordData(uint16_t id) {
    Handle h = GetResource(sb::Type("ZEBs"), id);
    HandleLock l(h);
    // Reads the value ZEBsData writes at offset 4. 0xDEAD marks a resource that is absent or too
    // short, as distinct from a stored 0.
    return l && GetHandlSize(h) >= 8 ? GetLE32(l.get() + 4) : 0xDEADu;
}
