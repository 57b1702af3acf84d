// Running a button's actions. Filled by the button action code; until then
// a button runs nothing.
#pragma once

#include <cstdint>

#include "platform/win/win_types.h"

// The result of the button's actions; 0 when nothing ran.
int DoButtonById(win::HWND window, uint16_t id, int mode);
