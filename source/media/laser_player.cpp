#include "media/laser_player.h"

void StopLaserPlayer() {}
int PlayLaserSequence(win::HWND, const uint8_t*) { return 0; }
