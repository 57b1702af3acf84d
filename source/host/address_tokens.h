// Address tokens. Stored records and the module callback block have 32-bit
// fields that held addresses; a 64-bit build puts in them a token instead:
// a 32-bit number naming a live range of the host's memory, registered with
// its size and the access it allows (read, write), never a truncated
// pointer. Every use resolves the token for the bytes and the access it
// needs, and an unknown, released, too short or too strict one answers null.
// A token is not handed out again while it is live, and a released one stays
// unknown until the numbers have gone all the way round.
#pragma once

#include <cstdint>

#include "host/handles.h"

using AddressToken = uint32_t;  // 0: none

constexpr uint32_t kTokenRead = 1, kTokenWrite = 2, kTokenReadWrite = 3;

// A token for size bytes at base, readable and writable; 0 for a null base
// or when none is left.
AddressToken RegisterAddress(void* base, uint32_t size);
AddressToken RegisterRange(void* base, uint32_t size, uint32_t access);
// A range that follows a handle's data wherever the block moves and however
// its size changes; it fails once the handle is gone.
AddressToken RegisterHandleRange(Handle h, uint32_t access);
// The address of length bytes at offset in the token's range; null unless
// the token is live, they lie inside it and it allows the access.
void* ResolveAddress(AddressToken token, uint32_t offset, uint32_t length);
void* ResolveRange(AddressToken token, uint32_t offset, uint32_t length, uint32_t access);
// The whole range with its size, for data whose length the data tell.
void* ResolveWholeRange(AddressToken token, uint32_t access, uint32_t* size);
// 0, or -1 for a token that is not live.
int ReleaseAddress(AddressToken token);

// Lending: ranges a caller lends for the length of one call. Begin returns
// the depth to end at; a lent token is released by the End of its depth
// (nested lenders each end their own).
int BeginLending();
AddressToken LendAddress(void* base, uint32_t size, uint32_t access);
void EndLending(int depth);

// Forgets every token; the numbers go on counting, so that a token kept
// from before still fails.
void ResetAddressTokens();

// For the host's tests: how many are live, and the number the next token
// counts on from (to reach the wrap).
uint32_t LiveAddressTokens();
void SetLastAddressToken(AddressToken token);
