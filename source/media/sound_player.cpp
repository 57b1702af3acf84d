#include "media/sound_player.h"

void SoundIdle() {}

// Nothing plays yet, so there is nothing to stop or free.
void StopSounds(int) {}
void DiscardSounds(int) {}
void PurgeFinishedSounds(uint16_t) {}
int IsSoundPlaying() { return 0; }
