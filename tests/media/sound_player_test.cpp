// The sound player heard through the kit's recorder on the simulated clock:
// rate classes and pitch, slots, tails, stops, the kit's life, failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/file_slots.h"
#include "host/main_handler.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "host/player_startup.h"
#include "media/sound_formats.h"
#include "media/sound_kit.h"
#include "media/sound_player.h"
#include "platform/byte_order.h"
#include "platform/soundkit/soundkit.h"
#include "platform/win/system/clock.h"
#include "platform/win/headless/headless.h"
#include "platform/win/headless/headless_files.h"
#include "platform/win/system/memory.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"
#include "support/document_fixture.h"
#include "support/handle_fixture.h"
#include "support/sound_builder.h"
#include "support/temp_folder.h"

namespace {

namespace sb = sound_builder;
namespace sk = soundkit;
using stack_builder::Bytes;

// Ids that RecordAlert has seen, in order. The vector outlives a test, so SetUp clears it, and
// tests that check several failures clear it again before each one.
std::vector<int> gAlerts;
// Stands in for the alert box through gSoundAlertHook, so a failure shows up as an id to compare
// and nothing waits for a user.
int RecordAlert(int id) {
    gAlerts.push_back(id);
    return 1;
}

win::LRESULT Plain(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) { return win::DefWindowProc(h, m, w, l); }

// Runs once per test, so the class name may be registered already; the result of RegisterClass is
// therefore not checked.
win::HWND NewWindow() {
    win::WNDCLASS wc{};
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = "SoundPlayerTest";
    win::RegisterClass(&wc);
    return win::CreateWindowEx(0, "SoundPlayerTest", "", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
}

// A 'Snd ' of 8-bit mono samples with the standard header.
Bytes Snd(uint32_t rate, const Bytes& samples) {
    sb::Snd s;
    s.rate = rate;
    s.samples = samples;
    return sb::BuildSnd(s);
}

Handle MakeHandle(const Bytes& bytes) {
    Handle h = NewHandle(uint32_t(bytes.size()));
    HandleLock l(h);
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (l && !bytes.empty()) std::memcpy(l.get(), bytes.data(), bytes.size());
    return h;
}

// Samples of one value, long enough that no second of silence is added.
Bytes Level(uint8_t value, size_t n = 30000) { return Bytes(n, value); }

// Gives each test an initialized kit, a player window for the end notices and recorded alerts.
// Nothing is played in SetUp, so the first sound of a test is the one that decides the kit's rate
// class.
class SoundPlayerTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        gPlayerWindow = NewWindow();
        gSoundAlertHook = RecordAlert;
        gAlerts.clear();
        ASSERT_EQ(InitSoundKit(), 1);
        // The detected rate, which differs from gSoundStartRate: that one follows the first sound.
        // StartSoundKitNow, which has no sound to go by, is expected to use 22050.
        EXPECT_EQ(gSoundKitRate, 22050u);
    }

    // Plays a 'Snd ' as a resource sound command would after its stop.
    Handle Start(const Bytes& snd, uint16_t flags = 0, int16_t volume = 127) {
        Handle h = MakeHandle(snd);
        Play(h, flags, volume);
        return h;
    }
    static void Play(Handle h, uint16_t flags = 0, int16_t volume = 127) {
        // With 0 only sounds without kSoundPlaysOn are stopped; StopSounds(1) stops flagged ones
        // too. Tests that need flagged sounds to pile up rely on this.
        StopSounds(0);
        // StartSound takes the volume before the flags, the reverse of Play and Start.
        StartSound(gPlayerWindow, nullptr, 1, h, volume, flags);
    }

    int SlotsInUse() {
        int n = 0;
        // A slot is free when its number is 0. A playing sound normally holds two, its own and its
        // silence tail's, so two sounds count as 4.
        for (const SoundSlot& s : gSoundSlots) n += s.number != 0;
        return n;
    }

