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
