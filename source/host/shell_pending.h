// Stand-ins for platform helpers the shell calls that are not written yet:
// the icon-title font and the palette selection on 8-bit displays.
#pragma once

#include "platform/win/win_types.h"

void InitSystemFont();
win::HPALETTE SelectRealizePalette(win::HDC dc, win::HPALETTE palette, win::BOOL background);
