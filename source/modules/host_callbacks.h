// The callback block shared by the host, the action modules and StackLogo.
#pragma once

#include <cstdint>

#include "modules/callback_block.h"

extern uint8_t gCallBackBlock[callback_block::kSize];

// Zeroes the block (and names the host's entry in it).
void ClearCallBackBlock();
// Runs the button that the block's third parameter names on the current card.
void DoCallBackButton();
