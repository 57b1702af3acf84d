// File references inside stack records: the stored form (counted path with
// ':' separators, pad byte, six reserved bytes, counted name) and the form
// held in memory (NUL-terminated Windows path, pad byte, reference word and
// long, NUL-terminated name).
#pragma once

#include <cstdint>

#include "host/handles.h"

// The reference word of a reference read from a stack file carries this tag,
// so that whoever opens its path knows to confine it to the stack's folders
// (IsPathAllowedForStack). The writer stores the reserved bytes as zeros.
constexpr uint16_t kStackPathTag = 0x534B;

// Length of the stored reference at p, 0 when it does not fit in available
// bytes.
uint32_t StoredFileRefLength(const uint8_t* p, uint32_t available);

// The in-memory reference for a stored one that lies within available
// bytes; 0 when it does not fit or memory is short. odd := 1 when the
// result's natural length is odd; with pad = 1 it then gets a zero byte.
Handle MacPathToDos(const uint8_t* storedRef, uint32_t available, int* odd, int pad);
// The same into out, which has room for the longest held form: its length,
// or 0 for a reference that breaks its bounds.
// Two counted strings of up to 255 characters, their NULs, pad and words.
constexpr uint32_t kHeldRefMax = 3 + 255 + 1 + 1 + 6 + 255 + 1 + 1;
uint32_t StoredRefToHeld(const uint8_t* storedRef, uint32_t available, int* odd, int pad, uint8_t* out);

// Whether the in-memory reference (size bytes) was read from a stack file.
int IsStackFileRef(const uint8_t* ref, uint32_t size);
