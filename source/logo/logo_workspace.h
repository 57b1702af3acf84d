// A stack's StackLogo workspace text loaded into the interpreter.
#pragma once

#include "host/handles.h"
#include "platform/win/win_types.h"

// The workspace of a stack just opened (0: none); the caller keeps the
// handle. The unburied workspace and the player window's turtle go first.
void LoadLogoWorkspace(win::HWND window, Handle workspace);
// The workspace as StackLogo text (a new handle, or 0).
Handle GetWorkspaceText();
