/*
 * Sets the starting card size, 512 by 342, and depth, 32.
 */
#include "host/player_settings.h"

int16_t gCardWidth = 512;
int16_t gCardHeight = 342;
int16_t gStackDepth = 32;
