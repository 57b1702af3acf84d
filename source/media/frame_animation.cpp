#include "media/frame_animation.h"

// No frame is unpacked yet: with no bitmap the card shows no first frame.
win::HBITMAP FirstFrameToBitmap(const uint8_t*) { return 0; }

int StartFrameAnimation(Handle head, const win::RECT*, uint16_t) {
    DisposeHandle(head);
    return 0;
}
int StepFrameAnimations(win::HWND, win::HRGN) { return 0; }
int FrameAnimationDone(uint16_t) { return 1; }
void KillFrameAnimations() {}
