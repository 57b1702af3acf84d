#include "media/laser_player.h"

void StopLaserPlayer() {}

// No overlay is ever shown yet.
int ForwardOverlayClick(uint32_t, win::HWND, win::UINT, int, int) { return 0; }
void TrackOverlayCursor(const win::MSG*, uint32_t) {}
int PlayLaserSequence(win::HWND, const uint8_t*) { return 0; }
