/*
 * Checks that block moves survive overlap and that the byte swaps work in place.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "host/memory_helpers.h"

namespace {

TEST(BlockMove, OverlappingMovesMatchACopyThroughATemporary) {
    // Ten bytes moved up by three, down by three, and onto themselves.
    for (auto [from, to] : {std::pair{0, 3}, std::pair{3, 0}, std::pair{2, 2}}) {
        uint8_t buf[16], expect[16], tmp[10];
        for (int i = 0; i < 16; ++i) buf[i] = expect[i] = uint8_t(i + 1);
        std::memcpy(tmp, expect + from, 10);
        std::memcpy(expect + to, tmp, 10);
        BlockMove(buf + from, buf + to, 10);
        EXPECT_EQ(0, std::memcmp(buf, expect, 16)) << from << "->" << to;
    }
}

TEST(ByteOrder, Swaps) {
    uint8_t b[4] = {1, 2, 3, 4};
    SwapShort(b);
    EXPECT_EQ(b[0], 2);
    // The bytes are now 2 1 3 4; reversing all four gives 4 3 1 2.
    SwapLong(b);
    EXPECT_EQ(b[0], 4);
    EXPECT_EQ(b[3], 2);
}

}  // namespace
