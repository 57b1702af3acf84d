/*
 * Checks the 86-byte big-endian image description that MakeJPEGImageDesc writes into a caller's
 * buffer, and the pointer to its name field that it returns.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/jpeg_image_desc.h"
#include "platform/byte_order.h"

namespace {

std::string S(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

TEST(JPEGImageDesc, SixteenBitsAreDescribedAsTwentyFour) {
    uint8_t d[kJPEGImageDescSize + 4];
    std::memset(d, 0xAA, sizeof d);
    uint8_t* name = MakeJPEGImageDesc(d, 640, 480, 16);
    EXPECT_EQ(name, d + 50);
    EXPECT_EQ(GetBE32(d), 86u);
    EXPECT_EQ(0, std::memcmp(d + 4, "jpeg", 4));
    EXPECT_EQ(GetBE32(d + 28), 512u);
    EXPECT_EQ(GetBE16(d + 32), 640);
    EXPECT_EQ(GetBE16(d + 34), 480);
    EXPECT_EQ(GetBE32(d + 36), 0x00480000u);
    // The data size follows the depth passed in, 640 * 480 * 2 bytes = 614400, although the depth
    // field at offset 82 says 24.
    EXPECT_EQ(GetBE32(d + 44), 614400u);
    EXPECT_EQ(S(d + 50), "Photo - JPEG");
    EXPECT_EQ(GetBE16(d + 82), 24);
    EXPECT_EQ(GetBE16s(d + 84), -1);
    EXPECT_EQ(d[86], 0xAA);          // nothing written past the description
    MakeJPEGImageDesc(d, 10, 3, 8);  // width rounds up to a 16-pixel group
    EXPECT_EQ(GetBE32(d + 44), 16u * 3);
    EXPECT_EQ(GetJPEGImageDescSize(), 86);
}

}  // namespace
