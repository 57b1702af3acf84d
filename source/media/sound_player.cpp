#include "media/sound_player.h"

void SoundIdle() {}
