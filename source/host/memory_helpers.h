// Byte moves and system-block helpers shared by every subsystem.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win/win_types.h"

// Source first, as the Macintosh toolbox has it; safe for overlapping ranges.
void BlockMove(const void* source, void* destination, size_t count);
void FillBytes(void* p, uint8_t value, size_t count);
void ClearBytes(void* p, size_t count);
// The bytes of a 16-bit or 32-bit number in place, reversed.
void SwapShort(void* p);
void SwapLong(void* p);

// A moveable, zero-filled block; on failure compacts and tries once more,
// then shows the out-of-memory error box and answers 0.
win::HGLOBAL GlobalAllocOrWarn(size_t size);
win::HGLOBAL CopyGlobal(win::HGLOBAL block);
void* NewLockedGlobal(win::HGLOBAL* block, size_t size);
void FreeLockedGlobal(win::HGLOBAL block, int locked);
win::BOOL GlobalFreeAll(win::HGLOBAL block);