    // Left samples of the recorder's frames [from, from + n).
    static std::vector<int> Left(size_t from, size_t n) {
        const std::vector<int16_t>& all = win::headless::RecordedAudio();
        std::vector<int> out;
        // The recording is interleaved stereo, so frame i has its left sample at 2 * i. A frame
        // past the end yields 99999, which no 16-bit sample can equal, so a short recording fails
        // the comparison without reading out of bounds.
        for (size_t i = from; i < from + n; ++i) out.push_back(2 * i < all.size() ? all[2 * i] : 99999);
        return out;
    }

    // The end notices the kit posted to the player window, handed on as the
    // main handler does.
    int DeliverNotices() {
        int n = 0;
        win::MSG m;
        // Only message 0x709 is taken from the queue. The slots are freed here and not by
        // SoundIdle alone, so loops that wait for the end of a sound must call both.
        while (win::PeekMessage(&m, gPlayerWindow, 0x709, 0x709, win::PM_REMOVE)) {
            if (m.lParam == 1) PurgeFinishedSounds(win::LOWORD(m.wParam));
            ++n;
        }
        return n;
    }
};

// The limits are 11025 * 1.1 = 12127.5 and 22050 * 1.1 = 24255, the latter still in the lower
// class. The factor is 1, 16 or 256 by class, times 4 for 16 bits and times 2 for stereo: 16-bit
// stereo at 44100 gives 256 * 4 * 2 = 2048.
TEST(SoundRates, ClassesEndAtOnePointOneTimesTheLowerClassAndTheSizeFactorFollows) {
    struct Case {
        uint32_t rate;
        uint16_t bits, channels;
        uint16_t rateClass, factor;
    } cases[] = {
        {8000, 8, 1, 11025, 1},    {12127, 8, 1, 11025, 1},     {12127, 16, 2, 11025, 8},
        {12128, 8, 1, 22050, 16},  {24255, 16, 1, 22050, 64},   {24255, 8, 2, 22050, 32},
        {24256, 8, 1, 44100, 256}, {44100, 16, 2, 44100, 2048}, {96000, 8, 2, 44100, 512},
    };
    for (const Case& c : cases) {
        SoundInfo info;
        info.rate = c.rate;
        info.bits = c.bits;
        info.channels = c.channels;
        uint16_t rate = 0;
        // The factor is the return value; the class comes back through the pointer.
        EXPECT_EQ(ChooseOutputRate(info, &rate), c.factor) << c.rate;
        EXPECT_EQ(rate, c.rateClass) << c.rate;
    }
}

TEST_F(SoundPlayerTest, TheFirstSoundStartsTheKitAtItsClassAndABelowClassRateIsPitched) {
    // Below its class a sound is pitched to the class: 256 times class / rate.
    struct Case {
        uint32_t rate;
        uint16_t rateClass;
        uint32_t factor;
        uint64_t pitch;  // 0: its own rate
    } cases[] = {{12127, 11025, 1, 0}, {12128, 22050, 16, 465}, {24255, 22050, 16, 0}, {24256, 44100, 256, 465}};
    for (const Case& c : cases) {
        // Each case expects its own start class and reads the recording from frame 0, so the kit
        // and the recorder have to begin anew.
        StopSounds(1);
        win::headless::ClearScript();
        sk::testing::ResetSoundKit();
        ASSERT_EQ(InitSoundKit(), 1);
        const Bytes ramp = sb::Ramp(30000, 0, 1);
        Start(Snd(c.rate, ramp));
        EXPECT_EQ(gSoundStartRate, c.rateClass);
        // The size factor is stored little-endian at byte 8 of the settings.
        EXPECT_EQ(GetLE32(gSoundKitSettings + 8), c.factor);
        win::testing::AdvanceClock(100);
        const std::vector<int> heard = Left(0, 4000);
        for (uint64_t k = 0; k < heard.size(); ++k) {
            // Maps an output frame at 44100 to the source sample heard there. Pitch is a whole
            // number: 256 * 22050 / 12128 = 465.4 becomes 465, which plays at about 12139 Hz. By
            // frame 3999 that is sample 1100, where the exact rate would give 1099, so the pitched
            // cases need their own formula.
            const uint64_t source = c.pitch ? k * c.rateClass * 256 / (c.pitch * 44100) : k * c.rate / 44100;
            // 8-bit samples are unsigned with silence at 128; the recorder's are signed 16-bit,
            // hence minus 128 and times 256.
            ASSERT_EQ(heard[k], (int(ramp[source]) - 128) * 256) << c.rate << " frame " << k;
        }
    }
    EXPECT_TRUE(gAlerts.empty());
}

