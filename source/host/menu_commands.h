// The player's commands, by the numbers of its menu "SW".
#pragma once

#include "platform/win/win_types.h"

// flags 1: the command came from a key.
void DoMenuCommand(win::HWND window, int commandId, int flags);
// Before a command: media that the capture and print commands cannot share
// the window with are closed, then editing ends.
void PrepareMenuCommand(win::HWND window, int commandId);
// 1 when the command ends text editing (the paint text tool, the active
// field) and it was ended.
int EndEditingForCommand(int commandId);
