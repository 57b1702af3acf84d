// The AND and XOR masks of a cursor made by hand.
#pragma once

#include <cstdint>

#include "platform/win/win_types.h"

// Cursor masks: (cursor width / 8) x cursor height bytes each. TRUE when
// both blocks were made; else both are 0 (a missing XOR block is reported).
win::BOOL CreateCursorBitmaps(win::HGLOBAL* andMask, win::HGLOBAL* xorMask);
// Sets bit x (from the left, highest bit first) of row y of such a mask;
// points outside the cursor are ignored.
void SetCursorMaskBit(uint8_t* mask, int x, int y);