TEST_F(SoundPlayerTest, AFlaggedSoundAndTheNextOnePlayTogetherOnFourSlots) {
    Start(Snd(22050, Level(138)), kSoundPlaysOn);
    win::testing::AdvanceClock(10);
    Start(Snd(22050, Level(148)));
    EXPECT_EQ(SlotsInUse(), 4);
    EXPECT_EQ(sk::testing::SoundsHeld(), 4);
    win::testing::AdvanceClock(10);
    // 10 ms are 441 frames, so frame 400 has the first sound alone, (138 - 128) * 256 = 2560, and
    // frame 500 adds the second, 20 * 256 = 5120, for 7680.
    EXPECT_EQ(Left(400, 2), (std::vector<int>{2560, 2560}));
    EXPECT_EQ(Left(500, 2), (std::vector<int>{7680, 7680}));
    // A sound without the flag is stopped by the next command.
    Start(Snd(22050, Level(168)));
    win::testing::AdvanceClock(10);
    EXPECT_EQ(SlotsInUse(), 4);
    // Frame 1000 lies after the third start at frame 882. The flagged 2560 is still there, the
    // second sound's 5120 is gone and the new one adds 40 * 256.
    EXPECT_EQ(Left(1000, 1), (std::vector<int>{2560 + 10240}));
}

TEST_F(SoundPlayerTest, ASlowerSoundWhileTheKitRunsFasterGetsPitch512AndPlaysEachSampleFourTimes) {
    Start(Snd(22050, Level(128)), kSoundPlaysOn);  // silent, starts the kit at 22050
    ASSERT_EQ(gSoundStartRate, 22050);
    win::testing::AdvanceClock(100);
    // The frame where the ramp starts: 100 ms at 44100. The sound before it is silent, so the ramp
    // is heard unmixed.
    const size_t at = 4410;
    const Bytes ramp = sb::Ramp(30000, 0, 3);
    Start(Snd(11025, ramp));
    win::testing::AdvanceClock(100);
    const std::vector<int> heard = Left(at, 4000);
    for (size_t k = 0; k < heard.size(); ++k) ASSERT_EQ(heard[k], (int(ramp[k / 4]) - 128) * 256) << k;
}

TEST_F(SoundPlayerTest, TheVolumeIsTwiceTheActionsUpTo254) {
    Start(Snd(22050, Level(228)), 0, 64);
    win::testing::AdvanceClock(10);
    // Volume 64 becomes 128 of 254, so the full level of 100 * 256 = 25600 drops to 12901.
    EXPECT_EQ(Left(100, 1)[0], 25600 * 128 / 254);
    Start(Snd(22050, Level(228)), 0, 300);
    win::testing::AdvanceClock(10);
    // 300 is limited to the full level. Frame 500 belongs to this second sound, which starts at
    // frame 441.
    EXPECT_EQ(Left(500, 1)[0], 25600);
}

