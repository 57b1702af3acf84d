// The mouse handler stack: a tool that takes over the mouse for a while
// installs its own handler and later gives back whatever was current.
#pragma once

#include <cstdint>

#include "platform/win/win_types.h"

using MouseHandler = int32_t (*)(win::UINT message, win::WPARAM wParam, win::LPARAM lParam, int32_t extra);

constexpr int kSavedMouseHandlers = 5;

// 0 when the current handler cannot be saved (all places taken); then
// nothing changes. Else the handler becomes current and the answer is 1.
int PushMouseHandler(MouseHandler handler);
// The handler saved last becomes current again (none when none is saved);
// answers the new current handler.
MouseHandler PopMouseHandler();
// The current handler's answer; 0 when none is current.
int32_t CallMouseHandler(win::UINT message, win::WPARAM wParam, win::LPARAM lParam, int32_t extra);
int HasMouseHandler();
