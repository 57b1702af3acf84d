#pragma once

#include <cstdint>

#include "platform/win/win_types.h"

// Nonzero when the overlay took the click.
int ForwardOverlayClick(uint32_t caps, win::HWND window, win::UINT message, int x, int y);
void TrackOverlayCursor(const win::MSG* message, uint32_t caps);
void StopLaserPlayer();

// Plays the passage that a laserdisc action names; 0 on success.
int PlayLaserSequence(win::HWND window, const uint8_t* action);
