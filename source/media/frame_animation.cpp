#include "media/frame_animation.h"

// No frame is unpacked yet: with no bitmap the card shows no first frame.
win::HBITMAP FirstFrameToBitmap(const uint8_t*) { return 0; }

// No animation runs yet.
void StepFrameAnimations(win::HWND, win::HRGN) {}
