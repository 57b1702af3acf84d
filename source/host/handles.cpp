// Invariants of the handle table (SW_CHECK guards those marked *):
// 1. Handle h names slot h - 1 of MemRefs; 0 is no handle; an empty slot
//    holds 0 and only DisposeHandle empties a slot.
// 2.*gCount is the number of filled slots and stays below gCapacity after
//    a growth, so the search for a free slot ends (AddMemRef, DisposeHandle).
// 3.*A block is the 32-bit size n, n bytes of data, the trailer: the size
//    never claims more than the block holds (BlockLogicalSize), since every
//    copy and splice trusts it. Modules get the raw block and can damage it.
// 4. The trailer 0xFACEBEEF follows the data after every resize.
#include "host/handles.h"

#include <cstring>
#include <new>

#include "host/memory_helpers.h"
#include "platform/byte_order.h"
#include "platform/win/system/assert_box.h"
#include "platform/win/system/memory.h"
#include "platform/win/controls/message_box.h"

namespace {

// The table is itself a moveable global block of 32-bit block handles. It is 0 before InitHandles
// and after DisposeAllHandles, and BlockOf then answers 0 for every number.
win::HGLOBAL gMemRefs = 0;
// 32-bit: a 16-bit capacity would wrap after 163 growths.
uint32_t gCapacity = 0;
uint32_t gCount = 0;
// Index where the next search for an empty slot begins. It stays on the slot just filled, so a
// handle disposed straight after it was made gives its number to the next one.
uint32_t gCursor = 0;

// The table is locked for one read and unlocked again, because a growth in AddMemRef may move it.
// The index is not checked here; callers keep it below gCapacity.
win::HGLOBAL SlotRead(uint32_t index) {
    auto* table = static_cast<uint32_t*>(win::GlobalLock(gMemRefs));
    if (!table) return 0;
    win::HGLOBAL v = table[index];
    win::GlobalUnlock(gMemRefs);
    return v;
}

void SlotWrite(uint32_t index, win::HGLOBAL v) {
    auto* table = static_cast<uint32_t*>(win::GlobalLock(gMemRefs));
    if (!table) return;
    table[index] = v;
    win::GlobalUnlock(gMemRefs);
}

// The block of a valid handle, 0 for 0, a number past the table or an empty
// slot.
win::HGLOBAL BlockOf(Handle h) {
    if (h == 0 || h > gCapacity || !gMemRefs) return 0;
    return SlotRead(h - 1);
}

// The size word is compared with the room the block really has: 10 bytes of data need 18, the size
// word and trailer taking 4 each. A block too small for a size word gets a size that cannot fit.
// The lock is dropped before SW_CHECK, whose box may allocate.
uint32_t BlockLogicalSize(win::HGLOBAL block) {
    size_t room = win::GlobalSize(block);
    auto* p = static_cast<uint8_t*>(win::GlobalLock(block));
    if (!p) return 0;
    uint32_t n = room >= 4 ? GetNative32(p) : 0xFFFFFFFFu;
    win::GlobalUnlock(block);
    if (!SW_CHECK(size_t(n) + 8 <= room)) return 0;
    return n;
}

void WriteFrame(uint8_t* p, uint32_t size) {
    PutNative32(p, size);
    PutLE32(p + 4 + size, kHandleTrailer);
}

// Subtracts instead of adding, so a huge length cannot wrap: with size 10, offset 8 and length
// 0xFFFFFFFF the sum would wrap to 7 and pass, but here the length is held against 2. An empty
// range at the very end is accepted.
bool RangeOk(uint32_t size, uint32_t offset, uint32_t length) { return offset <= size && length <= size - offset; }

}  // namespace

// GHND zeroes the block, so all 200 slots start empty. Must succeed before any handle can be made,
// since AddMemRef refuses to work without a table.
int InitHandles() {
    win::HGLOBAL table = win::GlobalAlloc(win::GHND, kMemRefsGrowth * 4);
    if (!table) return 0;
    gMemRefs = table;
    gCapacity = kMemRefsGrowth;
    gCount = 0;
    gCursor = 0;
    return 1;
}

