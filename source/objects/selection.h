// The rectangular selection and the floating picture.
#pragma once

#include "platform/win/win_types.h"

// 1 when the selection used the key.
int SelectionKeyDown(win::HWND window, int virtualKey, int shift);
void SelectionKeyUp(win::HWND window);

// The selection tool's start-up hook.
void InitSelectTool();

// Records the selection's undo under code.
void SaveSelectionUndo(int code);
