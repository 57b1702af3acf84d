// The player's palettes. Filled by the palette code; none until a card
// installs one.
#pragma once

#include "platform/win/win_types.h"

extern win::HPALETTE MainPalette;