TEST_F(SoundPlayerTest, TheSixthFlaggedSoundNeitherPlaysNorLeavesASlotOrMemory) {
    // Five sounds with a tail each fill all ten slots.
    for (int i = 0; i < 5; ++i) Start(Snd(22050, Level(128)), kSoundPlaysOn);
    ASSERT_EQ(SlotsInUse(), 10);
    Handle sixth = MakeHandle(Snd(22050, Level(200)));
    // Counted after the sixth handle is made, so the comparison covers only what Play itself
    // allocates and must give back.
    const size_t blocks = win::testing::GlobalBlocksInUse();
    const uint32_t handles = HandleCount();
    Play(sixth, kSoundPlaysOn);
    EXPECT_EQ(SlotsInUse(), 10);
    EXPECT_EQ(sk::testing::SoundsHeld(), 10);
    EXPECT_EQ(win::testing::GlobalBlocksInUse(), blocks);
    EXPECT_EQ(HandleCount(), handles);
    win::testing::AdvanceClock(10);
    EXPECT_EQ(Left(100, 1)[0], 0);
    EXPECT_TRUE(gAlerts.empty());
}

TEST_F(SoundPlayerTest, ATailWithoutASlotIsDiscardedAndFreed) {
    // Nine slots: five flagged sounds, the first of which has ended
    // before its tail.
    Start(Snd(22050, Level(128, 100)), kSoundPlaysOn);  // a second of silence follows it
    for (int i = 0; i < 4; ++i) Start(Snd(22050, Level(128)), kSoundPlaysOn);
    // 100 samples and the added second last about 1005 ms, so the first sound is over after 1100
    // ms while its tail plays on. The other four, 30000 samples or 1360 ms long, still hold their
    // slots: five tails and four sounds make nine.
    win::testing::AdvanceClock(1100);
    SoundIdle();
    DeliverNotices();
    ASSERT_EQ(SlotsInUse(), 9);
    Handle sixth = MakeHandle(Snd(22050, Level(200)));
    const size_t blocks = win::testing::GlobalBlocksInUse();
    Play(sixth, kSoundPlaysOn);
    EXPECT_EQ(SlotsInUse(), 10);
    EXPECT_EQ(sk::testing::SoundsHeld(), 10);
    EXPECT_EQ(win::testing::GlobalBlocksInUse(), blocks + 1);  // the sound's, not its tail's
    win::testing::AdvanceClock(10);
    // The sixth sound over the first one's tail (127, one below silence).
    EXPECT_EQ(Left(48510 + 100, 1)[0], 72 * 256 - 256);
}

TEST_F(SoundPlayerTest, TheKitClosesAtTheLastEndAndStartsAgainAtTheNextSoundsClass) {
    Start(Snd(11025, Level(200, 12000)));
    EXPECT_EQ(gSoundStartRate, 11025);
    EXPECT_EQ(sk::testing::LoadCount(), 1);
    EXPECT_TRUE(gSilenceTail);
    // The sound with its second of kit rate (two at 11025 Hz) and its tail
    // of two kit seconds: about 7.1 s.
    for (int i = 0; i < 30 && IsSoundPlaying(); ++i) {
        win::testing::AdvanceClock(275);
        SoundIdle();
        DeliverNotices();
    }
    EXPECT_FALSE(IsSoundPlaying());
    EXPECT_FALSE(gSoundKitStarted);
    EXPECT_FALSE(sk::testing::Loaded());
    EXPECT_FALSE(gSilenceTail);
    const size_t end = win::headless::RecordedAudio().size() / 2;
    EXPECT_EQ(Left(end - 1, 1)[0], 0);

    Start(Snd(44100, Level(200)));
    EXPECT_EQ(gSoundStartRate, 44100);
    EXPECT_EQ(GetLE32(gSoundKitSettings + 8), 256u);
    // The second load shows that the kit was really unloaded and not just left idle.
    EXPECT_EQ(sk::testing::LoadCount(), 2);
    EXPECT_TRUE(gSoundKitStarted);
}

