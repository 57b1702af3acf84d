// The player's commands, by the numbers of its menu "SW".
#pragma once

#include "platform/win/win_types.h"

// flags 1: the command came from a key.
void DoMenuCommand(win::HWND window, int commandId, int flags);
