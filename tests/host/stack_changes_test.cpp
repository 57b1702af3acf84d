/*
 * Checks how the change flags are linked: a card change marks the stack too, a background change
 * only the card, and clearing the card leaves the stack marked.
 */
#include <gtest/gtest.h>

#include "host/stack_changes.h"

namespace {

TEST(ChangeFlags, CardChangeMarksTheStack) {
    ClearStackChanged();
    ClearCardChanged();
    EXPECT_FALSE(IsStackChanged());
    SetBackgroundChanged();
    EXPECT_TRUE(IsCardChanged());
    EXPECT_FALSE(IsStackChanged());
    ClearCardChanged();
    SetCardChanged();
    EXPECT_TRUE(IsStackChanged());
    EXPECT_TRUE(IsCardChanged());
    ClearCardChanged();
    EXPECT_FALSE(IsCardChanged());
    EXPECT_TRUE(IsStackChanged());
}

}  // namespace
