// PackBits over Macintosh rows: the picture's rows of MacRowBytes each,
// taken as one byte string (runs may cross rows). Count byte n, signed:
// 0..127 = n + 1 literal bytes follow; -1..-127 = the next byte 1 - n times;
// -128 is no operation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/dib.h"

// Decode into the DIB's rows (Macintosh rows to bitmap rows; the row fill is
// dropped). 0 when the whole picture was decoded; -1 when the stream ends
// early (the rest of the rows stay as they were, but for up to 15 bytes
// past the bytes decoded).
int UnpackBitsToDIB(uint8_t* dib, const uint8_t* source, size_t sourceLength);
// The same with moves of 16 bytes at most, as on processors without wider
// ones (UnpackBitsToDIB takes 32 where it can).
int UnpackBitsToDIBNarrow(uint8_t* dib, const uint8_t* source, size_t sourceLength);
// The same run by run through the row split, leaving every row past the
// bytes decoded as it was: the reference the decoder above is checked
// against, and the decoder for rows with fill.
int UnpackBitsToDIBPlain(uint8_t* dib, const uint8_t* source, size_t sourceLength);

// The PackBits stream of the DIB's rows taken as Macintosh rows (row fill
// encoded as 0), ended by one 0 byte that no decoder reads; 0 when out of
// memory.
Handle PackBitsFromDIB(const uint8_t* dib);
