/*
 * Neither function touches a device context; the palette given comes straight back as the result.
 */
#include "host/shell_pending.h"

void InitSystemFont() {}

win::HPALETTE SelectRealizePalette(win::HDC dc, win::HPALETTE palette, win::BOOL background) { return palette; }
