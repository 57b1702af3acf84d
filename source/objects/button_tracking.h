// A press on a button from mouse down to mouse up, with the mouse captured,
// and the roll-over buttons that run when the pointer enters them.
#pragma once

#include <cstdint>

#include "display/display_list.h"
#include "platform/win/win_types.h"

extern uint32_t gButtonTracking;
extern DataBaseHandle gTrackedButton;  // the pressed button's node, 0 = none
extern uint32_t gButtonInside;         // the pointer is inside it now
extern uint16_t gLastRollOver;         // the roll-over button last run, 65535 = none

void TrackButtonDown(win::HWND window, DataBaseHandle node);
// 1 when it used the move.
int TrackButtonMove(win::HWND window, int x, int y);
void TrackButtonUp(win::HWND window);