TEST_F(SoundPlayerTest, DiscardingLeavesThePlayingFlagWhileFlaggedSoundsPlayOn) {
    Start(Snd(22050, Level(200, 2000)), kSoundPlaysOn);
    DiscardSounds(0);
    EXPECT_TRUE(IsSoundPlaying());
    EXPECT_EQ(SlotsInUse(), 2);
    // So the pump still runs and the slots go when the sounds end.
    for (int i = 0; i < 30 && IsSoundPlaying(); ++i) {
        win::testing::AdvanceClock(275);
        SoundIdle();
        DeliverNotices();
    }
    EXPECT_FALSE(IsSoundPlaying());
    EXPECT_EQ(SlotsInUse(), 0);
    EXPECT_FALSE(gSoundKitStarted);
    Start(Snd(22050, Level(200, 2000)), kSoundPlaysOn);
    // With 1 the flagged sounds go at once, without any pumping or notices.
    DiscardSounds(1);
    EXPECT_FALSE(IsSoundPlaying());
    EXPECT_EQ(sk::testing::SoundsHeld(), 0);
}

TEST_F(SoundPlayerTest, APlayingResourceIsTheSameSndAgainWhenStartSoundReturns) {
    sb::Snd extended;
    extended.extended = true;
    extended.channels = 2;
    extended.bits = 16;
    extended.samples = sb::Ramp(4000, 1, 5);
    sb::Snd twoFormats;
    twoFormats.dataFormats = 2;
    twoFormats.samples = sb::Ramp(3000);
    // Three layouts: 8-bit mono with the standard header, 16-bit stereo with the extended one, and
    // a header with two data formats. Whatever StartSound does to the handle's bytes must be
    // undone by its return, even while the sound plays.
    for (const Bytes& snd : {Snd(11025, sb::Ramp(3000)), sb::BuildSnd(extended), sb::BuildSnd(twoFormats)}) {
        Handle h = Start(snd);
        EXPECT_EQ(HandleBytes(h), snd);
        EXPECT_TRUE(IsSoundPlaying());
    }
}

TEST_F(SoundPlayerTest, KitFailuresShowTheirAlertsAndFreeTheirMemory) {
    struct Case {
        void (*set)(bool);
        int alert;
    } cases[] = {{sk::testing::SetInitFails, kStrSoundNoOutput}, {sk::testing::SetPlayRefused, kStrSoundPlayRefused}};
    for (const Case& c : cases) {
        gAlerts.clear();
        const Bytes snd = Snd(22050, sb::Ramp(3000));
        Handle h = MakeHandle(snd);
        const size_t blocks = win::testing::GlobalBlocksInUse();
        // The failure is switched on only around Play, so the cleanup and the next case meet a
        // working kit.
        c.set(true);
        Play(h);
        c.set(false);
        EXPECT_EQ(gAlerts, std::vector<int>{c.alert});
        EXPECT_EQ(win::testing::GlobalBlocksInUse(), blocks);
        EXPECT_EQ(HandleBytes(h), snd);
        EXPECT_EQ(SlotsInUse(), 0);
        DisposeHandle(h);
        StopSounds(1);
    }
    // And an empty sound is unreadable.
    gAlerts.clear();
    const uint32_t handles = HandleCount();
    Start(Snd(22050, {}));
    EXPECT_EQ(gAlerts, std::vector<int>{kStrSoundUnreadable});
    // The one extra handle is the resource that Start made; the failed sound leaves none of its
    // own.
    EXPECT_EQ(HandleCount(), handles + 1);
}

TEST_F(SoundPlayerTest, NoConvertedSoundWithoutMemoryShowsAlert2391) {
    const Bytes snd = Snd(22050, Level(200, 200000));
    Handle h = MakeHandle(snd);
    // Room for the silence tail, not for the sound in the kit's form.
    win::testing::SetGlobalMemoryLimit(win::testing::GlobalBytesInUse() + 150000);
    StartSound(gPlayerWindow, nullptr, 1, h, 127, 0);
    win::testing::SetGlobalMemoryLimit(0);
    EXPECT_EQ(gAlerts, std::vector<int>{kStrSoundNoMemory});
    EXPECT_EQ(SlotsInUse(), 0);
    EXPECT_EQ(HandleBytes(h), snd);
}

