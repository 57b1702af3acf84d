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
        {0, 16, true},           {15, 1, true},           {16, 0, true},  {0, 0, true},
        {16, 1, false},          {0, 17, false},          {17, 0, false}, {8, 9, false},
        {0xFFFFFFFFu, 2, false}, {1, 0xFFFFFFFFu, false},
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

// A range resolves only for the access it was given.
TEST_F(AddressTokensTest, AccessIsCheckedOnEveryUse) {
    uint8_t table[8] = {};
    AddressToken ro = RegisterRange(table, 8, kTokenRead), rw = RegisterRange(table, 8, kTokenReadWrite),
                 wo = RegisterRange(table, 8, kTokenWrite);
    EXPECT_EQ(ResolveRange(ro, 0, 8, kTokenRead), table);
    EXPECT_EQ(ResolveRange(ro, 0, 8, kTokenWrite), nullptr);
    EXPECT_EQ(ResolveRange(ro, 0, 8, kTokenReadWrite), nullptr);
    EXPECT_EQ(ResolveRange(rw, 4, 4, kTokenReadWrite), table + 4);
    EXPECT_EQ(ResolveRange(wo, 0, 1, kTokenRead), nullptr);
    EXPECT_EQ(ResolveRange(wo, 0, 1, kTokenWrite), table);
    EXPECT_EQ(ResolveRange(rw, 4, 5, kTokenRead), nullptr);
}

// A handle's range follows the block when it grows and moves, and fails
// once the handle is gone.
TEST_F(AddressTokensTest, HandleRangesFollowTheirHandle) {
    ASSERT_EQ(InitHandles(), 1);
    Handle h = NewHandle(4);
    ASSERT_NE(h, 0u);
    AddressToken t = RegisterHandleRange(h, kTokenRead);
    EXPECT_EQ(ResolveRange(t, 0, 5, kTokenRead), nullptr);
    ASSERT_EQ(SetHandleSize(h, 4000), 0);
    uint8_t* p = HLock(h);
    HUnlock(h);
    EXPECT_EQ(ResolveRange(t, 3999, 1, kTokenRead), p + 3999);
    EXPECT_EQ(ResolveRange(t, 0, 1, kTokenWrite), nullptr);
    DisposeHandle(h);
    EXPECT_EQ(ResolveRange(t, 0, 1, kTokenRead), nullptr);
    EXPECT_EQ(RegisterHandleRange(0, kTokenRead), 0u);
}

// What a caller lends lives until its own call ends; an inner lender's end
// leaves the outer one's loans, and the outer end takes any the inner left.
TEST_F(AddressTokensTest, LoansEndWithTheirLender) {
    uint8_t a[4], b[4];
    EXPECT_EQ(LendAddress(a, 4, kTokenRead), 0u);  // nobody is lending
    int outer = BeginLending();
    AddressToken ta = LendAddress(a, 4, kTokenRead);
    int inner = BeginLending();
    AddressToken tb = LendAddress(b, 4, kTokenReadWrite);
    EXPECT_EQ(ResolveRange(tb, 0, 4, kTokenWrite), b);
    EndLending(inner);
    EXPECT_EQ(ResolveRange(tb, 0, 4, kTokenRead), nullptr);
    EXPECT_EQ(ResolveRange(ta, 0, 4, kTokenRead), a);
    BeginLending();
    AddressToken tc = LendAddress(b, 4, kTokenRead);
    EndLending(outer);
    EXPECT_EQ(ResolveRange(ta, 0, 4, kTokenRead), nullptr);
    EXPECT_EQ(ResolveRange(tc, 0, 4, kTokenRead), nullptr);
    EXPECT_EQ(LiveAddressTokens(), 0u);
}

}  // namespace
