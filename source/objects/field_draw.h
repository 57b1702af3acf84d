// Text fields of the display list: their text engine records, drawing and
// the field text stored back into the card.
#pragma once

#include <cstdint>

#include "display/display_list.h"
#include "objects/field_editing.h"
#include "platform/win/win_types.h"

void NewFieldText(const uint8_t* fieldRecord, DataBaseNode* node);
void DisposeFieldText(DataBaseNode* node);
void DrawField(win::HDC hdc, DataBaseHandle node);
// Width of a field's vertical scroll bar.
int GetScrollBarWidth();
// Stores a field node's edited text into its record.
void SaveCardFieldText(DataBaseHandle node);
