// A button's sprite data started on a shown card and stepped for a second
// and a half, then drawn once as a sprite shown on the card, at 8 or 32
// bits: every length, count and index in it must be checked, and whatever
// it holds, nothing may stay behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "display/screen_bitmap.h"
#include "host/handles.h"
#include "host/player_globals.h"
#include "host/window_helpers.h"
#include "media/anim_timers.h"
#include "media/sprite_host.h"
#include "platform/win/system/clock.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/win_types.h"
#include "player_window.h"

namespace {

void Prepare() { fuzz::MakePlayerWindow("FuzzSprite", 96, 64); }

void UseDepth(int depth) {
    static int current = 0;
    if (depth == current) return;
    current = depth;
    win::SetDisplayDepth(depth);
    SetScreenDepth(depth);
    InitDataBase(gPlayerWindow, 96, 64, depth, 0);
}

Handle Copy(const uint8_t* data, size_t size) {
    Handle h = NewHandle(uint32_t(size));
    if (h && size) {
        std::memcpy(HLock(h), data, size);
        HUnlock(h);
    }
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool prepared = (Prepare(), true);
    (void)prepared;
    if (size < 1 || size > (1u << 20)) return 0;
    UseDepth(data[0] & 1 ? 8 : 32);
    ++data, --size;
    uint32_t handles = HandleCount();
    Handle sprite = Copy(data, size);
    if (!PlaySpriteAction(sprite, 1)) DisposeHandle(sprite);
    // A second press: a copy only with the restart flag.
    sprite = Copy(data, size);
    if (!PlaySpriteAction(sprite, 1)) DisposeHandle(sprite);
    for (int i = 0; i < 75; ++i) {
        win::testing::AdvanceClock(20);
        SpriteIdle();
    }
    KillSprites();
    if (win::HDC screen = GetScreenDC(0)) {
        DrawSpriteOnCard(data, uint32_t(size), screen);
        ReleaseScreenDC(screen);
    }
    KillSprites();
    if (HandleCount() != handles || CountAnimTimers() != 0) std::abort();
    return 0;
}