// A stack whose 'Snd ' resources carry the names; the stop-all command
// stops even a flagged sound and plays nothing.
TEST_F(SoundPlayerTest, OnlyAStartOfAStopAllNameOfEightCharactersOrMoreStopsEverySound) {
    // A name stops all sounds if it is a beginning of "Stop All Sounds" or "STOPSNDS.WAV" in any
    // case and has at least 8 characters. "STOP ALL" just qualifies, "Stop Al" has 7, and "Stop
    // All Sounds!" runs past the full name.
    struct Case {
        const char* name;
        bool stops;
    } cases[] = {
        {"Stop All Sounds", true},
        {"stop all sounds", true},
        {"STOP ALL", true},
        {"Stop All Sou", true},
        {"STOPSNDS.WAV", true},
        {"stopsnds", true},
        {"Stop Al", false},
        {"", false},
        {"S", false},
        {"STOP", false},
        {"Stop All Sounds!", false},
        {"Bell", false},
    };
    stack_builder::Stack s = stack_builder::SmallStack();
    s.resources.clear();
    uint16_t id = 300;
    for (const Case& c : cases) {
        stack_builder::Resource r;
        r.type = stack_builder::Type("Snd ");
        r.id = id++;
        r.name = c.name;
        r.data = Snd(22050, Level(200, 3000));
        s.resources.push_back(r);
    }
    ASSERT_EQ(Load(s), 0);
    id = 300;
    for (const Case& c : cases) {
        Start(Snd(22050, Level(128)), kSoundPlaysOn);
        ASSERT_TRUE(IsSoundPlaying());
        PlaySoundResource(id++, 0, 127);
        // A stop-all name leaves no slot in use. Any other name plays its resource beside the
        // flagged sound, two slots each.
        EXPECT_EQ(SlotsInUse(), c.stops ? 0 : 4) << '"' << c.name << '"';
        StopSounds(1);
    }
    EXPECT_TRUE(gAlerts.empty());
    // The stop-only flag plays nothing and keeps flagged sounds.
    Start(Snd(22050, Level(128)), kSoundPlaysOn);
    // 311 is "Bell", the last case, which without this flag would play and bring the count to 4.
    PlaySoundResource(311, kSoundOnlyStops, 127);
    EXPECT_EQ(SlotsInUse(), 2);
}

TEST_F(SoundPlayerTest, ASoundFileIsReadOnlyFromTheStacksFolders) {
    swtest::TempFolder stackFolder, elsewhere;
    const Bytes wav = sb::BuildWav(1, 1, 22050, 8, Level(200));
    const std::string inside = stackFolder.Write("bell.wav", std::string(wav.begin(), wav.end()));
    const std::string outside = elsewhere.Write("far.wav", std::string(wav.begin(), wav.end()));
    // The stack's own path in slot 1 determines which folder counts as the stack's; slot 2 gets
    // the sound file.
    SetSlotHostPath(1, stackFolder.Write("s.skx", "x"));
    for (const std::string& host : {outside, inside}) {
        StopSounds(1);
        SetSlotHostPath(2, host);
        PlaySoundFile(0, 127);
        // The far file is tried first and stays silent, so the playing state seen for the near one
        // is its own.
        EXPECT_EQ(IsSoundPlaying(), host == inside) << host;
    }
    EXPECT_EQ(win::headless::FileDialogLog().size(), 1u);  // asked once, for the far one
    EXPECT_TRUE(gAlerts.empty());
}

TEST_F(SoundPlayerTest, TheKitCanBeStartedAtOnceAtTheDetectedClass) {
    EXPECT_EQ(StartSoundKitNow(), 1);
    EXPECT_EQ(gSoundStartRate, 22050);
    EXPECT_TRUE(gSilenceTail);
    // The silence tail runs as soon as the kit starts, but it does not count as a playing sound.
    EXPECT_FALSE(IsSoundPlayingShort());
    CloseSoundKit();
    EXPECT_FALSE(sk::testing::Loaded());
    EXPECT_FALSE(gSilenceTail);
}

