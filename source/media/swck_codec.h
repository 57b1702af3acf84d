// The system's own compressed sound: a mono 8-bit 'Snd ' whose near-silent
// stretches are removed and whose kept bytes are packed as small deltas,
// marked by the format tag 'SWCK'. Authoring only.
#pragma once

#include <cstdint>

#include "host/handles.h"

// A new 'SWCK' handle from a 'Snd ' with a standard header, or 0.
Handle CompressSound(Handle h);
// A new standard 'Snd ' from a 'SWCK' handle, or 0.
Handle DecompressSound(Handle h);

// Packs length bytes in place; the buffer must hold length + length / 24 + 1
// bytes. Answers the packed length.
uint32_t PackSoundDeltas(uint8_t* data, uint32_t length);
// Unpacks into at most capacity bytes; answers the bytes written.
uint32_t UnpackSoundDeltas(const uint8_t* source, uint32_t length, uint8_t* destination, uint32_t capacity);
int SignExtendNibble(int nibble);
