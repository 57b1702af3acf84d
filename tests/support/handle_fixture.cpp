#include "support/handle_fixture.h"

#include <cstring>

#include "platform/win/memory.h"

void HandleTest::SetUp() {
    DisposeAllHandles();
    ASSERT_EQ(InitHandles(), 1);
}

void HandleTest::TearDown() {
    win::testing::SetGlobalMemoryLimit(0);
    DisposeAllHandles();
}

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
