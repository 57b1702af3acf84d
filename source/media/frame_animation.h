// Frame animations. Filled by the animation code; until then they have no
// frames.
#pragma once

#include <cstdint>

#include "platform/win/win_types.h"

// A device bitmap of the animation's first frame, 0 when none.
win::HBITMAP FirstFrameToBitmap(const uint8_t* action);

// Shows the next frame of each running animation, inside the clip region.
void StepFrameAnimations(win::HWND window, win::HRGN clip);