TEST_F(SoundPlayerTest, TheFilterNamesWavFiles) {
    const char* f = MakeSoundFilter();
    EXPECT_STREQ(f, "Sounds  (*.WAV)");
    EXPECT_STREQ(f + std::strlen(f) + 1, "*.wav");
    // The filter is a list of strings closed by an empty one. "*.wav" starts at length + 1 and its
    // own zero is at length + 6, so length + 7 holds the closing zero.
    EXPECT_EQ(f[std::strlen(f) + 7], 0);
    EXPECT_EQ(MaxSoundVolume(), 127);
}

TEST_F(SoundPlayerTest, SetSoundVolumeGivesEveryPlayingSoundTwiceTheVolume) {
    Start(Snd(22050, Level(228)));
    win::testing::AdvanceClock(10);
    SetSoundVolume(32);
    win::testing::AdvanceClock(10);
    EXPECT_EQ(Left(400, 1)[0], 25600);
    // The change applies from frame 441 on: volume 32 becomes 64 of 254, and 25600 drops to 6450.
    EXPECT_EQ(Left(800, 1)[0], 25600 * 64 / 254);
}

TEST_F(SoundPlayerTest, ThePlayerWindowFreesEndedSoundsAndACommandStopsThoseNotFlagged) {
    Start(Snd(22050, Level(200)), kSoundPlaysOn);
    StartSound(gPlayerWindow, nullptr, 1, MakeHandle(Snd(22050, Level(200))), 127, 0);
    ASSERT_EQ(SlotsInUse(), 4);
    // A command message stops the unflagged sound and its tail, so the flagged pair remains.
    HandlePlayerMessage(gPlayerWindow, win::WM_COMMAND, 0, 0);
    EXPECT_EQ(SlotsInUse(), 2);
    // The timer pump lets the kit post its notices; the window frees the
    // slots they name, and the kit closes after the last.
    for (int tick = 0; tick < 200 && IsSoundPlaying(); ++tick) {
        win::testing::AdvanceClock(55);
        HandlePlayerMessage(gPlayerWindow, win::WM_TIMER, 1, 0);
        win::MSG m;
        while (win::PeekMessage(&m, gPlayerWindow, 0x709, 0x709, win::PM_REMOVE))
            HandlePlayerMessage(m.hwnd, m.message, m.wParam, m.lParam);
    }
    EXPECT_FALSE(IsSoundPlaying());
    EXPECT_FALSE(gSoundKitStarted);
}

// Uses no fixture, because SoundPlayerTest's SetUp requires InitSoundKit to succeed.
TEST(SoundKitMissing, ThePlayerStartsWithAlert2396AndNoSoundEverPlays) {
    soundkit::testing::SetKitMissing(true);
    std::vector<std::string> texts;
    // Answers the alert dialog from inside: it keeps the text of control 51, then sends command 52
    // to close the box so that InitPlayer can go on.
    win::headless::PushDialogScript("DOGIEHELP", [&](win::HWND dlg) {
        char text[1000] = {};
        win::GetDlgItemText(dlg, 51, text, sizeof text);
        texts.push_back(text);
        win::SendMessage(dlg, win::WM_COMMAND, 52, 0);
    });
    win::HWND page = NewWindow();
    InitPlayer(gInstance, page, &gExtrasList);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].find("Sorry, Stackwright will not be able to play sounds, a required DLL is missing."), 0u);
    EXPECT_FALSE(gSoundHardware);
    gSoundAlertHook = RecordAlert;
    // From here alerts are recorded, so the empty list below shows that StartSound gives up
    // silently: the user hears of the missing kit at startup, not at each sound.
    gAlerts.clear();
    Handle h = MakeHandle(Snd(22050, Level(200)));
    StartSound(page, nullptr, 1, h, 127, 0);
    EXPECT_FALSE(IsSoundPlaying());
    EXPECT_TRUE(gAlerts.empty());
    win::DestroyWindow(page);
}

}  // namespace
