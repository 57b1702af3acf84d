#include "display/icons.h"

// No icon is read yet: every button draws as one without an icon.
Handle GetIconResource(uint16_t) { return 0; }
