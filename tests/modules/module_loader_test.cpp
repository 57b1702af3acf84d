// The module loader through the real loader and the probe module: the
// messages and their blocks, the cache, the broadcasts, the event filter and
// the busy poll, module data kept with the stack, nested calls, and what a
// module says of itself.
#include <gtest/gtest.h>

#include <cstring>

#include "display/screen_bitmap.h"
#include "document/card_list.h"
#include "document/resource_store.h"
#include "host/address_tokens.h"
#include "host/file_slots.h"
#include "host/player_globals.h"
#include "modules/callback_block.h"
#include "modules/module_cache.h"
#include "modules/module_fixture.h"
#include "objects/button_record.h"
#include "platform/byte_order.h"
#include "platform/win/system/clock.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/messages.h"

namespace sb = stack_builder;
using namespace module_test;

namespace {

using ModuleLoaderTest = ModuleTest;

bool Has(const std::string& log, const std::string& what) { return log.find(what) != std::string::npos; }
size_t Count(const std::string& log, const std::string& what) {
    size_t n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
}

TEST_F(ModuleLoaderTest, RunFillsTheHeaderAndBroadcastsReachOnlyModulesInMemory) {
    Open(TwoCards({ZEBsResource(77, "PROBE.DLL", 5)}));
    // The record is not in memory until a module is called by it.
    NotifyZEBs(kZEBIdle);
    EXPECT_EQ(Log(), "");
    Run(77, {});
    EXPECT_EQ(Log(), "msg 4 id 77 card 1 data 5 p1 0 host 1 v 5\n");
    EXPECT_EQ(BlockGet16(callback_block::kVersion), 5);
    EXPECT_EQ(BlockGet32(callback_block::kModule), gZEBCache[0].module);
    TheProbe().reset();
    NotifyZEBs(kZEBIdle);
    EXPECT_EQ(Log(), "msg 5 id 77 card 1 data 5 p1 0 host 1 v 5\n");
}

TEST_F(ModuleLoaderTest, ModuleDataWrittenDuringRunIsSeenAtTheNextIdleAndKept) {
    Open(TwoCards({ZEBsResource(77, "PROBE.DLL", 5)}));
    Run(77, ProbeRecords({{-2, {42}}}));
    EXPECT_EQ(RecordData(77), 42u);
    TheProbe().reset();
    NotifyZEBs(kZEBIdle);
    EXPECT_TRUE(Has(Log(), "msg 5 id 77 card 1 data 42")) << Log();
}

TEST_F(ModuleLoaderTest, TheFirstModuleThatTakesAnEventEndsTheAsking) {
    Open(TwoCards({ZEBsResource(77, "PROBE.DLL"), ZEBsResource(78, "PROBE.DLL")}));
    Run(78, {});
    TheProbe().reset();
    Run(77, ProbeRecords({{-1, {0, 1}}}));
    EXPECT_EQ(ZEBEventFilter(gPlayerWindow, win::WM_LBUTTONDOWN, 3, 0x00140010), 1);
    EXPECT_EQ(Count(Log(), "msg 11"), 1u);
    EXPECT_TRUE(Has(Log(), "msg 11 id 77 card 1 data 0 p1 0 host 1 v 5\n")) << Log();
    EXPECT_EQ(Param(2), win::WM_LBUTTONDOWN);
    EXPECT_EQ(Param(4), 0x00140010u);
    // Other messages are not offered.
    EXPECT_EQ(ZEBEventFilter(gPlayerWindow, win::WM_PAINT, 0, 0), 0);
    EXPECT_EQ(Count(Log(), "msg 11"), 1u);
    // Nobody takes it: everyone is asked.
    TheProbe().reset();
    EXPECT_EQ(ZEBEventFilter(gPlayerWindow, win::WM_KEYDOWN, 0x41, 0), 0);
    EXPECT_EQ(Count(Log(), "msg 11"), 2u);
}

TEST_F(ModuleLoaderTest, TimerMessagesReachTheModulesAtMostEvery50Milliseconds) {
    Open(TwoCards({ZEBsResource(77, "PROBE.DLL")}));
    Run(77, {});
    TheProbe().reset();
    win::testing::SetClock(1000);
    ZEBEventFilter(gPlayerWindow, win::WM_TIMER, 1, 0);
    win::testing::SetClock(1030);
    ZEBEventFilter(gPlayerWindow, win::WM_TIMER, 1, 0);
    win::testing::SetClock(1050);
    ZEBEventFilter(gPlayerWindow, win::WM_TIMER, 1, 0);
    EXPECT_EQ(Count(Log(), "msg 11"), 2u);
}

TEST_F(ModuleLoaderTest, BusyPollAnswersWhatTheModuleSaysNow) {
    Open(TwoCards({ZEBsResource(77, "PROBE.DLL")}));
    Run(77, ProbeRecords({{-1, {1, 0}}}));
    EXPECT_EQ(QueryZEBsBusy(), 1);
    EXPECT_EQ(QueryZEBsBusy(), 0);
    // A busy answer left in p1 by an earlier call is not read as the
    // module's: p1 starts at 0 for each poll.
    SetParam(1, kZEBStillBusy);
    EXPECT_EQ(QueryZEBsBusy(), 0);
}

TEST_F(ModuleLoaderTest, AboutLoadsTheLibraryForItsCallEvenWhenCached) {
    Open(TwoCards({ZEBsResource(77, "PROBE.DLL")}));
    Run(77, {});
    int attached = TheProbe().attached();
    Run(77, {});
    EXPECT_EQ(TheProbe().attached(), attached);  // cached
    SendZEBMessage(77, kZEBAbout, 1);
    EXPECT_EQ(TheProbe().attached(), attached + 1);
    // PARAM passes no module data, and writes none back.
    SendZEBMessage(77, kZEBParam, 1);
    EXPECT_TRUE(Has(Log(), "msg 3 id 77 card 1 data 0")) << Log();
}

TEST_F(ModuleLoaderTest, A21stModuleRunsWithoutACacheEntry) {
    std::vector<sb::Resource> records;
    for (uint16_t id = 101; id <= 121; ++id) records.push_back(ZEBsResource(id, "PROBE.DLL"));
    Open(TwoCards(records));
    for (uint16_t id = 101; id <= 121; ++id) Run(id, {});
    for (int i = 0; i < kZEBCacheSize; ++i) EXPECT_EQ(gZEBCache[i].id, 101 + i);
    int attached = TheProbe().attached();
    Run(121, {});
    EXPECT_EQ(TheProbe().attached(), attached + 1);
    EXPECT_EQ(Count(Log(), "msg 4"), 22u);
    CloseZEBs(0);
    for (const ZEBCacheEntry& e : gZEBCache) EXPECT_EQ(e.id, 0);
    EXPECT_EQ(Count(Log(), "msg 2"), 21u);
}

TEST_F(ModuleLoaderTest, ALibraryWithoutZEBMainIsCachedButNeverCalled) {
    Open(TwoCards({ZEBsResource(78, "NOENTRY.DLL", 9)}));
    Run(78, {});
    EXPECT_EQ(gZEBCache[0].id, 78);
    EXPECT_NE(gZEBCache[0].module, 0u);
    EXPECT_EQ(RecordData(78), 9u);
}

// A module that runs another keeps its own header: the inner module's id
// and data neither answer the outer one nor land in its record, and a
// broadcast stays blocked after the inner call ends.
TEST_F(ModuleLoaderTest, ANestedRunLeavesTheOuterCallAsItWas) {
    Open(TwoCards({ZEBsResource(77, "PROBE.DLL"), ZEBsResource(78, "PROBE.DLL")}));
    TheProbe().plan(78, 2000);
    Run(77, ProbeRecords({{-2, {1000}}, {67, {78, 0, 0, kZEBRun}}, {4, {3, 8}}, {67, {999, 0, 0, kZEBRun}}}));
    std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), 4u) << Log();
    EXPECT_EQ(lines[1], "call 67 ->msg 4 id 78 card 1 data 0 p1 0 host 1 v 5");
    EXPECT_EQ(lines[2].substr(lines[2].find("hdr")), "hdr 77 1000 67");
    EXPECT_EQ(lines[3].substr(0, 6), "call 4");
    // No module 999: the header is the caller's still.
    EXPECT_EQ(lines.back().substr(lines.back().find("hdr")), "hdr 77 1000 67");
    EXPECT_FALSE(Has(Log(), "msg 9 ")) << Log();
    EXPECT_EQ(RecordData(77), 1000u);
    EXPECT_EQ(RecordData(78), 2000u);
    EXPECT_EQ(gInZEBCall, 0);
}

