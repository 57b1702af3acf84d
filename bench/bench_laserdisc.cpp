// One laserdisc command's round trip through the videodisc device (a status
// query: "?P" out, "P05" back) on the test player's pseudo-terminal, beside
// a bare write and read of the same bytes on the same line. Aim: the
// device's round trip within twice the bare one.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/mci/mci.h"
#include "support/videodisc_test_player.h"

namespace {

swtest::TestVideodiscPlayer& Player() {
    static swtest::TestVideodiscPlayer player;
    return player;
}

void BM_BareRoundTrip(benchmark::State& state) {
    int fd = open(Player().Port().c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    if (fd < 0 || tcgetattr(fd, &t) != 0) {
        state.SkipWithError("no line");
        return;
    }
    cfmakeraw(&t);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &t);
    for (auto _ : state) {
        if (write(fd, "?P\r", 3) != 3) break;
        char line[64];
        ssize_t n = 0;
        while ((n = read(fd, line, sizeof line)) > 0 && line[n - 1] != '\r') {}
    }
    close(fd);
    Player().Clear();
    state.SetItemsProcessed(state.iterations());
}

void BM_DeviceRoundTrip(benchmark::State& state) {
    setenv("SW_VIDEODISC_PORT", Player().Port().c_str(), 1);
    win::MCI_OPEN_PARMS open;
    open.lpstrDeviceType = "videodisc";
    if (win::mciSendCommand(0, win::MCI_OPEN, win::MCI_OPEN_TYPE | win::MCI_WAIT, win::DWORD_PTR(&open))) {
        state.SkipWithError("no player");
        return;
    }
    win::MCI_STATUS_PARMS status;
    status.dwItem = win::MCI_STATUS_MODE;
    for (auto _ : state) {
        win::MCIERROR e = win::mciSendCommand(open.wDeviceID, win::MCI_STATUS, win::MCI_STATUS_ITEM | win::MCI_WAIT,
                                              win::DWORD_PTR(&status));
        benchmark::DoNotOptimize(e);
    }
    win::mciSendCommand(open.wDeviceID, win::MCI_CLOSE, win::MCI_WAIT, 0);
    Player().Clear();
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_BareRoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeviceRoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
