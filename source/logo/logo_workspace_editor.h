// The player's way into the StackLogo editor.
#pragma once

#include "platform/win/win_types.h"

// The open stack's workspace in the editor's script window, owned by the
// player window; once the editor is left the script's text is the
// workspace, and a changed one is marked for the stack's next save.
// 1 when the script was changed.
int EditWorkspaceInStackLogo(win::HWND owner);
