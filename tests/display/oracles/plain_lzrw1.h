// LZRW1 decoded one item at a time, for the whole-group decoders to be
// checked against: written apart from them, it shares no table or helper.
#pragma once

#include <cstdint>

// As LZRW1Decompress, writing nothing past the bytes produced.
int PlainLZRW1Decompress(const uint8_t* source, uint32_t sourceLength, uint8_t* destination,
                         uint32_t* destinationLength);
