// The always-on check: it stays in the build the tests run (which defines
// NDEBUG, so assert is gone), reports through the assertion box, and ends
// the process when checks are fatal.
#include <gtest/gtest.h>

#include <string>

#include "platform/win/system/assert_box.h"
#include "platform/win/headless/headless.h"
#include "platform/win/controls/message_box.h"
#include "support/reset.h"

namespace {

namespace headless = win::headless;

class AssertBoxTest : public ::testing::Test {
protected:
    void SetUp() override { ResetPlayer(); }
    void TearDown() override { ResetPlayer(); }
};

TEST_F(AssertBoxTest, HoldingCheckAnswersTrueQuietly) {
    int evaluated = 0;
    EXPECT_TRUE(SW_CHECK(++evaluated == 1));
    EXPECT_EQ(evaluated, 1);
    EXPECT_TRUE(headless::MessageBoxLog().empty());
}

TEST_F(AssertBoxTest, FailedCheckShowsExpressionFileAndLine) {
    int evaluated = 0;
    const int line = __LINE__ + 1;
    const bool held = SW_CHECK(++evaluated == 2);
    EXPECT_FALSE(held);
    EXPECT_EQ(evaluated, 1);
    ASSERT_EQ(headless::MessageBoxLog().size(), 1u);
    const headless::MessageBoxRecord& box = headless::MessageBoxLog()[0];
    EXPECT_EQ(box.text, "Expression: ++evaluated == 2\nFile: assert_box_test.cpp\nLine: " + std::to_string(line));
    EXPECT_EQ(box.caption, "Assertion failed");
    EXPECT_EQ(box.type & win::MB_TYPEMASK, win::MB_OK);
    EXPECT_EQ(box.owner, 0u);
}

TEST_F(AssertBoxTest, FatalCheckEndsTheProcessWithTheReport) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    win::SetAssertionsFatal(true);
    EXPECT_TRUE(win::AssertionsFatal());
    EXPECT_DEATH(SW_CHECK(2 + 2 == 5), "Expression: 2 \\+ 2 == 5\nFile: assert_box_test.cpp");
}

}  // namespace
