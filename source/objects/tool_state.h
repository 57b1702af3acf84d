// The current tool and its pointers. Filled by the tool code.
#pragma once

#include <cstdint>

#include "platform/win/win_types.h"

// 18 is the browse tool.
uint32_t GetCurrentTool();
// Until the tool palette is built only tests choose another tool.
void SetCurrentTool(uint32_t tool);

// 1 while tool 19, 20 or 22 is current: transparent buttons are framed.
extern uint32_t gObjectFrameMode;
uint32_t GetObjectFrameMode();

extern win::HCURSOR gBrowseCursor;
void LoadBrowseCursor(win::HINSTANCE module);

// The clicked-on-ghost flag, cleared.
int ConsumeToolGhostClick();
win::HCURSOR GetToolCursor();
// Nonzero when the tool palette took the message.
int ToolGhostMouseFilter(const win::MSG* message);
