// The player's side of the sound kit: detecting the hardware once, starting
// the kit for the first sound and closing it after the last, and the
// records the kit reads.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "media/sound_formats.h"
#include "platform/soundkit/soundkit.h"

// The records the kit reads, as little-endian bytes at soundkit's offsets.
using SoundKitDetect = uint8_t[soundkit::kDetectSize];
using SoundKitSettings = uint8_t[soundkit::kSettingsSize];
using SoundKitPlay = uint8_t[soundkit::kPlaySize];

// 1 when sound hardware is detected, else 0.
int InitSoundKit();
// The kit started flag after trying to start it at that output rate class.
int StartSoundKit(uint16_t outputRate);
// Starts the kit at once (at the first sound's class, else 22050).
int StartSoundKitNow();
// Kills the kit if started, disposes the silence tail; the playing flag
// follows the slots (none are left when this is called).
void CloseSoundKit();

// The output rate class for a sound (11025, 22050 or 44100) in *rate, and
// its size factor as the answer.
uint16_t ChooseOutputRate(const SoundInfo& info, uint16_t* rate);

// Player state the player's calls share.
extern int gSoundHardware;  // detected, never cleared
extern int gSoundKitStarted;
extern uint16_t gSoundStartRate;
extern Handle gSilenceTail;
extern SoundKitDetect gSoundKitDetect;
extern SoundKitSettings gSoundKitSettings;

void ResetSoundKitState();
