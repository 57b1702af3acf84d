#include "document/stack_fixups.h"

void FinishStackOpen() {}
