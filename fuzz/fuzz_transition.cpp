// Runs one transition of any id, speed, rect, card size and display depth
// on a small window: every copy must stay inside the rect and the source.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "display/screen_bitmap.h"
#include "display/transition.h"
#include "host/handles.h"
#include "host/player_globals.h"
#include "host/window_helpers.h"
#include "objects/button_actions.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/window.h"

namespace {

win::LRESULT Proc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) { return win::DefWindowProc(w, m, wp, lp); }

void Prepare() {
    InitHandles();
    // The handle table goes before the memory registry's own statics do.
    std::atexit(DisposeAllHandles);
    win::WNDCLASS wc;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "FuzzTransition";
    win::RegisterClass(&wc);
    // Effect 28 works over the whole screen; a small one keeps each run short.
    win::SetScreenSize(160, 120);
    win::SetDisplaySize(160, 120);
    gPlayerWindow = win::CreateWindowEx(0, "FuzzTransition", "", win::WS_POPUP, 0, 0, 64, 48, 0, 0, 0, nullptr);
}

int16_t Take16(const uint8_t*& p) {
    int16_t v = int16_t(p[0] | p[1] << 8);
    p += 2;
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool prepared = (Prepare(), true);
    (void)prepared;
    if (size < 20) return 0;
    const uint8_t* p = data;
    int16_t id = Take16(p), speed = Take16(p);
    win::RECT rect;
    rect.left = Take16(p);
    rect.top = Take16(p);
    rect.right = Take16(p);
    rect.bottom = Take16(p);
    // Cards past 1024 pixels only slow the run; the drawing layer bounds them.
    int width = 1 + (uint16_t(Take16(p)) % 1024), height = 1 + (uint16_t(Take16(p)) % 1024);
    static const int kDepths[] = {8, 16, 24, 32};
    int depth = kDepths[*p++ & 3];
    gButtonCenter[0] = Take16(p);
    gButtonCenter[1] = int16_t(*p);
    win::SetDisplayDepth(depth);
    SetScreenDepth(depth);
    if (InitDataBase(gPlayerWindow, width, height, depth, 0) != 1) return 0;
    DoTransition(id, speed, gPlayerWindow, &rect, GetScreenBitmap(), uint32_t(id & 1));
    return 0;
}
