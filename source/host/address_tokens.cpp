/*
 * Keeps a table from nonzero 32-bit numbers to memory ranges, each a fixed base and size or a
 * handle whose data is looked up at every use. Registering adds an entry, resolving checks
 * liveness, access and bounds before giving an address, and releasing drops the entry. Lent tokens
 * are also listed by depth, so that ending a depth releases them together.
 */
#include "host/address_tokens.h"

#include <unordered_map>
#include <vector>

namespace {

struct Registered {
    uint8_t* base;
    uint32_t size;
    uint32_t access;
    Handle handle;  // nonzero: the range is the handle's data
};

struct TokenGlobals {
    std::unordered_map<AddressToken, Registered> live;
    AddressToken last = 0;
    std::vector<std::vector<AddressToken>> lent;  // one list per lending depth
};

// Built on the first call, so other static initialisers may already register ranges.
TokenGlobals& T() {
    static TokenGlobals t;
    return t;
}

AddressToken Register(const Registered& r) {
    TokenGlobals& t = T();
    // Without this bound the search below would never end once all 0xFFFFFFFF nonzero numbers were
    // live.
    if (t.live.size() >= 0xFFFFFFFEu) return 0;
    // Numbers count up; after the wrap the live ones are stepped over.
    AddressToken token = t.last;
    do { token = token == 0xFFFFFFFFu ? 1 : token + 1; } while (t.live.count(token));
    t.live.emplace(token, r);
    t.last = token;
    return token;
}

}  // namespace

AddressToken RegisterAddress(void* base, uint32_t size) { return RegisterRange(base, size, kTokenReadWrite); }

AddressToken RegisterRange(void* base, uint32_t size, uint32_t access) {
    if (!base) return 0;
    return Register(Registered{static_cast<uint8_t*>(base), size, access & kTokenReadWrite, 0});
}

AddressToken RegisterHandleRange(Handle h, uint32_t access) {
    if (!IsHandleValid(h)) return 0;
    // Base and size stay empty here because ResolveRange takes both from the handle at each use.
    return Register(Registered{nullptr, 0, access & kTokenReadWrite, h});
}

void* ResolveAddress(AddressToken token, uint32_t offset, uint32_t length) {
    // Access 0 asks for no right, so a live range passes whatever it was registered with.
    return ResolveRange(token, offset, length, 0);
}

void* ResolveRange(AddressToken token, uint32_t offset, uint32_t length, uint32_t access) {
    if (token == 0) return nullptr;
    auto it = T().live.find(token);
    if (it == T().live.end()) return nullptr;
    const Registered& r = it->second;
    if ((r.access & access) != access) return nullptr;
    uint8_t* base = r.base;
    uint32_t size = r.size;
    if (r.handle) {
        base = HLock(r.handle);
        if (!base) return nullptr;
        // The block is unlocked again before the address is returned, so use the address before
        // anything can move or resize the block.
        HUnlock(r.handle);
        size = GetHandlSize(r.handle);
    }
    // Subtracting avoids the wrap of offset + length: with size 16 and offset 12, a length of 8
    // exceeds the 4 left and fails.
    if (offset > size || length > size - offset) return nullptr;
    return base + offset;
}

void* ResolveWholeRange(AddressToken token, uint32_t access, uint32_t* size) {
    *size = 0;
    auto it = token ? T().live.find(token) : T().live.end();
    if (it == T().live.end()) return nullptr;
    uint32_t n = it->second.handle ? GetHandlSize(it->second.handle) : it->second.size;
    void* p = ResolveRange(token, 0, n, access);
    if (p) *size = n;
    return p;
}

int ReleaseAddress(AddressToken token) { return token && T().live.erase(token) ? 0 : -1; }

int BeginLending() {
    T().lent.emplace_back();
    return int(T().lent.size());
}

AddressToken LendAddress(void* base, uint32_t size, uint32_t access) {
    TokenGlobals& t = T();
    if (t.lent.empty()) return 0;
    AddressToken token = RegisterRange(base, size, access);
    if (token) t.lent.back().push_back(token);
    return token;
}

void EndLending(int depth) {
    TokenGlobals& t = T();
    if (depth < 1) return;
    // Also ends deeper levels left open: ending depth 1 while depth 2 is open releases both lists.
    while (int(t.lent.size()) >= depth) {
        for (AddressToken token : t.lent.back()) t.live.erase(token);
        t.lent.pop_back();
    }
}

void ResetAddressTokens() {
    T().live.clear();
    T().lent.clear();
}

uint32_t LiveAddressTokens() { return uint32_t(T().live.size()); }

// After 0xFFFFFFFE the next token is 0xFFFFFFFF and the one after that 1, since 0 means none.
void SetLastAddressToken(AddressToken token) { T().last = token; }
