#include "document/undo.h"

// Nothing is recorded, so there is no record to make and nothing to clear.
void InitUndo() {}
void ClearUndo() {}
