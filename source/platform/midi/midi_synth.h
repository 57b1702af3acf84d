// The built-in software synthesizer device (FluidSynth with a General MIDI
// sound font), loaded at first use; without either it is not there.
#pragma once

#include "platform/win/win_types.h"

namespace win::midi {

// Whether the library and a sound font load (tried once).
bool SynthAvailable();
// Plays into the sound kit's mix from now; false when it cannot.
bool OpenSynth();
// A short message (status, first and second data byte in its low bytes).
void SynthMessage(DWORD message);
// Every note of every channel off.
void ResetSynth();
void CloseSynth();
// Forgets the open device (the sound kit was reset beneath it).
void ResetSynthState();

}  // namespace win::midi
