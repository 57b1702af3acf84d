// LZRW1 with copy lengths 3 to 18. A block is a 4-byte head (byte 0: 0 =
// items follow, 1 = the input follows unchanged; bytes 2-3 carry the block
// length in the row-block form) and groups of up to 16 items, each group led
// by a control word (low byte first; bit k set = item k is a copy).
#pragma once

#include <cstdint>

// Bytes the callers give the hash table (4096 four-byte entries, used from
// the first 4-byte-aligned address; no initialisation needed).
constexpr uint32_t kLZRW1HashTableBytes = 17000;
// Room the destination needs beyond the source length.
constexpr uint32_t kLZRW1Slack = 32;

// destination must have room for sourceLength + kLZRW1Slack bytes.
void LZRW1Compress(void* hashTable, const uint8_t* source, uint32_t sourceLength, uint8_t* destination,
                   uint32_t* destinationLength);

// *destinationLength: in, the room at destination; out, the bytes produced.
// 0 on success; -1 for a damaged block (truncated item, copy offset 0 or
// before the start of the output, more output than the room), after which
// the bytes produced so far stay in place and *destinationLength counts them.
// A source length of 0 produces nothing. Bytes of the room past the output
// may be written.
int LZRW1Decompress(const uint8_t* source, uint32_t sourceLength, uint8_t* destination, uint32_t* destinationLength);
// The same without byte shuffles, as on processors that lack them
// (LZRW1Decompress takes them where it can).
int LZRW1DecompressUnshuffled(const uint8_t* source, uint32_t sourceLength, uint8_t* destination,
                              uint32_t* destinationLength);
