// Frame animations. Filled by the animation code; until then they have no
// frames.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "platform/win/win_types.h"

// A device bitmap of the animation's first frame, 0 when none.
win::HBITMAP FirstFrameToBitmap(const uint8_t* action);


// Takes the 34-byte head block: the animation runs in the rectangle for the
// object.
int StartFrameAnimation(Handle head, const win::RECT* rect, uint16_t objectId);
// Nonzero while animations run.
int StepFrameAnimations(win::HWND window, win::HRGN clip);
// No unfinished animation of the object runs.
int FrameAnimationDone(uint16_t objectId);
void KillFrameAnimations();
