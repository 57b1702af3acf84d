// Sound on the desktop: SDL's disk audio driver writes what the device
// pulled from the kit, and it holds the frames the headless recorder holds.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/handles.h"
#include "host/player_globals.h"
#include "media/sound_formats.h"
#include "media/sound_kit.h"
#include "media/sound_player.h"
#include "platform/soundkit/soundkit.h"
#include "platform/win/backend.h"
#include "platform/win/system/clock.h"
#include "platform/win/headless/headless.h"
#include "platform/win/win_types.h"
#include "support/reset.h"
#include "support/sound_builder.h"
#include "support/temp_folder.h"

namespace {

namespace sb = sound_builder;

std::vector<int> gAlerts;
int RecordAlert(int id) {
    gAlerts.push_back(id);
    return 1;
}

// A quarter second of an 8-bit ramp at 11025 Hz, as a 'Snd '.
sb::Bytes Chirp() {
    sb::Snd s;
    s.rate = 11025;
    s.samples = sb::Ramp(2756, 20, 3);
    return sb::BuildSnd(s);
}

// Plays the chirp and answers the left samples from its first frame to
// the end of its tone (the frames are the same on both sides).
std::vector<int16_t> PlayChirp(const std::vector<int16_t>& heard, size_t* silentBefore) {
    size_t first = 0;
    while (2 * first < heard.size() && heard[2 * first] == 0) ++first;
    *silentBefore = first;
    std::vector<int16_t> tone;
    for (size_t k = first; k < first + 4 * 2756 && 2 * k + 1 < heard.size(); ++k) {
        EXPECT_EQ(heard[2 * k], heard[2 * k + 1]) << k;
        tone.push_back(heard[2 * k]);
    }
    return tone;
}

class SoundDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPlayer();
        ASSERT_EQ(InitHandles(), 1);
        gSoundAlertHook = RecordAlert;
        gAlerts.clear();
    }
    void TearDown() override {
        soundkit::testing::ResetSoundKit();
        win::backend::LeaveDesktop();
        ResetPlayer();
    }
    void Start() {
        Handle h = NewHandle(uint32_t(Chirp().size()));
        {
            HandleLock l(h);
            const sb::Bytes snd = Chirp();
            std::memcpy(l.get(), snd.data(), snd.size());
        }
        StartSound(gPlayerWindow, nullptr, 1, h, 127, 0);
    }
};

TEST_F(SoundDesktop, TheDiskDriverGetsTheFramesTheRecorderGets) {
    ASSERT_EQ(InitSoundKit(), 1);
    Start();
    win::testing::AdvanceClock(400);
    size_t before = 0;
    const std::vector<int16_t> headless = PlayChirp(win::headless::RecordedAudio(), &before);
    ASSERT_EQ(headless.size(), 4u * 2756);
    EXPECT_EQ(headless[0], (20 - 128) * 256);
    StopSounds(1);
    soundkit::testing::ResetSoundKit();
    ResetPlayer();
    ASSERT_EQ(InitHandles(), 1);

    swtest::TempFolder folder;
    const std::string raw = folder / "out.raw";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    ASSERT_TRUE(win::backend::UseDesktop()) << SDL_GetError();
    ASSERT_EQ(InitSoundKit(), 1);
    Start();
    EXPECT_TRUE(IsSoundPlaying());
    // The disk driver writes at about the pace of real time: wait for
    // well past the tone (a second), or five on a busy machine.
    std::error_code error;
    for (int i = 0; i < 500 && std::filesystem::file_size(raw, error) < 44100 * 4; ++i) {
        win::PlatformWait(win::WaitKind::Time, 10);
        SoundIdle();
    }
    StopSounds(1);  // the last sound gone, the kit closes the device
    EXPECT_FALSE(IsSoundPlaying());
    EXPECT_TRUE(gAlerts.empty());

    std::ifstream in(raw, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<int16_t> written(bytes.size() / 2);
    std::memcpy(written.data(), bytes.data(), written.size() * 2);
    const std::vector<int16_t> desktop = PlayChirp(written, &before);
    EXPECT_EQ(desktop, headless);
}

TEST_F(SoundDesktop, WithoutAnAudioDeviceDetectionAnswersNothing) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "nosuchdriver", 1);
    ASSERT_TRUE(win::backend::UseDesktop()) << SDL_GetError();
    EXPECT_EQ(InitSoundKit(), 0);
    EXPECT_EQ(soundkit::OpenStream(22050, 1), 0u);
    Start();
    EXPECT_FALSE(IsSoundPlaying());
    EXPECT_TRUE(gAlerts.empty());
}

}  // namespace
