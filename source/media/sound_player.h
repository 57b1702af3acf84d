#pragma once

#include <cstdint>
void SoundIdle();

// A 'Snd ' resource of the stack, or the file in slot 2, with the action's
// sound flags and volume.
int PlaySoundResource(uint16_t id, uint16_t flags, uint16_t volume);
int PlaySoundFile(uint16_t flags, uint16_t volume);