Handle AddMemRef(win::HGLOBAL block) {
    if (!gMemRefs || !block) return 0;
    // Growth happens only when every slot is filled, 200 to 400 and so on. GHND zeroes the added
    // part, which makes the new slots read as empty.
    if (gCount == gCapacity) {
        if (gCapacity > 0xFFFFFFFFu - kMemRefsGrowth) return 0;
        win::HGLOBAL grown = win::GlobalReAlloc(gMemRefs, size_t(gCapacity) * 4 + kMemRefsGrowth * 4, win::GHND);
        // A failed reallocation leaves the old table in place, so existing handles keep working
        // and only the new one is refused.
        if (!grown) {
            win::MessageBox(0, "Couldn't resize MemRefs", nullptr, win::MB_OK);
            return 0;
        }
        gMemRefs = grown;
        gCapacity += kMemRefsGrowth;
    }
    auto* table = static_cast<uint32_t*>(win::GlobalLock(gMemRefs));
    if (!table) return 0;
    uint32_t looked = 0;
    // Searches from the cursor and wraps at the end; the count of slots looked at stops the loop
    // after one full turn should gCount disagree with the table.
    while (table[gCursor] != 0 && looked++ < gCapacity) {
        ++gCursor;
        if (gCursor == gCapacity) gCursor = 0;
    }
    // The box's modal loop may allocate: the table is unlocked before it.
    const bool slotFree = table[gCursor] == 0;
    if (!slotFree) win::GlobalUnlock(gMemRefs);
    if (!SW_CHECK(slotFree)) return 0;
    table[gCursor] = block;
    win::GlobalUnlock(gMemRefs);
    ++gCount;
    // Slot 0 becomes handle 1, which keeps 0 free to mean no handle.
    return gCursor + 1;
}

// The limit leaves room for the 8 bytes of frame. A request for 10 bytes makes an 18-byte block:
// size at 0, data at 4 to 13, trailer at 14 to 17.
Handle NewHandleFlags(win::UINT flags, uint32_t size) {
    if (size > 0x7FFFFFF0u) return 0;
    win::HGLOBAL block = win::GlobalAlloc(flags, size_t(size) + 8);
    if (!block) return 0;
    auto* p = static_cast<uint8_t*>(win::GlobalLock(block));
    if (!p) {
        win::GlobalFree(block);
        return 0;
    }
    WriteFrame(p, size);
    win::GlobalUnlock(block);
    Handle h = AddMemRef(block);
    // The table owns the block only once it has a slot; until then a failure must free it here.
    if (!h) win::GlobalFree(block);
    return h;
}

Handle NewHandle(uint32_t size) { return NewHandleFlags(win::GHND, size); }

win::HGLOBAL GetMemRef(Handle h) { return BlockOf(h); }

// Answers the address of the data, past the size word, and raises the block's lock count; each
// success needs one HUnlock. HandleLock pairs the two.
uint8_t* HLock(Handle h) {
    win::HGLOBAL block = BlockOf(h);
    if (!block) return nullptr;
    auto* p = static_cast<uint8_t*>(win::GlobalLock(block));
    return p ? p + 4 : nullptr;
}

void HUnlock(Handle h) {
    if (win::HGLOBAL block = BlockOf(h)) win::GlobalUnlock(block);
}

// Outstanding locks are dropped before the block is freed, so pointers from HLock die with it.
// Disposing an already emptied slot does nothing, but a number that has been given out again would
// free the new block.
void DisposeHandle(Handle h) {
    win::HGLOBAL block = BlockOf(h);
    if (!block) return;
    while (win::GlobalFlags(block) & win::GMEM_LOCKCOUNT) win::GlobalUnlock(block);
    win::GlobalFree(block);
    SlotWrite(h - 1, 0);
    if (SW_CHECK(gCount > 0)) --gCount;
}

void DisposeHandleAndClear(Handle* h) {
    if (h && *h) {
        DisposeHandle(*h);
        *h = 0;
    }
}

int IsHandleValid(Handle h) { return BlockOf(h) != 0; }

// The number h stays the same while its block may move, so pointers taken before the call must be
// fetched again. After growth the old trailer remains as data: going from 10 to 20 bytes leaves it
// in bytes 10 to 13, so callers must fill what they add.
int SetHandleSize(Handle h, uint32_t newSize) {
    win::HGLOBAL block = BlockOf(h);
    if (!block || newSize > 0x7FFFFFF0u) return -1;
    win::HGLOBAL moved = win::GlobalReAlloc(block, size_t(newSize) + 8, win::GHND);
    // The old block, with its size and trailer, is still whole and still in the slot at this
    // point.
    if (!moved) return -1;
    SlotWrite(h - 1, moved);
    auto* p = static_cast<uint8_t*>(win::GlobalLock(moved));
    if (!p) return -1;
    WriteFrame(p, newSize);
    win::GlobalUnlock(moved);
    return 0;
}

