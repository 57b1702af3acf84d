// Opening a stack file and loading it into memory.
#pragma once

#include <cstdint>
#include <vector>

#include "host/handles.h"
#include "platform/win/win_types.h"

// How the open reads the card area into new card handles: 0, or -1 with
// the cards read so far in cards. The open's own reader notes each card for
// its fix-ups; a reader that notes nothing leaves them to walk every card.
// Tests put a reader of their own in its place.
struct StackOpenCalls {
    int (*readCardArea)(win::HFILE f, uint32_t fileLength, uint32_t resAreaOffset, uint32_t count, bool decodes,
                        std::vector<Handle>* cards);
};
extern StackOpenCalls gStackOpenCalls;
void ResetStackOpenCalls();

int OpenStack(int ask);
int LoadStack();
// The plausibility test, on a header in host order: 1 or 0.
int ValidStackHeader(const uint8_t* header);
int EnforceMinCardSize(const uint8_t* header);

// Reads one card record (by id or by 1-based position) of the stack file in
// a slot without opening the stack: 0, kAlreadyReported (not a stack), -1
// (a read or memory failure) or 16 (a version other than 4 or 5, or no such
// card).
int ReadCardFromFile(int slot, uint16_t id, int index, int16_t* depth, int16_t* version, uint32_t* resAreaOffset,
                     Handle* card);
// The standalone player's start: the stack at path, else the home stack,
// else the user's choice, else a new empty stack.
void OpenStackAtPath(const char* path);
// Looks for a home stack beside slot 1's file; 1 when found (slot 13).
int FindHomeStack();
// The home-stack name at a 1-based index into dst (kHomeStackNameSize
// bytes); the next index, 0 at the end of the list.
constexpr int kHomeStackNameSize = 64;
int GetHomeStackName(int index, char* dst);
