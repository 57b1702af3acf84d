#pragma once

#include <cstdint>

// Stops the playing sounds (all, or those not marked to play on).
void StopSounds(int all);
void DiscardSounds(int all);
// Frees the playing slot of a sound the kit reported finished.
void PurgeFinishedSounds(uint16_t sound);
int IsSoundPlaying();
void SoundIdle();

// A 'Snd ' resource of the stack, or the file in slot 2, with the action's
// sound flags and volume.
int PlaySoundResource(uint16_t id, uint16_t flags, uint16_t volume);
int PlaySoundFile(uint16_t flags, uint16_t volume);
