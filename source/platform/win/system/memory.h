// Global memory blocks: moveable, lockable, resizable blocks named by
// 32-bit ids, as the system's global allocator hands them out.
#pragma once

#include "platform/win/win_types.h"

namespace win {

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DISCARDABLE = 0x0100;
constexpr UINT GMEM_SHARE = 0x2000;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
constexpr UINT GMEM_DISCARDED = 0x4000;
constexpr UINT GMEM_LOCKCOUNT = 0x00FF;
constexpr UINT GMEM_INVALID_HANDLE = 0x8000;

HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
// Resizes; the block may move even while locked. 0 on failure, and then the
// block and its data are unchanged.
HGLOBAL GlobalReAlloc(HGLOBAL mem, size_t bytes, UINT flags);
void* GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);
// Returns 0 on success, the id on failure (as the system does).
HGLOBAL GlobalFree(HGLOBAL mem);
size_t GlobalSize(HGLOBAL mem);
// Lock count in the low byte, GMEM_DISCARDED when discarded,
// GMEM_INVALID_HANDLE for an unknown id.
UINT GlobalFlags(HGLOBAL mem);
size_t GlobalCompact(size_t minFree);
// The id of the block whose data starts at ptr, 0 when none.
HGLOBAL GlobalHandle(const void* ptr);

namespace testing {
// Refuse any allocation or growth that would take the live total above
// limit bytes (0 lifts the limit). For out-of-memory paths in tests.
void SetGlobalMemoryLimit(size_t limit);
size_t GlobalBytesInUse();
size_t GlobalBlocksInUse();
}  // namespace testing

}  // namespace win
