#pragma once

#include <cstdint>

#include "platform/win/win_types.h"
void StopLaserPlayer();

// Plays the passage that a laserdisc action names; 0 on success.
int PlayLaserSequence(win::HWND window, const uint8_t* action);