// Service 67 hands the caller what the called module gives back, and only
// a handle made for a module.
TEST_F(ModuleLoaderTest, RunningAModuleAnswersItsResultHandleOrTheEmptiedData) {
    Open(TwoCards({ZEBsResource(77, "PROBE.DLL"), ZEBsResource(78, "PROBE.DLL", 0, "Helper")}));
    Run(78, {});
    Handle data = NewHandle(8);
    NoteCallerHandle(data);
    // By name, without a result: the same handle, empty.
    SetParam(1, 0);
    SetParam(2, data);
    uint8_t name[] = {6, 'H', 'e', 'l', 'p', 'e', 'r'};
    SetParam(3, RegisterRange(name, sizeof name, kTokenRead));
    SetParam(4, kZEBRun);
    BlockPut16(callback_block::kCmd, 67);
    HostCallBack();
    EXPECT_EQ(Param(2), data);
    EXPECT_EQ(GetHandlSize(data), 0u);
    EXPECT_TRUE(Has(Log(), "msg 4 id 78 card 1 data 0 p1 " + std::to_string(data))) << Log();
    // A result the module made replaces the data, which goes.
    TheProbe().reset();
    Run(77, ProbeRecords({{67, {78, 0, 0, kZEBRun}}}));
    (void)data;
    // A handle of the player's own in resultHandle is no answer.
    SetParam(1, 78);
    SetParam(2, data);
    SetParam(4, kZEBAbout);
    BlockPut32(callback_block::kResultHandle, gStackHeader);
    BlockPut16(callback_block::kCmd, 67);
    HostCallBack();
    EXPECT_EQ(Param(2), data);
    EXPECT_TRUE(IsHandleValid(gStackHeader));
}

