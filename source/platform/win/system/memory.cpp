#include "platform/win/system/memory.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace win {
namespace {

struct Block {
    unsigned char* data = nullptr;
    size_t size = 0;
    UINT lockCount = 0;
    UINT flags = 0;
};

// Slot i holds block id i + 1; freed ids go back on a free list so that the
// id space stays compact.
std::vector<Block> gBlocks;
std::vector<HGLOBAL> gFreeIds;
std::unordered_map<const void*, HGLOBAL> gByData;
size_t gBytesInUse = 0;
size_t gBlocksInUse = 0;
size_t gLimit = 0;

Block* Find(HGLOBAL id) {
    if (id == 0 || id > gBlocks.size()) return nullptr;
    Block& b = gBlocks[id - 1];
    return b.data ? &b : nullptr;
}

bool WithinLimit(size_t extra) { return gLimit == 0 || gBytesInUse + extra <= gLimit; }

// Zero-size blocks still get storage so that every live block has a
// distinct address.
unsigned char* Allocate(size_t bytes) { return static_cast<unsigned char*>(std::calloc(bytes ? bytes : 1, 1)); }

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, size_t bytes) {
    if (bytes > (size_t(1) << 31) || !WithinLimit(bytes)) return 0;
    unsigned char* data = Allocate(bytes);
    if (!data) return 0;
    HGLOBAL id;
    if (!gFreeIds.empty()) {
        id = gFreeIds.back();
        gFreeIds.pop_back();
    } else {
        if (gBlocks.size() >= 0xFFFFFFF0u) {
            std::free(data);
            return 0;
        }
        gBlocks.emplace_back();
        id = HGLOBAL(gBlocks.size());
    }
    Block& b = gBlocks[id - 1];
    b.data = data;
    b.size = bytes;
    b.lockCount = 0;
    b.flags = flags;
    gByData[data] = id;
    gBytesInUse += bytes;
    ++gBlocksInUse;
    return id;
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, size_t bytes, UINT flags) {
    Block* b = Find(mem);
    if (!b || bytes > (size_t(1) << 31)) return 0;
    if (bytes > b->size && !WithinLimit(bytes - b->size)) return 0;
    // Always move: callers must not keep pointers across a resize, and a
    // moving block makes any that do fail loudly under the sanitizers.
    unsigned char* data = Allocate(bytes);
    if (!data) return 0;
    std::memcpy(data, b->data, bytes < b->size ? bytes : b->size);
    (void)flags;  // the grown tail is always zero, which GMEM_ZEROINIT asks for
    gByData.erase(b->data);
    std::free(b->data);
    gBytesInUse = gBytesInUse - b->size + bytes;
    b->data = data;
    b->size = bytes;
    gByData[data] = mem;
    return mem;
}

void* GlobalLock(HGLOBAL mem) {
    Block* b = Find(mem);
    if (!b) return nullptr;
    if (b->lockCount < GMEM_LOCKCOUNT) ++b->lockCount;
    return b->data;
}

BOOL GlobalUnlock(HGLOBAL mem) {
    Block* b = Find(mem);
    if (!b || b->lockCount == 0) return FALSE;
    --b->lockCount;
    return b->lockCount != 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
    Block* b = Find(mem);
    if (!b) return mem;
    gByData.erase(b->data);
    std::free(b->data);
    gBytesInUse -= b->size;
    --gBlocksInUse;
    *b = Block{};
    gFreeIds.push_back(mem);
    return 0;
}

size_t GlobalSize(HGLOBAL mem) {
    Block* b = Find(mem);
    return b ? b->size : 0;
}

UINT GlobalFlags(HGLOBAL mem) {
    Block* b = Find(mem);
    if (!b) return GMEM_INVALID_HANDLE;
    return b->lockCount & GMEM_LOCKCOUNT;
}

size_t GlobalCompact(size_t) {
    if (gLimit == 0) return size_t(1) << 31;
    return gLimit > gBytesInUse ? gLimit - gBytesInUse : 0;
}

HGLOBAL GlobalHandle(const void* ptr) {
    auto it = gByData.find(ptr);
    return it == gByData.end() ? 0 : it->second;
}

namespace testing {
void SetGlobalMemoryLimit(size_t limit) { gLimit = limit; }
size_t GlobalBytesInUse() { return gBytesInUse; }
size_t GlobalBlocksInUse() { return gBlocksInUse; }
}  // namespace testing

}  // namespace win
