// The current tool and its pointers. Filled by the tool code.
#pragma once

#include <cstdint>

#include "platform/win/win_types.h"

// 18 is the browse tool.
uint32_t GetCurrentTool();

extern win::HCURSOR gBrowseCursor;
void LoadBrowseCursor(win::HINSTANCE module);
