/*
 * Checks that TickCount is the clock's milliseconds divided by seventeen, rounded down: 16 gives
 * 0, 17 gives 1, 17016 gives 1000.
 */
#include <gtest/gtest.h>

#include "host/ticks.h"
#include "platform/win/system/clock.h"

namespace {

TEST(Clock, TickCountIsMillisecondsOverSeventeen) {
    win::testing::SetClock(0);
    uint32_t t0 = TickCount();
    win::testing::AdvanceClock(16);
    EXPECT_EQ(TickCount(), t0);
    win::testing::AdvanceClock(1);
    EXPECT_EQ(TickCount(), t0 + 1);
    win::testing::SetClock(17 * 1000 + 16);
    EXPECT_EQ(TickCount(), 1000u);
}

}  // namespace