TEST_F(ModuleLoaderTest, ResultHandleFromTheCalledModuleReachesTheCaller) {
    Open(TwoCards({ZEBsResource(77, "PROBE.DLL")}));
    Handle data = NewHandle(8);
    NoteCallerHandle(data);
    Handle records = NewHandle(0);
    sb::Bytes r = ProbeRecords({{-3, {12}}});
    SetHandleSize(records, uint32_t(r.size()));
    std::memcpy(HLock(records), r.data(), r.size());
    HUnlock(records);
    NoteCallerHandle(records);
    // A range of the data handle the caller locked ends with the handle.
    Service(16, {records});
    uint32_t range = Param(1);
    ASSERT_NE(ResolveRange(range, 0, 1, kTokenWrite), nullptr);
    SetParam(1, 77);
    SetParam(2, records);
    SetParam(4, kZEBRun);
    BlockPut16(callback_block::kCmd, 67);
    HostCallBack();
    Handle result = Param(2);
    EXPECT_NE(result, records);
    EXPECT_EQ(GetHandlSize(result), 12u);
    EXPECT_FALSE(IsHandleValid(records));
    EXPECT_TRUE(IsCallerHandle(result));
    Handle again = NewHandleNumbered(records);
    ASSERT_EQ(again, records);
    EXPECT_EQ(ResolveRange(range, 0, 1, kTokenRead), nullptr);
    DisposeHandle(again);
    DisposeHandle(data);
}

// Service 148 writes a name only into a handle a module owns, grown to fit.
TEST_F(ModuleLoaderTest, TransitionNamesGoOnlyIntoTheCallersOwnHandles) {
    Open(TwoCards({ZEBsResource(77, "PROBE.DLL")}));
    Handle mine = NewHandle(1), theirs = NewHandle(4);
    NoteCallerHandle(mine);
    Run(77, ProbeRecords({{148, {3, 1, mine}},
                          {148, {3, 1, theirs}},
                          {148, {99, 1, mine}},
                          {148, {0, 0}, 1, "fAsTeSt"},
                          {148, {0, 0}, 1, "Fast"}}));
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 6u) << Log();
    EXPECT_EQ(lines[1].substr(0, 16), "call 148 -> 3 1 ");
    EXPECT_EQ(lines[2].substr(0, 23), "call 148 -> 4294967295 ");
    EXPECT_EQ(lines[3].substr(0, 23), "call 148 -> 4294967295 ");
    EXPECT_EQ(lines[4].substr(0, 14), "call 148 -> 3 ");
    EXPECT_EQ(lines[5].substr(0, 23), "call 148 -> 4294967295 ");
    ASSERT_EQ(GetHandlSize(mine), 8u);
    EXPECT_EQ(std::memcmp(HLock(mine),
                          "\x07"
                          "Fastest",
                          8),
              0);
    HUnlock(mine);
    EXPECT_EQ(GetHandlSize(theirs), 4u);
    EXPECT_EQ(std::memcmp(HLock(theirs), "\0\0\0\0", 4), 0);
    HUnlock(theirs);
}

