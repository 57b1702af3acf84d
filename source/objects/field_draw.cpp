#include "objects/field_draw.h"

namespace {
DataBaseHandle gActiveField = 0;
}  // namespace

// Field text, its drawing and editing belong to the text field code; until
// then a field is an undrawn rectangle with no text engine record.
void NewFieldText(const uint8_t*, DataBaseNode*) {}

void DisposeFieldText(DataBaseNode*) {}

void DrawField(win::HDC, DataBaseHandle) {}

int GetScrollBarWidth() { return 16; }

DataBaseHandle GetActiveField() { return gActiveField; }

void SetActiveField(DataBaseHandle node) { gActiveField = node; }

void DeactivateField() { gActiveField = 0; }

void HighlightActiveField() {}

void SaveCardFieldText(DataBaseHandle) {}
