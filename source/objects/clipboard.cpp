#include "objects/clipboard.h"

void InitClipboard() {}