// The lookup trims the blanks of a name in its own copy, whatever the
// name's length.
TEST_F(ModuleLoaderTest, TheLookupLeavesTheCallersNameAsItWas) {
    Open(TwoCards({ZEBsResource(77, "PROBE.DLL")}));
    std::string longName = "  Go" + std::string(30, ' ');
    Run(77, ProbeRecords({{24, {0, 0}, 3, "  Go  "}, {24, {0, 0}, 3, longName}}));
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 3u) << Log();
    Handle card = GetCardByIndex(1);
    std::string found = "call 24 -> " + std::to_string(GetFirstObjOffset(card)) + " " + std::to_string(card);
    EXPECT_EQ(lines[1].substr(0, found.size()), found);
    EXPECT_EQ(lines[2].substr(0, found.size()), found);
    EXPECT_EQ(lines[1].substr(lines[1].find("text")), "text 6  Go  ");
    EXPECT_EQ(lines[2].substr(lines[2].find("text")), "text 34" + longName);
}

// A module draws with the host's pen and line calls on the screen context
// that service 86 hands out, and gives it back with 85.
TEST_F(ModuleLoaderTest, AModuleDrawsOnTheScreenContext) {
    Open(TwoCards({ZEBsResource(79, "SCREENDRAW.DLL")}));
    win::HDC screen = GetScreenDC(0);
    ASSERT_NE(screen, 0u);
    win::COLORREF before = win::GetPixel(screen, 30, 10);
    ReleaseScreenDC(screen);
    Run(79, {});
    screen = GetScreenDC(0);
    EXPECT_EQ(win::GetPixel(screen, 30, 10), 0x0000FFu);
    EXPECT_EQ(win::GetPixel(screen, 60, 25), 0x0000FFu);
    EXPECT_EQ(win::GetPixel(screen, 30, 25), before);
    ReleaseScreenDC(screen);
}

TEST_F(ModuleLoaderTest, ModuleInformationIsSizedBeforeTheAboutTextGoesIn) {
    SetSlotHostPath(12, ZEBsFolder() + "/noentry.so");
    Handle info = GetZEBInfo();
    ASSERT_NE(info, 0u);
    ExpectModuleInfo(info, {7, 78, "No entry point here at all, a l", "NOENTRY.DLL", 40000});
    HandleLock l(info);
    EXPECT_EQ(l.get()[560], 'A');
    EXPECT_EQ(l.get()[560 + 39999], 'A');
}

TEST_F(ModuleLoaderTest, MakingTheRecordOfANewModule) {
    SetSlotHostPath(12, ZEBsFolder() + "/probe.so");
    ASSERT_EQ(MakeZEBResource(), 0);
    EXPECT_EQ(gNewZEBRes.type, sb::Type("ZEBs"));
    EXPECT_EQ(gNewZEBRes.id, 77);
    EXPECT_EQ(gNewZEBRes.flags, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(gNewZEBRes.name + 1), gNewZEBRes.name[0]), "Probe");
    ASSERT_EQ(GetHandlSize(gNewZEBRes.handle), 561u + std::strlen("Probe for the player's tests"));
    EXPECT_STREQ(reinterpret_cast<const char*>(HLock(gNewZEBRes.handle) + 560), "Probe for the player's tests");
    HUnlock(gNewZEBRes.handle);
    DisposeHandle(gNewZEBRes.handle);
    // No file: nothing and no alert; a file that is no library: the alert.
    SetSlotPath(12, "C:\\nowhere\\none.so");
    EXPECT_EQ(MakeZEBResource(), 1);
    EXPECT_TRUE(Alerts().empty());
    SetSlotHostPath(12, WriteTemp({1, 2, 3}));
    EXPECT_EQ(MakeZEBResource(), 1);
    EXPECT_EQ(Alerts().size(), 1u);
}

}  // namespace
