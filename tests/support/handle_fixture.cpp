/*
 * Gives each test a reset player with a new handle table, and copies bytes into and out of handles
 * under a lock that ends with the helper.
 */
#include "support/handle_fixture.h"

#include <cstring>

#include "support/reset.h"

void HandleTest::SetUp() {
    ResetPlayer();
    ASSERT_EQ(InitHandles(), 1);
}

void HandleTest::TearDown() { ResetPlayer(); }

// Empty input gives a zero-length handle and copies nothing.
Handle HandleTest::Make(const std::vector<uint8_t>& bytes) {
    Handle h = NewHandle(uint32_t(bytes.size()));
    HandleLock l(h);
    if (!bytes.empty()) std::memcpy(l.get(), bytes.data(), bytes.size());
    return h;
}

std::vector<uint8_t> HandleBytes(Handle h) {
    HandleLock l(h);
    if (!l) return {};
    return std::vector<uint8_t>(l.get(), l.get() + GetHandlSize(h));
}
