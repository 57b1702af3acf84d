// Runs any bytes as a laserdisc action played on the test player of a
// pseudo-terminal: the first two bytes give the action's length, the
// action follows, and every line after it (ended by a newline) is the
// player's answer to the next command; then it answers as a player would.
// The action's texts and the player's answers are both outside data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/handles.h"
#include "media/laser_player.h"
#include "platform/mci/mci.h"
#include "support/videodisc_test_player.h"
#include "alert_answers.h"

namespace {

swtest::TestVideodiscPlayer* gPlayer = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InitHandles();
    gPlayer = new swtest::TestVideodiscPlayer();
    setenv("SW_VIDEODISC_PORT", gPlayer->Port().c_str(), 1);
    setenv("SW_VIDEODISC_TIMEOUT", "1", 1);
    std::atexit([] {
        win::testing::CloseMciDevices();
        delete gPlayer;
        DisposeAllHandles();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 4096 || !gPlayer->Ok()) return 0;
    const size_t length = std::min<size_t>(size - 2, size_t(data[0]) | size_t(data[1]) << 8);
    // The action in a buffer of its own size, so that a read past it shows.
    std::vector<uint8_t> action(data + 2, data + 2 + length);
    gPlayer->Clear();
    std::string line;
    for (size_t i = 2 + length; i < size; ++i) {
        if (data[i] != '\n') {
            line.push_back(char(data[i]));
            continue;
        }
        gPlayer->AnswerNextWith(line);
        line.clear();
    }
    fuzz::AnswerAlerts(2);
    PlayLaserSequence(0, action.empty() ? nullptr : action.data(), uint32_t(length));
    StopLaserPlayer();
    CloseLaserPlayer();
    DisposeLaserPlayer();
    win::testing::CloseMciDevices();
    return 0;
}
