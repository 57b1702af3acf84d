/*
 * Defines the shared MainPalette handle, 0 until a palette is set.
 */
#include "display/palettes.h"

win::HPALETTE MainPalette = 0;
