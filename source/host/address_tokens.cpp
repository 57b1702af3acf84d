#include "host/address_tokens.h"

#include <unordered_map>

namespace {

struct Registered {
    uint8_t* base;
    uint32_t size;
};

struct TokenGlobals {
    std::unordered_map<AddressToken, Registered> live;
    AddressToken last = 0;
};

TokenGlobals& T() {
    static auto* t = new TokenGlobals;
    return *t;
}

const Registered* Find(AddressToken token) {
    if (token == 0) return nullptr;
    auto it = T().live.find(token);
    return it == T().live.end() ? nullptr : &it->second;
}

}  // namespace

AddressToken RegisterAddress(void* base, uint32_t size) {
    TokenGlobals& t = T();
    if (!base || t.live.size() >= 0xFFFFFFFEu) return 0;
    // Numbers count up; after the wrap the live ones are stepped over.
    AddressToken token = t.last;
    do {
        token = token == 0xFFFFFFFFu ? 1 : token + 1;
    } while (t.live.count(token));
    t.live.emplace(token, Registered{static_cast<uint8_t*>(base), size});
    t.last = token;
    return token;
}

void* ResolveAddress(AddressToken token, uint32_t offset, uint32_t length) {
    const Registered* r = Find(token);
    if (!r || offset > r->size || length > r->size - offset) return nullptr;
    return r->base + offset;
}

int ReleaseAddress(AddressToken token) { return token && T().live.erase(token) ? 0 : -1; }

void ResetAddressTokens() { T().live.clear(); }

uint32_t LiveAddressTokens() { return uint32_t(T().live.size()); }

void SetLastAddressToken(AddressToken token) { T().last = token; }
