// Address tokens: 32-bit names for live objects, bounds-checked on every use,
// never a live one twice, a released one unknown.
#include <gtest/gtest.h>

#include <cstdint>

#include "host/address_tokens.h"
#include "support/reset.h"

namespace {

class AddressTokensTest : public ::testing::Test {
protected:
    void SetUp() override { ResetPlayer(); }
    void TearDown() override { ResetPlayer(); }
};

TEST_F(AddressTokensTest, ResolvesOnlyInsideTheObject) {
    uint8_t object[16] = {};
    AddressToken t = RegisterAddress(object, sizeof object);
    ASSERT_NE(t, 0u);
    struct Case {
        uint32_t offset, length;
        bool inside;
    };
    const Case cases[] = {
        {0, 16, true},   {15, 1, true},  {16, 0, true},           {0, 0, true},
        {16, 1, false},  {0, 17, false}, {17, 0, false},          {8, 9, false},
        {0xFFFFFFFFu, 2, false},         {1, 0xFFFFFFFFu, false},
    };
    for (const Case& c : cases) {
        void* p = ResolveAddress(t, c.offset, c.length);
        EXPECT_EQ(p, c.inside ? object + c.offset : nullptr) << c.offset << "+" << c.length;
    }
    EXPECT_EQ(ResolveAddress(0, 0, 0), nullptr);
    EXPECT_EQ(ResolveAddress(t + 1, 0, 0), nullptr);
    uint8_t empty = 0;
    AddressToken none = RegisterAddress(&empty, 0);
    EXPECT_EQ(ResolveAddress(none, 0, 0), &empty);
    EXPECT_EQ(ResolveAddress(none, 0, 1), nullptr);
    EXPECT_EQ(RegisterAddress(nullptr, 4), 0u);
}

// On a 64-bit host the address does not fit the field; the token brings
// back all of it.
TEST_F(AddressTokensTest, FullAddressComesBackThroughTheToken) {
    uint64_t onTheStack = 0;
    auto* big = new uint8_t[64];
    AddressToken a = RegisterAddress(&onTheStack, sizeof onTheStack);
    AddressToken b = RegisterAddress(big, 64);
    EXPECT_NE(a, b);
    EXPECT_EQ(ResolveAddress(a, 0, 8), static_cast<void*>(&onTheStack));
    EXPECT_EQ(ResolveAddress(b, 63, 1), static_cast<void*>(big + 63));
    EXPECT_EQ(LiveAddressTokens(), 2u);
    delete[] big;
}

TEST_F(AddressTokensTest, ReleasedTokensFailAndAreNotHandedOutAgain) {
    uint8_t x[4], y[4];
    AddressToken t = RegisterAddress(x, 4);
    EXPECT_EQ(ReleaseAddress(t), 0);
    EXPECT_EQ(ReleaseAddress(t), -1);
    EXPECT_EQ(ReleaseAddress(0), -1);
    EXPECT_EQ(ResolveAddress(t, 0, 1), nullptr);
    AddressToken u = RegisterAddress(y, 4);
    EXPECT_NE(u, t);
    EXPECT_EQ(ResolveAddress(t, 0, 1), nullptr);
    // A reset forgets the live ones but goes on counting.
    ResetAddressTokens();
    EXPECT_EQ(ResolveAddress(u, 0, 1), nullptr);
    AddressToken v = RegisterAddress(x, 4);
    EXPECT_NE(v, t);
    EXPECT_NE(v, u);
    EXPECT_EQ(LiveAddressTokens(), 1u);
}

// After 0xFFFFFFFF the numbers start again at 1 (0 is none) and step over
// the tokens still live.
TEST_F(AddressTokensTest, WrapSkipsZeroAndLiveTokens) {
    uint8_t x[4];
    SetLastAddressToken(0);
    AddressToken one = RegisterAddress(x, 4), two = RegisterAddress(x, 4);
    ASSERT_EQ(one, 1u);
    ASSERT_EQ(two, 2u);
    ReleaseAddress(one);
    SetLastAddressToken(0xFFFFFFFEu);
    EXPECT_EQ(RegisterAddress(x, 4), 0xFFFFFFFFu);
    EXPECT_EQ(RegisterAddress(x, 4), 1u);
    EXPECT_EQ(RegisterAddress(x, 4), 3u);
    EXPECT_EQ(ResolveAddress(two, 0, 4), static_cast<void*>(x));
}

}  // namespace
