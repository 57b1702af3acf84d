#include "objects/field_editing.h"

namespace {
DataBaseHandle gActiveField = 0;
}  // namespace

void DeactivateField() { gActiveField = 0; }

DataBaseHandle GetActiveField() { return gActiveField; }

void SetActiveField(DataBaseHandle node) { gActiveField = node; }

void HighlightActiveField() {}
