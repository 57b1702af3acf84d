// Text fields of the display list: their text engine records, drawing,
// the active field and the field text stored back into the card.
#pragma once

#include <cstdint>

#include "display/display_list.h"
#include "platform/win/win_types.h"

void NewFieldText(const uint8_t* fieldRecord, DataBaseNode* node);
void DisposeFieldText(DataBaseNode* node);
void DrawField(win::HDC hdc, DataBaseHandle node);
// Width of a field's vertical scroll bar.
int GetScrollBarWidth();
DataBaseHandle GetActiveField();
void SetActiveField(DataBaseHandle node);
void DeactivateField();
// Switches the active field's highlight on without drawing and gives the
// text engine one idle turn.
void HighlightActiveField();
// Stores a field node's edited text into its record.
void SaveCardFieldText(DataBaseHandle node);
