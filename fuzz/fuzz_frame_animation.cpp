// Frame animations from any bytes: the head and frames as a loaded card
// holds them, started, stepped through every frame and play, shown as a
// first frame on the card and rewritten for a palette inside a button
// record. Every delta must stay inside its picture.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/handles.h"
#include "host/player_globals.h"
#include "media/frame_animation.h"
#include "objects/action_record.h"
#include "platform/byte_order.h"
#include "platform/win/system/clock.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/window.h"

namespace {

win::LRESULT Proc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) { return win::DefWindowProc(w, m, wp, lp); }

win::HPALETTE gPalette = 0;

void Prepare() {
    win::WNDCLASS wc;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "FuzzFrames";
    win::RegisterClass(&wc);
    gPlayerWindow = win::CreateWindowEx(0, "FuzzFrames", "", win::WS_POPUP, 0, 0, 128, 128, 0, 0, 0, nullptr);
    static win::LOGPALETTE lp;
    lp.palNumEntries = 256;
    for (int i = 0; i < 256; ++i)
        lp.palPalEntry[i] = win::PALETTEENTRY{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
    gPalette = win::CreatePalette(&lp);
}

Handle ToHandle(const uint8_t* p, size_t n) {
    Handle h = NewHandle(uint32_t(n));
    if (h && n) {
        HandleLock l(h);
        std::memcpy(l.get(), p, n);
    }
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool prepared = (Prepare(), true);
    (void)prepared;
    if (size < frame_anim::kHeadSize || size > 1 << 20) return 0;
    // Big pictures are bounded by the animation code; here they only slow the run.
    const int w = int16_t(GetNative16(data + frame_anim::kWidth)), h = int16_t(GetNative16(data + frame_anim::kHeight));
    if (int64_t(w) * h > 256 * 256) return 0;
    if (InitHandles() != 1) return 0;

    win::RECT r{4, 4, 4 + w, 4 + h};
    StartFrameAnimation(ToHandle(data, size), &r, 1);
    for (int i = 0; i < 600 && !AllFrameAnimationsDone(); ++i) {
        win::testing::AdvanceClock(200);
        StepFrameAnimations(gPlayerWindow, 0);
    }
    KillFrameAnimations();
    if (win::HBITMAP b = FirstFrameToBitmap(data, uint32_t(size))) win::DeleteObject(b);

    // The same data in a button record's animation action.
    const uint32_t actionLength = uint32_t(action_record::kHeadSize + size);
    Handle card = NewHandle(136 + actionLength);
    if (card) {
        {
            HandleLock l(card);
            uint8_t* p = l.get();
            PutNative16(p, 48);
            PutNative32(p + 12, 136 + actionLength);
            PutNative16(p + 20, 0x80);
            PutNative16(p + 136, action_record::kAnimation);
            PutNative32(p + 136 + action_record::kLength, actionLength);
            std::memcpy(p + 136 + action_record::kData, data, size);
        }
        RemapFrameAnimation(card, 0, gPalette);
        DisposeHandle(card);
    }
    DisposeAllHandles();
    return 0;
}
