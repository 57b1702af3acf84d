#include "media/sound_player.h"

void SoundIdle() {}

// No sound plays yet.
int PlaySoundResource(uint16_t, uint16_t, uint16_t) { return 0; }
int PlaySoundFile(uint16_t, uint16_t) { return 0; }
