// Sounds that buttons ask for: a 'Snd ' resource of the stack or a sound
// file, each turned into WAV and handed to the sound kit with a short
// near-silent tail behind it. Up to ten kit sounds play at once, each in a
// slot that keeps the memory the kit plays from.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "platform/win/win_types.h"

constexpr int kSoundSlotCount = 10;
// Sound flags of a sound action.
constexpr uint16_t kSoundPlaysOn = 0x0002;    // survives a partial stop
constexpr uint16_t kSoundOnlyStops = 0x8000;  // a resource action that only stops

struct SoundSlot {
    uint16_t number = 0;      // the kit's sound number, 0 = free
    win::HGLOBAL memory = 0;  // locked global memory holding the kit's form
    uint16_t flags = 0;
};
extern SoundSlot gSoundSlots[kSoundSlotCount];

// Stops the playing sounds (all, or those not marked to play on).
void StopSounds(int all);
void DiscardSounds(int all);
// Frees the slot of a sound the kit reported finished (0: none) and of
// every sound that has ended; closes the kit when none is left.
void PurgeFinishedSounds(uint16_t sound);
// Set exactly while a slot is in use.
int IsSoundPlaying();
int16_t IsSoundPlayingShort();
void SoundIdle();

// A 'Snd ' resource of the stack, or the file in slot 2, with the action's
// sound flags and volume.
int PlaySoundResource(uint16_t id, uint16_t flags, uint16_t volume);
int PlaySoundFile(uint16_t flags, uint16_t volume);
// One sound: the file at path, or the resource handle (kept as it was when
// keepResource is set).
void StartSound(win::HWND window, const char* path, int keepResource, Handle resource, int16_t volume, uint16_t flags);

int AddSoundSlot(uint16_t number, win::HGLOBAL memory, uint16_t flags);
void FreeSoundSlot(int index);
// The WAV in the kit's form in new locked global memory (*memory), and the
// play record (48 bytes) filled for it; nonzero on success.
int WavToKitSound(win::HWND window, const uint8_t* wav, uint8_t* play, uint32_t wavLength, win::HGLOBAL* memory);
// 1, with every sound stopped, when the resource is the stop-all command.
int IsStopAllSounds(Handle resource);
// The sound file filter (description, pattern, each ended by a zero).
const char* MakeSoundFilter();
void SetSoundVolume(int16_t volume);
int16_t MaxSoundVolume();

void ResetSoundPlayer();
