/*
 * Keeps the loaded module libraries by id, keeps a newest-first list of the module calls that are
 * running, and sends messages to the open stack's modules. Broadcasts, the event filter, the busy
 * question and closing share one walk over the 'ZEBs' resources, which a visitor can end early.
 * Answers come back in the shared callback block, so the filter and the busy question set its
 * parameters before each send. The in-use list decides which libraries a flush may free and which
 * record a running call belongs to.
 */
#include "modules/module_cache.h"

#include <vector>

#include "document/resource_store.h"
#include "host/player_globals.h"
#include "modules/callback_block.h"
#include "modules/module_paths.h"
#include "objects/button_stepping.h"
#include "objects/tool_state.h"
#include "platform/win/system/clock.h"
#include "platform/win/system/library.h"
#include "platform/win/windows/messages.h"

ZEBCacheEntry gZEBCache[kZEBCacheSize] = {};
int gInZEBCall = 0;
uint32_t gLastZEBTimerTick = 0;

namespace {

struct ZEBInUseRec {
    Handle resource;
    uint16_t id;
    uint16_t flags;  // bit 0: the record owns the resource handle
};
// Newest first.
std::vector<ZEBInUseRec> gZEBsInUse;

constexpr uint32_t kTimerSpacing = 50;  // milliseconds
bool gZEBTimerSeen = false;
constexpr uint32_t kBrowseTool = 18;

// The 'ZEBs' modules of the stack in index order, those whose data are in
// memory, until visit answers true.
template <typename Visit>
void ForEachLoadedZEB(Visit visit) {
    for (int i = 1, n = CountResources(kZEBsType); i <= n; ++i) {
        // With loading off, the handle of a resource not yet in memory comes back empty, so the
        // size test below skips it instead of reading it in.
        SetResLoad(0);
        Handle h = GetIndResource(kZEBsType, i);
        SetResLoad(1);
        uint16_t id = 0;
        if (!h || GetHandlSize(h) == 0 || GetResInfo(h, nullptr, &id, nullptr, nullptr) != 0) continue;
        if (visit(id)) return;
    }
}

}  // namespace

win::HMODULE CachedZEBModule(uint16_t id) {
    for (const ZEBCacheEntry& e : gZEBCache)
        if (e.id && e.id == id) return e.module;
    return 0;
}

void* ZEBEntryOf(win::HMODULE module) {
    for (const ZEBCacheEntry& e : gZEBCache)
        if (e.id && e.module == module) return e.entry;
    return win::GetProcAddress(module, "ZEBMain");
}

// The slot is read only on a cache miss, so it must already name the library of this id; the pair
// stays cached until the next flush.
win::HMODULE GetZEBModule(int slot, uint16_t id) {
    if (win::HMODULE cached = CachedZEBModule(id)) return cached;
    win::HMODULE module = LoadZEBLibrary(slot);
    if (!module) return 0;
    // With every entry taken the library stays loaded, uncached.
    for (ZEBCacheEntry& e : gZEBCache)
        if (!e.id) {
            e = ZEBCacheEntry{id, module, win::GetProcAddress(module, "ZEBMain")};
            break;
        }
    return module;
}

void FlushZEBCache(int freeLibraries) {
    ForgetModulePlaces();
    for (ZEBCacheEntry& e : gZEBCache) {
        // A library in use still has its code on the call stack, so it is not unloaded, though its
        // entry is emptied like the others.
        if (freeLibraries && e.id && !IsZEBInUse(e.id)) win::FreeLibrary(e.module);
        e = ZEBCacheEntry{};
    }
}

int IsZEBInUse(uint16_t id) {
    for (const ZEBInUseRec& r : gZEBsInUse)
        if (r.id == id) return 1;
    return 0;
}

Handle ZEBInUseResource(uint16_t id) {
    for (const ZEBInUseRec& r : gZEBsInUse)
        if (r.id == id) return r.resource;
    return 0;
}

void AddZEBInUse(Handle resource, uint16_t id) { gZEBsInUse.insert(gZEBsInUse.begin(), ZEBInUseRec{resource, id, 0}); }

// Takes out only the newest record of the id, so an outer call of the same module keeps its own. A
// detached handle no longer belongs to a stack file and is disposed of here.
void RemoveZEBInUse(uint16_t id) {
    auto& v = gZEBsInUse;
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it->id == id) {
            if (it->flags & 1) DisposeHandle(it->resource);
            v.erase(it);
            return;
        }
}

void DetachZEBsInUse() {
    for (ZEBInUseRec& r : gZEBsInUse) {
        if (r.flags & 1) continue;
        DetachResource(r.resource);
        r.flags |= 1;
    }
}

void NotifyZEBs(int message) {
    // Tested before the block is cleared, because a running call still keeps its parameters there.
    if (gInZEBCall) return;
    ClearCallBackBlock();
    BroadcastZEBMessage(message);
}

void BroadcastZEBMessage(int message) {
    if (gInZEBCall) return;
    StopButtonStepping(message);
    if (!gStackResFile) return;
    ForEachLoadedZEB([message](uint16_t id) {
        SendZEBMessage(id, message, 0);
        return false;
    });
}

int ZEBEventFilter(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (GetCurrentTool() != kBrowseTool || !IsPlayerEnabled()) return 0;
    switch (message) {
    case win::WM_KEYDOWN:
    case win::WM_CHAR:
    case win::WM_COMMAND:
    case win::WM_TIMER:
    case win::WM_MOUSEMOVE:
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONUP: break;
    default: return 0;
    }
    if (message == win::WM_TIMER) {
        uint32_t now = win::GetTickCount();
        // The unsigned difference holds across the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is
        // 32 ms, so that timer message is dropped.
        if (gZEBTimerSeen && now - gLastZEBTimerTick < kTimerSpacing) return 0;
        gLastZEBTimerTick = now;
        gZEBTimerSeen = true;
    }
    ButtonStepKey(window, message, wParam, lParam);
    if (!gStackResFile) return 0;
    int taken = 0;
    ForEachLoadedZEB([&](uint16_t id) {
        // Cleared for each module, so that Param(5) can only hold this module's answer; the first
        // nonzero one ends the walk.
        ClearCallBackBlock();
        SetParam(1, window);
        SetParam(2, message);
        SetParam(3, uint32_t(wParam & 0xFFFF));
        SetParam(4, uint32_t(lParam));
        SendZEBMessage(id, kZEBEvent, 0);
        taken = Param(5) != 0;
        return taken != 0;
    });
    return taken;
}

int QueryZEBsBusy() {
    if (gInZEBCall || !gStackResFile) return 0;
    int busy = 0;
    ForEachLoadedZEB([&busy](uint16_t id) {
        // An answer left from an earlier call must not read as busy.
        SetParam(1, 0);
        SendZEBMessage(id, kZEBBusy, 0);
        busy = Param(1) == kZEBStillBusy;
        return busy != 0;
    });
    return busy;
}

void CloseZEBs(int all) {
    // Running calls take over their resource handles before the stack's resources go, and their
    // modules get no close message below.
    if (!all) DetachZEBsInUse();
    ForEachLoadedZEB([all](uint16_t id) {
        if (all || !IsZEBInUse(id)) SendZEBMessage(id, kZEBClose, 1);
        return false;
    });
    FlushZEBCache(1);
}

void ResetModuleCache() {
    for (ZEBCacheEntry& e : gZEBCache) e = ZEBCacheEntry{};
    gZEBsInUse.clear();
    ForgetModulePlaces();
    gInZEBCall = 0;
    gLastZEBTimerTick = 0;
    gZEBTimerSeen = false;
}
