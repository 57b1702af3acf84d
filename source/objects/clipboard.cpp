#include "objects/clipboard.h"

void InitClipboard() {}

// The player keeps no clipboard record of its own yet.
void ClearPlayerClipboard() {}
