/*
 * Exercises a table of numbered, resizable memory blocks: how numbers are given out, how bytes are
 * inserted, cut and copied, and what happens on bad numbers, damaged blocks and lack of memory. A
 * handle is a number counted from 1, not a pointer, and its data sits in a global block between a
 * 4-byte size and a 4-byte trailer, EF BE CE FA. The tests expect exact numbers and a starting
 * capacity of 200, so they need an empty table when they begin. Refused calls show up as 0, null
 * or -1, with the old contents kept.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/handles.h"
#include "platform/byte_order.h"
#include "platform/win/headless/headless.h"
#include "platform/win/system/memory.h"
#include "support/handle_fixture.h"

namespace {

using HandlesTest = HandleTest;

TEST_F(HandlesTest, GrowthKeepsNumbersAndPassesSixteenBits) {
    std::vector<Handle> hs;
    // The table starts with 200 slots, so the 201st handle forces the first growth, to 400.
    // Callers keep the numbers, so growth must not renumber them.
    for (int i = 0; i < 201; ++i) hs.push_back(NewHandle(4));
    EXPECT_EQ(HandleCapacity(), 400u);
    for (int i = 0; i < 201; ++i) EXPECT_EQ(hs[i], Handle(i + 1));
    // Far past what a 16-bit capacity could count.
    for (int i = 201; i < 33000; ++i) ASSERT_NE(NewHandle(0), 0u);
    EXPECT_EQ(HandleCount(), 33000u);
    EXPECT_GE(HandleCapacity(), 33000u);
    EXPECT_EQ(GetHandlSize(hs[7]), 4u);
}

// The search for a free slot goes on from the last number given out. With 5 freed after ten
// handles, the next ones are 11, 12 and so on up to 200; then the search wraps and finds 5 instead
// of growing the table.
TEST_F(HandlesTest, FreedSlotIsReusedOnlyAfterWrap) {
    for (int i = 0; i < 10; ++i) NewHandle(1);
    DisposeHandle(5);
    EXPECT_EQ(NewHandle(1), 11u);
    for (int i = 12; i <= 200; ++i) ASSERT_EQ(NewHandle(1), Handle(i));
    EXPECT_EQ(NewHandle(1), 5u);
}

TEST_F(HandlesTest, BadNumbersAreRefusedWithoutChange) {
    Handle h = NewHandle(3);
    uint32_t count = HandleCount();
    // With handle 1 alone in use, 2 and 200 are empty slots inside the table, 201 is one past its
    // end, and 0 and 0xFFFFFFFF are the extremes of the number range.
    for (Handle bad : {Handle(0), Handle(2), Handle(200), Handle(201), Handle(0xFFFFFFFF)}) {
        EXPECT_EQ(HLock(bad), nullptr);
        EXPECT_EQ(IsHandleValid(bad), 0);
        EXPECT_EQ(SetHandleSize(bad, 10), -1);
        EXPECT_EQ(GetHandlSize(bad), 0u);
        EXPECT_EQ(InsertHandleBytes(bad, "ab", 0, 2), -1);
        EXPECT_EQ(CopyHandleRange(bad, 0, 0), 0u);
        DisposeHandle(bad);
    }
    DisposeHandle(h);
    // The second call meets an empty slot and does nothing, so the count falls by one, not two.
    DisposeHandle(h);
    EXPECT_EQ(HandleCount(), count - 1);
}

TEST_F(HandlesTest, ZeroSizeAndGrowthShowOldTrailer) {
    Handle z = NewHandle(0);
    EXPECT_TRUE(IsHandleValid(z));
    EXPECT_EQ(GetHandlSize(z), 0u);
    EXPECT_EQ(win::GlobalSize(GetHandleGlobal(z)), 8u);

    Handle h = NewHandle(4);
    ASSERT_EQ(SetHandleSize(h, 10), 0);
    EXPECT_EQ(GetHandlSize(h), 10u);
    // Growing does not clear the old trailer. It sat at offsets 4 to 7, which now count as data;
    // bytes 8 and 9 are new and read 0, and a fresh trailer follows at 10.
    EXPECT_EQ(HandleBytes(h), (std::vector<uint8_t>{0, 0, 0, 0, 0xEF, 0xBE, 0xCE, 0xFA, 0, 0}));
    EXPECT_TRUE(HandleTrailerIntact(h));
}

TEST_F(HandlesTest, TrailerDamageIsDetected) {
    Handle h = NewHandle(5);
    {
        HandleLock l(h);
        l.get()[5] = 0;  // one past the data: the first trailer byte
    }
    EXPECT_FALSE(HandleTrailerIntact(h));
}

// Modules get the raw block and may write its size prefix: a size past the
// block is reported and read as 0, so no copy or trailer test reaches
// outside the block.
TEST_F(HandlesTest, SizePastTheBlockIsReportedAndNotBelieved) {
    win::headless::ClearScript();
    Handle h = Make({1, 2, 3, 4});
    // The block has 12 bytes, 4 of them data. 9 + 8 = 17 is plainly too much, but 0xFFFFFFFC + 8
    // would wrap to 4 in 32-bit arithmetic and pass, so the sum needs a wider type.
    for (uint32_t claimed : {9u, 0xFFFFFFFCu}) {
        win::HGLOBAL raw = GetHandleGlobal(h);
        PutNative32(static_cast<uint8_t*>(win::GlobalLock(raw)), claimed);
        win::GlobalUnlock(raw);
        EXPECT_EQ(GetHandlSize(h), 0u) << claimed;
        EXPECT_EQ(HandleTrailerIntact(h), 0) << claimed;
        EXPECT_EQ(CopyHandleRange(h, 0, 9), 0u) << claimed;
    }
    const auto& boxes = win::headless::MessageBoxLog();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].text.rfind("Expression: size_t(n) + 8 <= room\nFile: handles.cpp\n", 0), 0u) << boxes[0].text;
    win::headless::ClearScript();
}

TEST_F(HandlesTest, InsertPadEvenTakesTrailerByte) {
    Handle dst = Make({1, 2});
    Handle odd = Make({7, 8, 9});
    // The last argument asks for an even length. Three bytes become four, and the extra one is
    // read from just behind the source's data, where the trailer starts with 0xEF.
    ASSERT_EQ(InsertHandle(dst, odd, 1, 1), 0);
    EXPECT_EQ(HandleBytes(dst), (std::vector<uint8_t>{1, 7, 8, 9, 0xEF, 2}));
    Handle even = Make({5, 6, 7, 8});
    Handle d2 = Make({});
    ASSERT_EQ(InsertHandle(d2, even, 0, 1), 0);
    EXPECT_EQ(GetHandlSize(d2), 4u);
}

TEST_F(HandlesTest, RangeOperations) {
    struct Case {
        std::vector<uint8_t> dst, src;
        uint32_t offset, length;
        std::vector<uint8_t> want;
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, {9, 9}, 1, 2, {1, 9, 9, 4}},
        {{1, 2, 3, 4}, {9, 9, 9}, 1, 1, {1, 9, 9, 9, 3, 4}},
        {{1, 2, 3, 4}, {9}, 0, 3, {9, 4}},
        {{1, 2, 3, 4}, {}, 2, 2, {1, 2}},
    };
    // Offset and length pick the destination bytes that give way to the whole source. In the
    // second case one byte at offset 1 makes room for three, so 4 bytes become 6; an empty source
    // just deletes the range.
    for (const Case& c : cases) {
        Handle d = Make(c.dst), s = Make(c.src);
        win::HGLOBAL before = GetHandleGlobal(d);
        ASSERT_EQ(ReplaceHandleRange(d, s, c.offset, c.length), 0);
        EXPECT_EQ(HandleBytes(d), c.want);
        // A replacement of equal length must stay in the same global block.
        if (c.src.size() == c.length) { EXPECT_EQ(GetHandleGlobal(d), before); }
    }
    Handle h = Make({1, 2, 3, 4, 5});
    Handle cut = CutHandleRange(h, 1, 3);
    EXPECT_EQ(HandleBytes(cut), (std::vector<uint8_t>{2, 3, 4}));
    EXPECT_EQ(HandleBytes(h), (std::vector<uint8_t>{1, 5}));
    EXPECT_EQ(CutHandleRange(h, 1, 5), 0u);  // past the end: refused
    EXPECT_EQ(DeleteHandleBytes(h, 3, 1), -1);
    EXPECT_EQ(HandleBytes(h), (std::vector<uint8_t>{1, 5}));
}

TEST_F(HandlesTest, CopiesAndComparisons) {
    Handle a = Make({1, 2, 3});
    Handle b = a;
    // HandToHand takes the address of b because it stores the copy's new number there.
    ASSERT_EQ(HandToHand(&b), 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(EqualHandles(a, b), 1);
    ASSERT_EQ(HandAndHand(a, b), 0);
    EXPECT_EQ(HandleBytes(b), (std::vector<uint8_t>{1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(EqualHandles(a, b), 0);
    win::HGLOBAL g = HandleToGlobal(a);
    ASSERT_NE(g, 0u);
    Handle back = GlobalToHandle(g);
    EXPECT_EQ(EqualHandles(a, back), 1);
    // g is still the caller's to free after GlobalToHandle, so back must not depend on it.
    win::GlobalFree(g);
}

TEST_F(HandlesTest, OutOfMemoryLeavesHandleUnchanged) {
    Handle h = Make({1, 2, 3});
    // Four spare bytes are too few for the requests below, so they must fail without touching h or
    // copy.
    win::testing::SetGlobalMemoryLimit(win::testing::GlobalBytesInUse() + 4);
    EXPECT_EQ(SetHandleSize(h, 1000), -1);
    EXPECT_EQ(InsertHandleBytes(h, "abcdefghijklmnopqrstuvwxyz", 0, 26), -1);
    Handle copy = h;
    EXPECT_EQ(HandToHand(&copy), -1);
    EXPECT_EQ(copy, h);
    EXPECT_EQ(HandleBytes(h), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(NewHandle(100), 0u);
}

TEST_F(HandlesTest, TableThatCannotGrowRegistersNothing) {
    for (int i = 0; i < 200; ++i) ASSERT_NE(NewHandle(0), 0u);
    // Counted with the table full, so a data block left behind by the failed NewHandle would show
    // up at the end.
    size_t blocks = win::testing::GlobalBlocksInUse();
    // Room for one more 8-byte block but not for the grown table.
    win::testing::SetGlobalMemoryLimit(win::testing::GlobalBytesInUse() + 8);
    EXPECT_EQ(NewHandle(0), 0u);
    EXPECT_EQ(HandleCapacity(), 200u);
    EXPECT_EQ(win::testing::GlobalBlocksInUse(), blocks);
}

}  // namespace
