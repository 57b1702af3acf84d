#include "display/graphic_objects.h"

void InitGraphicObjects() {}

void FreeGraphicObjects() {}
