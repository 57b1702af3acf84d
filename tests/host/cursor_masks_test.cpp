/*
 * Checks the pair of one-bit masks made for a cursor: their size, which bit a coordinate sets, and
 * what happens when memory runs out. The headless platform supplies the cursor metrics, the memory
 * limit and the log of message boxes, and the fixture resets that state around each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/cursor_masks.h"
#include "platform/win/headless/headless.h"
#include "platform/win/system/memory.h"
#include "platform/win/windows/window.h"
#include "support/reset.h"

namespace {

class CursorMasks : public ::testing::Test {
protected:
    void SetUp() override { ResetPlayer(); }
    void TearDown() override { ResetPlayer(); }
};

TEST_F(CursorMasks, TwoBlocksOfTheCursorsSize) {
    win::HGLOBAL a = 0, x = 0;
    ASSERT_TRUE(CreateCursorBitmaps(&a, &x));
    EXPECT_EQ(win::GlobalSize(a), 32u / 8 * 32);
    EXPECT_EQ(win::GlobalSize(x), 32u / 8 * 32);
    auto* bits = static_cast<uint8_t*>(win::GlobalLock(a));
    SetCursorMaskBit(bits, 0, 0);
    SetCursorMaskBit(bits, 9, 0);
    SetCursorMaskBit(bits, 31, 31);
    SetCursorMaskBit(bits, 32, 0);  // outside: ignored
    SetCursorMaskBit(bits, -1, 3);
    SetCursorMaskBit(bits, 0, 32);
    SetCursorMaskBit(nullptr, 1, 1);
    EXPECT_EQ(bits[0], 0x80);
    // The leftmost pixel is the top bit of its byte, so x = 9 is byte 1, 0x80 >> 1 = 0x40. Rows
    // take 4 bytes, which puts (31, 31) in byte 31 * 4 + 3 = 127.
    EXPECT_EQ(bits[1], 0x40);
    EXPECT_EQ(bits[127], 0x01);
    for (int i = 2; i < 127; ++i) EXPECT_EQ(bits[i], 0) << i;
    win::GlobalUnlock(a);
    win::GlobalFree(a);
    win::GlobalFree(x);
}

TEST_F(CursorMasks, NoBitLandsOutsideTheBlockWhenTheCursorIsNotSquare) {
    // Rows are laid out by the cursor's height, the block by its width.
    win::testing::SetSystemMetric(win::SM_CXCURSOR, 16);
    win::testing::SetSystemMetric(win::SM_CYCURSOR, 32);
    win::HGLOBAL a = 0, x = 0;
    ASSERT_TRUE(CreateCursorBitmaps(&a, &x));
    ASSERT_EQ(win::GlobalSize(a), 64u);
    // The first 64 bytes stand for the block, 16 / 8 * 32, and the 16 after it must stay zero.
    std::vector<uint8_t> guarded(64 + 16, 0);
    for (int y = 0; y < 32; ++y)
        for (int xx = 0; xx < 32; ++xx) SetCursorMaskBit(guarded.data(), xx, y);
    for (size_t i = 64; i < guarded.size(); ++i) EXPECT_EQ(guarded[i], 0) << i;
    win::GlobalFree(a);
    win::GlobalFree(x);
}

TEST_F(CursorMasks, AMissingXorBlockIsReportedAndNothingIsKept) {
    const size_t inUse = win::testing::GlobalBytesInUse();
    win::testing::SetGlobalMemoryLimit(inUse + 128 + 64);  // room for the first only
    // The nonzero start values show that a failure clears both handles.
    win::HGLOBAL a = 7, x = 7;
    EXPECT_FALSE(CreateCursorBitmaps(&a, &x));
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(x, 0u);
    EXPECT_EQ(win::testing::GlobalBytesInUse(), inUse);
    const auto& log = win::headless::MessageBoxLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().text, "CreateCursorBitmaps: no XOR bitmap room");
    EXPECT_EQ(log.back().caption, "Stackwright Error");

    // Emptying the log first lets the next check expect exactly one message.
    win::headless::ClearScript();
    win::testing::SetGlobalMemoryLimit(inUse + 64);  // not even the first
    EXPECT_FALSE(CreateCursorBitmaps(&a, &x));
    ASSERT_EQ(win::headless::MessageBoxLog().size(), 1u);
    EXPECT_EQ(win::headless::MessageBoxLog()[0].text, "Stackwright has run out of RAM memory");
}

}  // namespace
