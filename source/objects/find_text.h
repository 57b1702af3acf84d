// Find Text's record. Filled by the find code.
#pragma once

#include "platform/win/win_types.h"

// 0, or 48 when the record cannot be made.
int InitFindText(win::HWND window);
// currentCard: the current card's index.
int DoFindText(win::HWND window, int currentCard, int cardCount, int fromKey);