// 0 means an empty handle as well as a bad one, which is why the splicing functions ask
// IsHandleValid separately.
uint32_t GetHandlSize(Handle h) {
    win::HGLOBAL block = BlockOf(h);
    return block ? BlockLogicalSize(block) : 0;
}

int IsHandlePurged(Handle h) {
    win::HGLOBAL block = BlockOf(h);
    return block && (win::GlobalFlags(block) & win::GMEM_DISCARDED) ? 1 : 0;
}

win::HGLOBAL GetHandleGlobal(Handle h) { return BlockOf(h); }

// Compares data only. Two valid empty handles are equal; a bad handle equals nothing, not even
// itself.
int EqualHandles(Handle a, Handle b) {
    uint32_t na = GetHandlSize(a), nb = GetHandlSize(b);
    if (!IsHandleValid(a) || !IsHandleValid(b) || na != nb) return 0;
    HandleLock la(a), lb(b);
    if (!la || !lb) return 0;
    return std::memcmp(la.get(), lb.get(), na) == 0 ? 1 : 0;
}

// Grows the block, shifts the tail up and fills the gap. Inserting 2 bytes at offset 1 of "ABCD"
// makes the size 6, moves "BCD" from 1 to 3 and writes at 1. An offset equal to the size appends.
int InsertHandleBytes(Handle h, const void* bytes, uint32_t offset, uint32_t length) {
    if (!IsHandleValid(h)) return -1;
    uint32_t s = GetHandlSize(h);
    if (offset > s || length > 0x7FFFFFF0u - s) return -1;
    if (length == 0) return 0;
    // The source may live inside h's own block, which the resize moves.
    uint8_t* copy = new (std::nothrow) uint8_t[length];
    if (!copy) return -1;
    std::memcpy(copy, bytes, length);
    int rc = -1;
    if (SetHandleSize(h, s + length) == 0) {
        HandleLock l(h);
        if (l) {
            BlockMove(l.get() + offset, l.get() + offset + length, s - offset);
            std::memcpy(l.get() + offset, copy, length);
            rc = 0;
        }
    }
    delete[] copy;
    return rc;
}

int InsertHandle(Handle destination, Handle source, uint32_t offset, int padEven) {
    if (!IsHandleValid(destination) || !IsHandleValid(source)) return -1;
    uint32_t n = GetHandlSize(source);
    // With padEven an odd source takes the byte that follows its data in the
    // block: the first trailer byte, 0xEF.
    uint32_t count = (padEven && (n & 1)) ? n + 1 : n;
    HandleLock ls(source);
    if (!ls) return -1;
    return InsertHandleBytes(destination, ls.get(), offset, count);
}

// Appends source to destination. The source comes first here, the reverse of InsertHandle.
int HandAndHand(Handle source, Handle destination) {
    if (!IsHandleValid(destination)) return -1;
    return InsertHandle(destination, source, GetHandlSize(destination), 0);
}

// Replaces *h by a duplicate. The original is not freed, so the caller must keep its number
// beforehand; on failure *h is unchanged.
int HandToHand(Handle* h) {
    if (!h || !IsHandleValid(*h)) return -1;
    uint32_t n = GetHandlSize(*h);
    Handle copy = NewHandle(n);
    if (!copy) return -1;
    {
        HandleLock ls(*h), ld(copy);
        if (!ls || !ld) {
            DisposeHandle(copy);
            return -1;
        }
        std::memcpy(ld.get(), ls.get(), n);
    }
    *h = copy;
    return 0;
}

// Closes the gap first and shrinks afterwards, since shrinking first would lose the tail. The
// inner scope releases the lock before the block is resized.
int DeleteHandleBytes(Handle h, uint32_t offset, uint32_t length) {
    if (!IsHandleValid(h)) return -1;
    uint32_t s = GetHandlSize(h);
    if (!RangeOk(s, offset, length)) return -1;
    {
        HandleLock l(h);
        if (!l) return -1;
        BlockMove(l.get() + offset + length, l.get() + offset, s - offset - length);
    }
    return SetHandleSize(h, s - length);
}

