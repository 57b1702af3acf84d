// Action modules: RUN to a cached module beside a direct call of its
// ZEBMain; IDLE to 20 modules; the host entry's card count (14) and its
// lookup by name (24) on a card of 100 objects, each beside the call it
// makes, and 24 by position beside GetIndObject.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "document/card_list.h"
#include "document/object_lookup.h"
#include "document/resource_store.h"
#include "document/stack_open.h"
#include "document/stack_resources.h"
#include "host/address_tokens.h"
#include "host/file_slots.h"
#include "host/handles.h"
#include "modules/callback_block.h"
#include "modules/module_cache.h"
#include "platform/byte_order.h"
#include "support/module_folder.h"
#include "support/stack_builder.h"
#include "zeb_module.h"

namespace {

namespace sb = stack_builder;

std::string AppsFolder() {
    std::string modules = BuildModulesFolder();
    return modules.substr(0, modules.rfind('/'));
}

sb::Resource Probe(uint16_t id) {
    sb::Resource r;
    r.type = sb::Type("ZEBs");
    r.id = id;
    r.data.assign(561, 0);
    PutLE16(r.data.data() + 2, id);
    std::memcpy(r.data.data() + 48, "PROBE.DLL", 9);
    return r;
}

// A stack of one card with 100 buttons and 20 modules, the modules loaded.
struct Fixture {
    std::string path;
    bool ok = false;
    Fixture() {
        InitHandles();
        InitFileSlots();
        gCardList = NewHandle(0);
        sb::Stack s;
        sb::Card& c = s.AddCard(1);
        for (uint16_t i = 1; i <= 100; ++i) c.Add(sb::Button(i, {0, 0, 10, 10}, "Button " + std::to_string(i)));
        for (uint16_t id = 1; id <= 20; ++id) s.resources.push_back(Probe(id));
        path = sb::WriteTempFile(sb::Build(s).bytes, "bench");
        MapFromHostPath(path.c_str(), gFileSlots[1].path, sizeof gFileSlots[1].path);
        MapFromHostPath((AppsFolder() + "/NPSWW.DLL").c_str(), gFileSlots[kProgramSlot].path, kSlotPathSize);
        if (LoadStack() != 0) return;
        gCurCard = GetCardByIndex(1);
        gCurCardID = GetCardID(gCurCard);
        for (uint16_t id = 1; id <= 20; ++id) SendZEBMessage(id, kZEBRun, 1);
        ok = gZEBCache[19].id == 20;
    }
    ~Fixture() {
        DiscardStack();
        CloseStackResources(1);
        unlink(path.c_str());
        DisposeAllHandles();
    }
};

void BM_RunCachedModule(benchmark::State& state) {
    Fixture f;
    if (!f.ok) return state.SkipWithError("the probe module did not load");
    for (auto _ : state) {
        ClearCallBackBlock();
        SendZEBMessage(1, kZEBRun, 0);
    }
}

void BM_DirectZEBMain(benchmark::State& state) {
    void* h = dlopen((AppsFolder() + "/ZEBs/probe.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    auto main = h ? reinterpret_cast<ZEBMainProc>(dlsym(h, "ZEBMain")) : nullptr;
    if (!main) return state.SkipWithError("no probe module");
    ZEBBlock block{};
    for (auto _ : state) {
        std::memset(&block, 0, sizeof block);
        block.cmd = ZEB_RUN;
        main(&block);
        benchmark::DoNotOptimize(block);
    }
    dlclose(h);
}

void BM_IdleTo20Modules(benchmark::State& state) {
    Fixture f;
    if (!f.ok) return state.SkipWithError("the probe module did not load");
    for (auto _ : state) NotifyZEBs(kZEBIdle);
}

void BM_HostCallBackCardCount(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        BlockPut16(callback_block::kCmd, 14);
        benchmark::DoNotOptimize(HostCallBack());
    }
}

void BM_CountCardsDirect(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) benchmark::DoNotOptimize(CountCards());
}

uint8_t gName[] = {10, 'B', 'u', 't', 't', 'o', 'n', ' ', '1', '0', '0'};

// Service 24 with p1 and p3 as given (p2 0: a button), and the lookup it
// makes called directly on the current card.
void HostCallBackFind(benchmark::State& state, uint32_t p1, uint32_t p3) {
    Fixture f;
    for (auto _ : state) {
        SetParam(1, p1);
        SetParam(2, 0);
        SetParam(3, p3);
        BlockPut16(callback_block::kCmd, 24);
        HostCallBack();
    }
    if (Param(1) == 0) state.SkipWithError("the button was not found");
}

template <typename Lookup>
void FindDirect(benchmark::State& state, Lookup lookup) {
    Fixture f;
    for (auto _ : state) {
        Handle card = gCurCard;
        uint32_t offset = 0;
        benchmark::DoNotOptimize(lookup(&card, &offset));
    }
}

void BM_HostCallBackFindByName(benchmark::State& state) {
    HostCallBackFind(state, 0, RegisterRange(gName, sizeof gName, kTokenRead));
}

void BM_FindObjectByNameDirect(benchmark::State& state) {
    FindDirect(state,
               [](Handle* card, uint32_t* offset) { return FindObjectByNameOnCard(48, gName, card, offset, 1); });
}

// The card's first button by position: the lookup stops at once, so the
// service's own cost (dispatch, header kept, results written) shows.
void BM_HostCallBackFindByPosition(benchmark::State& state) { HostCallBackFind(state, 1, 0); }

void BM_GetIndObjectDirect(benchmark::State& state) {
    FindDirect(state, [](Handle* card, uint32_t* offset) { return GetIndObject(48, 1, card, offset); });
}

BENCHMARK(BM_RunCachedModule);
BENCHMARK(BM_DirectZEBMain);
BENCHMARK(BM_IdleTo20Modules);
BENCHMARK(BM_HostCallBackCardCount);
BENCHMARK(BM_CountCardsDirect);
BENCHMARK(BM_HostCallBackFindByName);
BENCHMARK(BM_FindObjectByNameDirect);
BENCHMARK(BM_HostCallBackFindByPosition);
BENCHMARK(BM_GetIndObjectDirect);

}  // namespace

BENCHMARK_MAIN();
