#include "objects/field_editing.h"

namespace {
DataBaseHandle gActiveField = 0;
}  // namespace

void DeactivateField() { gActiveField = 0; }

DataBaseHandle GetActiveField() { return gActiveField; }

void SetActiveField(DataBaseHandle node) { gActiveField = node; }

void HighlightActiveField() {}

// No field takes the mouse or the keys until the text engine's editing.
void FieldMouseDown(DataBaseHandle, int, int, win::UINT, uint16_t) {}
void FieldMouseMove(int, int) {}
int FieldKeyDown(win::HWND, int) { return 0; }
int FieldKeyChar(int) { return 0; }
int PtInFieldScrollBar(int, int, DataBaseHandle) { return 0; }
void FieldScrollTick() {}

void FieldEditCommand(int) {}
