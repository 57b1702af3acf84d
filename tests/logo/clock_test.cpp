// StackLogo on the platform's clock: WAIT lets the simulated clock run, so
// timers fire during it, and TIME and DATE read the platform's local time.
#include "logo/logo_control.h"
#include "logo_fixture.h"
#include "platform/win/system/clock.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"

namespace logo_test {
namespace {

std::vector<win::DWORD> gFired;
void NoteFiring(win::HWND, win::UINT, win::UINT_PTR, win::DWORD now) { gFired.push_back(now); }

// The host's answer to a waiting WAIT: run the messages that came.
void PumpMessages(int32_t) {
    win::MSG m;
    while (win::PeekMessage(&m, 0, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&m);
}

class LogoClock : public LogoTest {
protected:
    void SetUp() override {
        LogoTest::SetUp();
        gFired.clear();
    }
};

TEST_P(LogoClock, ATimerFiresDuringWait) {
    gLogoHostCallBack = PumpMessages;
    win::SetTimer(0, 0, 500, NoteFiring);
    // WAIT 100 is 100 sixtieths of a second: 1666 ms.
    EXPECT_EQ(RunText("WAIT 100 PR \"DONE"), "DONE\n");
    EXPECT_EQ(gFired, (std::vector<win::DWORD>{500, 1000, 1500}));
    EXPECT_GE(win::GetTickCount(), 1666u);
    EXPECT_LT(win::GetTickCount(), 1700u);
}

TEST_P(LogoClock, TimeAndDateReadThePlatformsLocalTime) {
    EXPECT_EQ(RunText("SHOW DATE SHOW TIME"), "[1 1 2000 Saturday, January 1, 2000]\n[0 0 0 12:00:00 AM]\n");
    // A day, an hour, a minute and a second later.
    win::testing::SetClock(90061000);
    EXPECT_EQ(RunText("SHOW DATE SHOW TIME"), "[1 2 2000 Sunday, January 2, 2000]\n[1 1 1 1:01:01 AM]\n");
    win::testing::SetClock(13 * 3600 * 1000);
    EXPECT_EQ(RunText("SHOW TIME"), "[13 0 0 1:00:00 PM]\n");
}

INSTANTIATE_TEST_SUITE_P(Modes, LogoClock, LOGO_MODES);

}  // namespace
}  // namespace logo_test
