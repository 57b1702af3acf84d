// The presentation background: a full-screen window behind the player.
#pragma once

#include <cstdint>

// The presentation settings shown now; ApplyBackgroundSettings compares the
// new ones with them and takes them.
extern uint16_t gBackgroundMode;
extern uint16_t gBackgroundFlags;
extern uint16_t gBackgroundValue;

void ApplyBackgroundSettings(uint16_t* mode, uint16_t newMode, uint16_t* flags, uint16_t newFlags,
                             uint16_t* value, uint16_t newValue);
