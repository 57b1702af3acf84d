// The card size and colour depth in use by the player.
#pragma once

#include <cstdint>

extern int16_t gCardWidth;
extern int16_t gCardHeight;
extern int16_t gStackDepth;
