#include "media/sound_player.h"

void SoundIdle() {}

// Nothing plays yet, so there is nothing to stop or free.
void StopSounds(int) {}
void DiscardSounds(int) {}
void PurgeFinishedSounds(uint16_t) {}
int IsSoundPlaying() { return 0; }
// No sound plays yet.
int PlaySoundResource(uint16_t, uint16_t, uint16_t) { return 0; }
int PlaySoundFile(uint16_t, uint16_t) { return 0; }
