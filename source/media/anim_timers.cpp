/*
 * Keeps a list of registered timer blocks and raises the flag byte behind each one whose time has
 * come. A block must be added before it can be set; the first set starts the single system timer,
 * whose callback walks the list. Removing the last block or resetting stops that timer. The
 * remaining functions pass handle calls on and turn their results into 0 or -1.
 */
#include "media/anim_timers.h"

#include <list>

#include "objects/tool_state.h"
#include "platform/win/system/clock.h"
#include "platform/win/windows/window.h"

namespace {

struct AnimTimerNode {
    uint32_t due = 0;  // system milliseconds; 0 = not set
    Handle owner = 0;
    uint32_t offset = 0;
};

// New nodes go to the front.
std::list<AnimTimerNode> gTimers;
win::UINT_PTR gSystemTimer = 0;

constexpr uint32_t kBlockSize = 22;
constexpr uint32_t kBrowseTool = 18;

AnimTimerNode* Find(Handle owner, uint32_t offset) {
    for (AnimTimerNode& n : gTimers)
        if (n.owner == owner && n.offset == offset) return &n;
    return nullptr;
}

void KillSystemTimer() {
    if (gSystemTimer) win::KillTimer(0, gSystemTimer);
    gSystemTimer = 0;
}

}  // namespace

void AnimTimerProc(win::HWND, win::UINT, win::UINT_PTR, win::DWORD time) {
    // Sprites freeze while an editing tool is current.
    if (GetCurrentTool() != kBrowseTool) return;
    for (AnimTimerNode& n : gTimers) {
        if (n.due == 0 || n.due > time) continue;
        // The flag lies just behind the block, so the owner must reach offset + 23 bytes; one that
        // is too small is passed over.
        if (GetHandlSize(n.owner) < n.offset + kBlockSize + 1) continue;
        if (uint8_t* p = HLock(n.owner)) {
            // The due time stays, so the flag is raised again on later ticks until the block is
            // set anew, cleared or removed.
            p[n.offset + kBlockSize] = 1;
            HUnlock(n.owner);
        }
    }
}

// Adding a block twice keeps the first entry and its due time.
void AddAnimTimer(Handle owner, uint32_t offset) {
    if (Find(owner, offset)) return;
    gTimers.push_front(AnimTimerNode{0, owner, offset});
}

void RemoveAnimTimer(Handle owner, uint32_t offset) {
    gTimers.remove_if([&](const AnimTimerNode& n) { return n.owner == owner && n.offset == offset; });
    if (gTimers.empty()) KillSystemTimer();
}

void SetAnimTimer(Handle owner, uint32_t offset, uint32_t milliseconds) {
    AnimTimerNode* n = Find(owner, offset);
    if (!n) return;
    // Summed in 64 bits and capped: tick 0xFFFFFFF0 plus 100 would otherwise wrap to 84 and be due
    // at once.
    uint64_t due = uint64_t(win::GetTickCount()) + milliseconds;
    n->due = due > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(due);
    // 0 is kept for "not set".
    if (n->due == 0) n->due = 1;
    if (!gSystemTimer) gSystemTimer = win::SetTimer(0, 0, 1, AnimTimerProc);
}

// The block stays registered and the system timer keeps running.
void ClearAnimTimer(Handle owner, uint32_t offset) {
    if (AnimTimerNode* n = Find(owner, offset)) n->due = 0;
}

int FindAnimTimer(Handle owner, uint32_t offset) { return Find(owner, offset) ? 1 : 0; }

int AnimTimerPending(Handle owner, uint32_t offset) {
    AnimTimerNode* n = Find(owner, offset);
    return n && n->due != 0 ? 1 : 0;
}

win::UINT_PTR AnimSystemTimer() { return gSystemTimer; }
int CountAnimTimers() { return int(gTimers.size()); }

void ResetAnimTimers() {
    gTimers.clear();
    KillSystemTimer();
}

int AnimNewHandle(uint32_t size, Handle* out) {
    *out = NewHandle(size);
    return *out ? 0 : -1;
}

int AnimDisposeHandle(Handle h) {
    if (h) DisposeHandle(h);
    return 0;
}

int AnimHandAndHand(Handle source, Handle destination) { return HandAndHand(source, destination) == 0 ? 0 : -1; }
uint32_t AnimGetHandleSize(Handle h) { return GetHandlSize(h); }
uint8_t* AnimHLock(Handle h) { return h ? HLock(h) : nullptr; }

int AnimHUnlock(Handle h) {
    if (h) HUnlock(h);
    return 0;
}

int AnimSetHandleSize(Handle h, uint32_t size) { return SetHandleSize(h, size) == 0 ? 0 : -1; }

// With length 0 the bytes are not read and an empty handle is the result.
int AnimPtrToHand(const void* bytes, Handle* out, uint32_t length) {
    *out = NewHandle(length);
    if (!*out) return -1;
    if (length) {
        __builtin_memcpy(HLock(*out), bytes, length);
        HUnlock(*out);
    }
    return 0;
}

int AnimHandToHand(Handle* h) { return HandToHand(h) == 0 ? 0 : -1; }

// The size is written only on success: 7 grows to 8, and 8 stays.
int AnimEvenHandleSize(Handle h, uint32_t* size) {
    uint32_t n = GetHandlSize(h);
    if ((n & 1) && SetHandleSize(h, n + 1) != 0) return -1;
    *size = n + (n & 1);
    return 0;
}
