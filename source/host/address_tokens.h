// Address tokens. Stored records and the module callback block have 32-bit
// fields that held addresses; a 64-bit build puts in them a token instead:
// a 32-bit number naming a live object registered with its size, never a
// truncated pointer. Every use resolves the token for the bytes it needs,
// and an unknown, released or too short one answers null. A token is not
// handed out again while it is live, and a released one stays unknown until
// the numbers have gone all the way round.
#pragma once

#include <cstdint>

using AddressToken = uint32_t;  // 0: none

// A token for size bytes at base; 0 for a null base or when none is left.
AddressToken RegisterAddress(void* base, uint32_t size);
// The address of length bytes at offset in the token's object; null unless
// the token is live and they lie inside it.
void* ResolveAddress(AddressToken token, uint32_t offset, uint32_t length);
// 0, or -1 for a token that is not live.
int ReleaseAddress(AddressToken token);

// Forgets every token; the numbers go on counting, so that a token kept
// from before still fails.
void ResetAddressTokens();

// For the host's tests: how many are live, and the number the next token
// counts on from (to reach the wrap).
uint32_t LiveAddressTokens();
void SetLastAddressToken(AddressToken token);
