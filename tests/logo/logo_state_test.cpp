#include "logo_fixture.h"
#include "platform/win/system/clock.h"

namespace logo_test {
namespace {

using LogoState = LogoTest;

// A fresh interpreter draws the same numbers however far the clock of the
// tests before it ran: the seed comes from a clock that starts again.
TEST_P(LogoState, AFreshInterpreterDrawsTheSameNumbers) {
    const std::string text = "SHOW RANDOM 30000\nSHOW RANDOM 30000\nSHOW RANDOM 30000\n";
    const std::string first = RunText(text);
    win::testing::AdvanceClock(12345);
    ResetLogo(GetParam());
    EXPECT_EQ(RunText(text), first);
}

INSTANTIATE_TEST_SUITE_P(Modes, LogoState, LOGO_MODES);

}  // namespace
}  // namespace logo_test