int ReplaceHandleRange(Handle destination, Handle source, uint32_t offset, uint32_t length) {
    if (!IsHandleValid(destination) || !IsHandleValid(source)) return -1;
    uint32_t s = GetHandlSize(destination);
    if (!RangeOk(s, offset, length)) return -1;
    uint32_t r = GetHandlSize(source);
    if (r == length) {
        HandleLock ld(destination), ls(source);
        if (!ld || !ls) return -1;
        BlockMove(ls.get(), ld.get() + offset, r);
        return 0;
    }
    // A longer replacement is tried for size before anything is deleted: 5 bytes over 2 in a block
    // of 10 grows it to 13 and back to 10. If that growth fails, the destination still has its old
    // contents.
    if (r > length) {
        if (r - length > 0x7FFFFFF0u - s) return -1;
        if (SetHandleSize(destination, s + (r - length)) != 0) return -1;
        SetHandleSize(destination, s);
    }
    if (DeleteHandleBytes(destination, offset, length) != 0) return -1;
    return InsertHandle(destination, source, offset, 0);
}

Handle CopyHandleRange(Handle h, uint32_t offset, uint32_t length) {
    if (!IsHandleValid(h) || !RangeOk(GetHandlSize(h), offset, length)) return 0;
    Handle out = NewHandle(length);
    if (!out) return 0;
    HandleLock ls(h), ld(out);
    if (!ls || !ld) {
        DisposeHandle(out);
        return 0;
    }
    std::memcpy(ld.get(), ls.get() + offset, length);
    return out;
}

// The copy is made first, so when it fails nothing has been removed from h.
Handle CutHandleRange(Handle h, uint32_t offset, uint32_t length) {
    Handle out = CopyHandleRange(h, offset, length);
    if (out) DeleteHandleBytes(h, offset, length);
    return out;
}

// Blocks go before the table that names them. Afterwards InitHandles must run again before new
// handles can be made.
void DisposeAllHandles() {
    if (!gMemRefs) return;
    for (uint32_t i = 0; i < gCapacity; ++i) {
        win::HGLOBAL block = SlotRead(i);
        if (!block) continue;
        while (win::GlobalFlags(block) & win::GMEM_LOCKCOUNT) win::GlobalUnlock(block);
        win::GlobalFree(block);
    }
    win::GlobalFree(gMemRefs);
    gMemRefs = 0;
    gCapacity = 0;
    gCount = 0;
    gCursor = 0;
}

// Copies the block into a new handle; the block stays the caller's. The size is what GlobalSize
// reports, which can exceed what was first asked for.
Handle GlobalToHandle(win::HGLOBAL block) {
    if (!block || (win::GlobalFlags(block) & (win::GMEM_DISCARDED | win::GMEM_INVALID_HANDLE))) return 0;
    size_t n = win::GlobalSize(block);
    if (n > 0x7FFFFFF0u) return 0;
    Handle h = NewHandle(uint32_t(n));
    if (!h) return 0;
    void* src = win::GlobalLock(block);
    if (!src) {
        DisposeHandle(h);
        return 0;
    }
    {
        HandleLock l(h);
        std::memcpy(l.get(), src, n);
    }
    win::GlobalUnlock(block);
    return h;
}

// The new block holds the bare data without size word or trailer, and belongs to the caller; h is
// kept.
win::HGLOBAL HandleToGlobal(Handle h) {
    if (!IsHandleValid(h)) return 0;
    uint32_t n = GetHandlSize(h);
    win::HGLOBAL block = GlobalAllocOrWarn(n);
    if (!block) return 0;
    void* dst = win::GlobalLock(block);
    HandleLock l(h);
    if (dst && l) std::memcpy(dst, l.get(), n);
    if (dst) win::GlobalUnlock(block);
    return block;
}

uint32_t HandleCapacity() { return gCapacity; }
uint32_t HandleCount() { return gCount; }

int HandleTrailerIntact(Handle h) {
    win::HGLOBAL block = BlockOf(h);
    if (!block) return 0;
    auto* p = static_cast<uint8_t*>(win::GlobalLock(block));
    if (!p) return 0;
    uint32_t n = GetNative32(p);
    // The size is tested first, as a damaged one would send the trailer read outside the block.
    bool ok = size_t(n) + 8 <= win::GlobalSize(block) && GetLE32(p + 4 + n) == kHandleTrailer;
    win::GlobalUnlock(block);
    return ok ? 1 : 0;
}
