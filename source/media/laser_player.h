#pragma once

#include <cstdint>

#include "platform/win/win_types.h"

void StopLaserPlayer();
// Nonzero when the overlay took the click.
int ForwardOverlayClick(uint32_t caps, win::HWND window, win::UINT message, int x, int y);
void TrackOverlayCursor(const win::MSG* message, uint32_t caps);
