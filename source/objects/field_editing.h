// The active text field. Filled by the field editing code.
#pragma once

#include "display/display_list.h"

// The active field's selection is made inactive; no field is active.
void DeactivateField();
DataBaseHandle GetActiveField();
// Makes the node the active field; nothing is redrawn.
void SetActiveField(DataBaseHandle node);
// Switches the active field's highlight on without drawing and gives the
// text engine one idle turn.
void HighlightActiveField();

// The field's text engine work on the mouse and the keys; each answers 1
// when it took the input.
void FieldMouseDown(DataBaseHandle node, int x, int y, win::UINT message, uint16_t keys);
void FieldMouseMove(int x, int y);
int FieldKeyDown(win::HWND window, int virtualKey);
int FieldKeyChar(int character);
// 1 when the point lies on the node's scroll bar.
int PtInFieldScrollBar(int x, int y, DataBaseHandle node);
// Repeats the scroll of a field whose scroll arrow is held.
void FieldScrollTick();
// Cut (151), Copy (152) and Clear (154) in the active field.
void FieldEditCommand(int menuId);
