/*
 * Moves, fills and reverses raw bytes, and wraps the system's moveable blocks so that a caller
 * gets a locked pointer, a copy or a release in one call. The blocks are zero-filled and must be
 * locked before their bytes can be reached, and that lock is undone before they are freed. One way
 * of allocating warns the user on failure; the other fails quietly and leaves the report to its
 * caller.
 */
#include "host/memory_helpers.h"

#include <cstring>
#include <utility>

#include "host/alerts.h"
#include "host/string_table.h"
#include "platform/win/system/memory.h"
#include "string_ids.h"

void BlockMove(const void* source, void* destination, size_t count) {
    if (count == 0 || source == destination) return;
    std::memmove(destination, source, count);
}

void FillBytes(void* p, uint8_t value, size_t count) {
    if (count) std::memset(p, value, count);
}

void ClearBytes(void* p, size_t count) { FillBytes(p, 0, count); }

win::HGLOBAL GlobalAllocOrWarn(size_t size) {
    win::HGLOBAL block = win::GlobalAlloc(win::GHND, size);
    if (!block) {
        win::GlobalCompact(size);
        block = win::GlobalAlloc(win::GHND, size);
    }
    if (!block) {
        char text[256];
        GetIndString(kStrOutOfRam, text, sizeof text);
        ErrorBox(text);
    }
    return block;
}

win::HGLOBAL CopyGlobal(win::HGLOBAL block) {
    if (!block) return 0;
    size_t n = win::GlobalSize(block);
    win::HGLOBAL copy = GlobalAllocOrWarn(n);
    if (!copy) return 0;
    void* src = win::GlobalLock(block);
    void* dst = win::GlobalLock(copy);
    if (src && dst) std::memcpy(dst, src, n);
    if (src) win::GlobalUnlock(block);
    if (dst) win::GlobalUnlock(copy);
    return copy;
}

// When the lock fails the block is freed too, so a null answer leaves nothing to release and
// *block is 0.
void* NewLockedGlobal(win::HGLOBAL* block, size_t size) {
    win::HGLOBAL b = win::GlobalAlloc(win::GHND, size);
    void* p = b ? win::GlobalLock(b) : nullptr;
    if (!p && b) {
        win::GlobalFree(b);
        b = 0;
    }
    if (block) *block = b;
    return p;
}

void FreeLockedGlobal(win::HGLOBAL block, int locked) {
    if (!block) return;
    if (locked) win::GlobalUnlock(block);
    win::GlobalFree(block);
}

// GlobalFlags carries the lock count, so unlocking repeats until it reaches zero. GlobalFree
// answers 0 for success, hence the comparison.
win::BOOL GlobalFreeAll(win::HGLOBAL block) {
    if (!block) return win::TRUE;
    while (win::GlobalFlags(block) & win::GMEM_LOCKCOUNT) win::GlobalUnlock(block);
    return win::GlobalFree(block) == 0 ? win::TRUE : win::FALSE;
}

void SwapShort(void* p) {
    auto* b = static_cast<uint8_t*>(p);
    std::swap(b[0], b[1]);
}

void SwapLong(void* p) {
    // The outer and the inner pair trade places: 12 34 56 78 becomes 78 56 34 12.
    auto* b = static_cast<uint8_t*>(p);
    std::swap(b[0], b[3]);
    std::swap(b[1], b[2]);
}
