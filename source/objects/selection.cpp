#include "objects/selection.h"

void InitSelectTool() {}
