/*
 * Provides start-up calls that do nothing, one returning 0.
 */
#include "document/startup_pending.h"

void InitFontMap() {}

void InitUndo() {}

int InitConvertDepth() { return 0; }
