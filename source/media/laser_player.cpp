#include "media/laser_player.h"

void StopLaserPlayer() {}
