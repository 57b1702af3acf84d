// The current tool and its pointers. Filled by the tool code.
#pragma once

#include "platform/win/win_types.h"

extern win::HCURSOR gBrowseCursor;
void LoadBrowseCursor(win::HINSTANCE module);
