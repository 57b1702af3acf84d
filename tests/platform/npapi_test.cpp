// Ids in the plug-in interface's pointer-sized fields.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/npapi/npapi.h"

namespace {

TEST(NPHandleIds, IdsRoundTripAndWiderValuesAreRefused) {
    for (uint32_t id : {0u, 1u, 0x12345678u, 0xFFFFFFFFu}) EXPECT_EQ(NPHandleId(NPHandleField(id)), id) << id;
    // Only where pointers are wider than 32 bits can the field hold more than an id; 0x100000007
    // must then give 0, not its low half 7.
    if constexpr (sizeof(uintptr_t) > 4) {
        for (uint64_t wide : {0x100000000ull, 0x100000007ull, 0x7FFF12345678ull, ~0ull})
            EXPECT_EQ(NPHandleId(reinterpret_cast<const void*>(uintptr_t(wide))), 0u) << std::hex << wide;
    }
}

}  // namespace
