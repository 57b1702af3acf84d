// The sprite host. Filled by the sprite code; until then no sprite is drawn.
#pragma once

#include <cstdint>

#include "platform/win/win_types.h"

// Draws a show-on-card sprite into the card being drawn.
void DrawSpriteOnCard(const uint8_t* spriteData, win::HDC hdc);
