#include "objects/field_draw.h"

// Field text, its drawing and editing belong to the text field code; until
// then a field is an undrawn rectangle with no text engine record.
void NewFieldText(const uint8_t*, DataBaseNode*) {}

void DisposeFieldText(DataBaseNode*) {}

void DrawField(win::HDC, DataBaseHandle) {}

int GetScrollBarWidth() { return 16; }

void SaveCardFieldText(DataBaseHandle) {}
