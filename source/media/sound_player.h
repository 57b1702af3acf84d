#pragma once

#include <cstdint>

void SoundIdle();
// Stops the playing sounds (all, or those not marked to play on).
void StopSounds(int all);
void DiscardSounds(int all);
// Frees the playing slot of a sound the kit reported finished.
void PurgeFinishedSounds(uint16_t sound);
int IsSoundPlaying();
