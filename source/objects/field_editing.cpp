#include "objects/field_editing.h"

void DeactivateField() {}
