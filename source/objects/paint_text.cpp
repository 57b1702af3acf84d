#include "objects/paint_text.h"

void InitSampleText() {}

void EndTextTool() {}
