// The Extras list of modules named in the preferences file. Filled by the Extras manager.
#pragma once

#include "platform/win/win_types.h"

// The list's global memory block, or 0.
win::HGLOBAL LoadExtrasList(win::HINSTANCE module);
void DisposeExtrasList();
// A menu command that is not the player's, offered to the Extras.
void DoExtrasCommand(win::HWND window, int commandId, win::HGLOBAL extras);
