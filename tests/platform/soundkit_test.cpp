// The sound kit headless: its sounds heard through the recorder on the
// simulated clock, its records, its end notices and its streamed sources.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/byte_order.h"
#include "platform/soundkit/soundkit.h"
#include "platform/win/system/clock.h"
#include "platform/win/headless/headless.h"
#include "platform/win/system/memory.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "support/sound_builder.h"

namespace {

namespace sk = soundkit;
namespace sb = sound_builder;

// The message the play records ask for at a sound's end; Notices filters the queue by it.
constexpr win::UINT kNotice = 0x709;

// The window needs no handling of its own, as notices are taken straight from the queue and not
// dispatched.
win::LRESULT Plain(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) { return win::DefWindowProc(h, m, w, l); }

// Gives each test a window for end notices and helpers that build play records, start sounds and
// read the recorder. Starting the kit is left to the tests, since several of them check calls made
// before dws_Init or after dws_Kill.
class SoundKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::WNDCLASS wc{};
        wc.lpfnWndProc = Plain;
        wc.lpszClassName = "SoundKitTest";
        win::RegisterClass(&wc);
        window_ = win::CreateWindowEx(0, "SoundKitTest", "", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
        ASSERT_TRUE(window_);
    }
    void TearDown() override {
        // The blocks stay allocated until the test is over, because the play records name them by
        // handle.
        for (win::HGLOBAL b : blocks_) win::GlobalFree(b);
    }

    // Detection and start at the class the size factor names.
    void Start(uint32_t sizeFactor = 128) {
        // Detection comes first because dws_Init takes the record it fills in.
        uint8_t detect[sk::kDetectSize] = {};
        ASSERT_TRUE(dws_DetectHardWare(detect));
        EXPECT_EQ(GetLE32(detect + 8), 22050u);
        uint8_t settings[sk::kSettingsSize] = {};
        PutLE32(settings + 8, sizeFactor);
        PutLE16(settings + 12, 10);
        ASSERT_TRUE(dws_Init(detect, settings));
    }

    // The WAV in the kit's form in a global block, and a play record for it.
    std::vector<uint8_t> Record(const sb::Bytes& wav, uint32_t extraFlags = 0) {
        // The size is both input and output: the WAV's length goes in and the converted size comes
        // out. A null output buffer asks for the size alone.
        uint32_t size = uint32_t(wav.size());
        EXPECT_TRUE(dws_WAV2DWD(wav.data(), &size, nullptr));
        win::HGLOBAL block = win::GlobalAlloc(win::GHND, size);
        blocks_.push_back(block);
        // A fresh length is needed here, because the first call replaced the WAV's length with the
        // converted size.
        uint32_t length = uint32_t(wav.size());
        EXPECT_TRUE(dws_WAV2DWD(wav.data(), &length, static_cast<uint8_t*>(win::GlobalLock(block))));
        win::GlobalUnlock(block);
        std::vector<uint8_t> play(sk::kPlaySize);
        // The flags tell the kit which fields of the record to use, so each optional field a test
        // fills in also needs its flag in extraFlags.
        PutLE32(play.data(), sk::kFlagSound | sk::kFlagCount | sk::kFlagNotify | extraFlags);
        PutLE32(play.data() + sk::kPlaySound, block);
        PutLE16(play.data() + sk::kPlayCount, 1);
        PutLE32(play.data() + sk::kPlayWindow, window_);
        PutLE32(play.data() + sk::kPlayMessage, kNotice);
        return play;
    }

    // The kit writes the number of the new sound into the record; later queries, discards and
    // followers refer to the sound by it.
    uint16_t Play(std::vector<uint8_t>& play) {
        EXPECT_TRUE(dws_DPlay(play.data()));
        return GetLE16(play.data() + sk::kPlayNumber);
    }

    // The recorder's frames [from, from + n) as left, right pairs.
    static std::vector<int16_t> Heard(size_t from, size_t n) {
        // Frames not yet recorded read as zero, just like silence. Each frame takes two entries,
        // so frame 4409 starts at entry 8818 of the recording.
        const std::vector<int16_t>& all = win::headless::RecordedAudio();
        std::vector<int16_t> out(2 * n, 0);
        for (size_t i = 0; i < 2 * n && 2 * from + i < all.size(); ++i) out[i] = all[2 * from + i];
        return out;
    }

    // Takes the waiting end notices out of the queue and returns their sound numbers in order of
    // arrival. A second call therefore reports only what came since the first.
    std::vector<uint16_t> Notices() {
        std::vector<uint16_t> numbers;
        win::MSG m;
        while (win::PeekMessage(&m, window_, kNotice, kNotice, win::PM_REMOVE)) {
            EXPECT_EQ(m.lParam, 1);
            numbers.push_back(uint16_t(m.wParam));
        }
        return numbers;
    }

    // Receives the end notices of the sounds made by Record.
    win::HWND window_ = 0;
    // The global blocks made by Record, owned by the fixture and freed in TearDown.
    std::vector<win::HGLOBAL> blocks_;
};

// Writes the low byte first, as WAV data requires: -2 becomes FE FF. The cast to uint16_t keeps
// the shift free of the sign.
sb::Bytes Le16Samples(const std::vector<int16_t>& v) {
    sb::Bytes b;
    for (int16_t s : v) {
        b.push_back(uint8_t(s));
        b.push_back(uint8_t(uint16_t(s) >> 8));
    }
    return b;
}

TEST_F(SoundKitTest, TheKitLoadsAtItsFirstCallAndAgainAfterKillUnlessItIsMissing) {
    EXPECT_FALSE(sk::testing::Loaded());
    EXPECT_EQ(dws_Update(), 1);
    EXPECT_TRUE(sk::testing::Loaded());
    EXPECT_EQ(dws_Kill(), 1);
    EXPECT_FALSE(sk::testing::Loaded());
    // Even asking for the last error loads the kit again, which brings the count to two.
    dws_ErrNo();
    EXPECT_EQ(sk::testing::LoadCount(), 2);

    // With the kit missing, each of these calls answers 0 and leaves the caller's records alone,
    // as the untouched rate in detect shows.
    sk::testing::SetKitMissing(true);
    uint8_t detect[sk::kDetectSize] = {}, settings[sk::kSettingsSize] = {};
    uint32_t length = 0;
    uint8_t play[sk::kPlaySize] = {};
    EXPECT_EQ(dws_DetectHardWare(detect), 0);
    EXPECT_EQ(dws_Init(detect, settings), 0);
    EXPECT_EQ(dws_WAV2DWD(nullptr, &length, nullptr), 0);
    EXPECT_EQ(dws_DPlay(play), 0);
    EXPECT_EQ(dws_DGetInfo(play, nullptr), 0);
    EXPECT_EQ(dws_DSetInfo(play, nullptr), 0);
    EXPECT_EQ(dws_DDiscard(1), 0);
    EXPECT_EQ(dws_Update(), 0);
    EXPECT_EQ(dws_ErrNo(), 0);
    EXPECT_EQ(dws_Kill(), 0);
    EXPECT_EQ(GetLE32(detect + 8), 0u);
    // The failed calls are not counted as loads.
    EXPECT_EQ(sk::testing::LoadCount(), 2);
}

TEST_F(SoundKitTest, InitTwiceIsErrorTwoAndTheKitStaysStarted) {
    Start();
    uint8_t detect[sk::kDetectSize] = {}, settings[sk::kSettingsSize] = {};
    EXPECT_EQ(dws_Init(detect, settings), 0);
    EXPECT_EQ(dws_ErrNo(), sk::kErrAlreadyStarted);
    auto play = Record(sb::BuildWav(1, 1, 22050, 8, sb::Bytes(100, 200)));
    // The refused second start must not have disturbed the first, so a sound is still accepted.
    EXPECT_NE(Play(play), 0);
}

TEST_F(SoundKitTest, Wav2DwdTakesEightAndSixteenBitMonoAndStereoPcmOnly) {
    struct Case {
        uint16_t tag, channels, bits;
        uint32_t rate;
        bool taken;
    } cases[] = {
        {1, 1, 8, 11025, true},   {1, 2, 8, 22050, true},  {1, 1, 16, 44100, true},
        {1, 2, 16, 8000, true},   {2, 1, 8, 11025, false}, {1, 3, 8, 11025, false},
        {1, 1, 12, 11025, false}, {1, 1, 8, 0, false},     {1, 0, 8, 11025, false},
    };
    // 24 bytes divide evenly into frames of 1, 2 and 4 bytes, the sizes of the accepted formats.
    const sb::Bytes samples = sb::Ramp(24);
    for (const Case& c : cases) {
        const sb::Bytes wav = sb::BuildWav(c.tag, c.channels, c.rate, c.bits, samples);
        // Set again for each case, because the call overwrites it with the converted size.
        uint32_t size = uint32_t(wav.size());
        ASSERT_EQ(dws_WAV2DWD(wav.data(), &size, nullptr) != 0, c.taken) << c.tag << " " << c.channels << " " << c.bits;
        if (!c.taken) {
            EXPECT_EQ(dws_ErrNo(), sk::kErrBadWave);
            continue;
        }
        // For 16-bit stereo a frame is 2 x 16 / 8 = 4 bytes, so the 24 bytes make 6 frames.
        const uint32_t frames = uint32_t(24 / (c.channels * c.bits / 8));
        ASSERT_EQ(size, sk::kDwdHeaderSize + frames * c.channels * c.bits / 8);
        // The filler makes any byte the conversion fails to write stand out in the comparisons
        // below.
        std::vector<uint8_t> out(size, 0xEE);
        uint32_t length = uint32_t(wav.size());
        ASSERT_TRUE(dws_WAV2DWD(wav.data(), &length, out.data()));
        EXPECT_EQ(GetLE32(out.data()), c.rate);
        EXPECT_EQ(GetLE16(out.data() + 4), c.channels);
        EXPECT_EQ(GetLE16(out.data() + 6), c.bits);
        EXPECT_EQ(GetLE32(out.data() + 8), frames);
        // The samples follow the header unchanged; conversion does not alter their format.
        EXPECT_TRUE(std::equal(out.begin() + sk::kDwdHeaderSize, out.end(), samples.begin()));
    }
}

TEST_F(SoundKitTest, Wav2DwdWalksTheChunksWithinTheGivenLength) {
    const sb::Bytes samples = sb::Ramp(10);
    // An odd chunk before the data is padded.
    sb::Bytes wav = sb::BuildWav(1, 1, 11025, 8, samples, {{"LIST", sb::Bytes(3, 'x')}});
    // The LIST chunk has 3 bytes of content and one of padding. Without skipping the padding, the
    // walk would look for the data chunk one byte too early.
    uint32_t size = uint32_t(wav.size());
    ASSERT_TRUE(dws_WAV2DWD(wav.data(), &size, nullptr));
    EXPECT_EQ(size, sk::kDwdHeaderSize + 10);
    // The length given cuts the data short: the frames it holds remain.
    size = uint32_t(wav.size() - 4);
    ASSERT_TRUE(dws_WAV2DWD(wav.data(), &size, nullptr));
    // Four bytes less leave 6 of the 10 samples, which at 8-bit mono are 6 frames.
    EXPECT_EQ(size, sk::kDwdHeaderSize + 6);
    // Cut inside the fmt chunk, or with no data chunk: refused.
    size = 30;
    // The RIFF header takes 12 bytes and the fmt chunk 8 + 16, so the format ends at byte 36 and a
    // length of 30 cuts it.
    EXPECT_FALSE(dws_WAV2DWD(wav.data(), &size, nullptr));
    sb::Bytes noData(wav.begin(), wav.begin() + 36);
    // The RIFF size is made to match the shortened file, 36 - 8 = 28, so the absent data chunk is
    // the only thing wrong with it.
    PutLE32(noData.data() + 4, 28);
    size = uint32_t(noData.size());
    EXPECT_FALSE(dws_WAV2DWD(noData.data(), &size, nullptr));
    // A chunk size that runs past the end stops the walk.
    sb::Bytes huge = wav;
    // This overwrites the size of the LIST chunk at offset 36. Its content starts at 44, and 44 +
    // 0xFFFFFFF0 wraps to 28 in 32 bits, so a careless sum would send the walk backwards.
    PutLE32(huge.data() + 36 + 4, 0xFFFFFFF0u);
    size = uint32_t(huge.size());
    EXPECT_FALSE(dws_WAV2DWD(huge.data(), &size, nullptr));
}

TEST_F(SoundKitTest, SamplesAreScaledByTheirVolumesAndTheSumIsClamped) {
    Start(256);  // 44100: every sample plays once
    // 8-bit: (u - 128) * 256, mono on both sides.
    auto a = Record(sb::BuildWav(1, 1, 44100, 8, {0, 128, 255, 64}), sk::kFlagVolumes);
    // 254 is full volume and 127 is half, so the right side should be half the left.
    PutLE16(a.data() + sk::kPlayLeft, 254);
    PutLE16(a.data() + sk::kPlayRight, 127);
    Play(a);
    win::testing::AdvanceClock(1);
    // The bytes 0, 128, 255 and 64 become -32768, 0, 32512 and -16384 on the left, with half of
    // each on the right.
    EXPECT_EQ(Heard(0, 4), (std::vector<int16_t>{-32768, -16384, 0, 0, 32512, 16256, -16384, -8192}));
    // 16-bit stereo; no volume flag is full volume, and above 254 is too.
    const size_t at = size_t(win::GetTickCount()) * 441 / 10;
    auto b = Record(sb::BuildWav(1, 2, 44100, 16, Le16Samples({30000, -30000, 1000, 3})));
    auto c = Record(sb::BuildWav(1, 2, 44100, 16, Le16Samples({30000, -30000, -1000, -3})), sk::kFlagVolumes);
    PutLE16(c.data() + sk::kPlayLeft, 1000);
    PutLE16(c.data() + sk::kPlayRight, 1000);
    Play(b);
    Play(c);
    win::testing::AdvanceClock(1);
    // The sums 60000 and -60000 are clamped to the 16-bit limits instead of wrapping. In the
    // second frame 1000 - 1000 and 3 - 3 give exact silence, which shows that a volume of 1000
    // amplifies nothing.
    EXPECT_EQ(Heard(at, 2), (std::vector<int16_t>{32767, -32768, 0, 0}));
    // The volumes of a playing sound change.
    const size_t later = size_t(win::GetTickCount()) * 441 / 10;
    auto d = Record(sb::BuildWav(1, 1, 44100, 16, Le16Samples(std::vector<int16_t>(441, 2540))));
    const uint16_t n = Play(d);
    uint8_t set[sk::kPlaySize] = {};
    // One flag says which sound is meant and the other that the volumes are to be changed; the
    // remaining fields of the record are ignored.
    PutLE32(set, sk::kFlagNumber | sk::kFlagVolumes);
    PutLE16(set + sk::kPlayNumber, n);
    PutLE16(set + sk::kPlayLeft, 127);
    PutLE16(set + sk::kPlayRight, 0);
    win::testing::AdvanceClock(5);  // 220 frames at full volume
    ASSERT_TRUE(dws_DSetInfo(set, nullptr));
    win::testing::AdvanceClock(5);
    // Frame 219 is the last one at full volume. Frame 220 has 2540 x 127 / 254 = 1270 on the left
    // and nothing on the right.
    EXPECT_EQ(Heard(later + 219, 2), (std::vector<int16_t>{2540, 2540, 1270, 0}));
}

TEST_F(SoundKitTest, ASoundPlaysAtItsOwnRateOrAtThePitchTheKitsRateGives) {
    struct Case {
        uint32_t sizeFactor, rate;
        bool pitched;
        uint16_t pitch;
        int repeats;  // output frames per source frame
    } cases[] = {
        {1, 11025, false, 256, 4},                                 // its own rate, whatever the kit's
        {256, 22050, false, 256, 2}, {16, 11025, true, 512, 4},    // R 22050: half a source frame a frame
        {16, 22050, true, 256, 2},   {256, 44100, true, 1024, 4},  // R 44100, a quarter
        {1, 11025, true, 128, 2},                                  // R 11025, two source frames a frame at R
    };
    for (const Case& c : cases) {
        // Each case reads the recording from frame 0 and starts the kit anew, so the state of the
        // previous case must go first; a second start of a running kit is refused.
        sk::testing::ResetSoundKit();
        win::headless::ClearScript();
        Start(c.sizeFactor);
        const sb::Bytes ramp = sb::Ramp(8, 10, 20);
        auto play = Record(sb::BuildWav(1, 1, c.rate, 8, ramp), c.pitched ? sk::kFlagPitch : 0);
        // With the pitch flag a sound advances 256 / pitch source frames for each frame at the
        // kit's rate R, and its own rate plays no part. R 22050 with pitch 512 gives 11025 source
        // frames a second, so each is heard 4 times at 44100. Without the flag this field is
        // ignored.
        PutLE16(play.data() + sk::kPlayPitch, c.pitch);
        Play(play);
        win::testing::AdvanceClock(10);
        // One frame more than the sound lasts, so that the silence after it can be checked too.
        const std::vector<int16_t> heard = Heard(0, 8 * size_t(c.repeats) + 1);
        for (size_t i = 0; i < 8 * size_t(c.repeats); ++i)
            ASSERT_EQ(heard[2 * i], (ramp[i / size_t(c.repeats)] - 128) * 256)
                << c.sizeFactor << " " << c.rate << " " << i;
        EXPECT_EQ(heard[16 * size_t(c.repeats)], 0);
    }
}

TEST_F(SoundKitTest, APitchOfZeroIsRefused) {
    Start();
    // Record sets the pitch flag here but leaves the pitch field at zero, and 256 / 0 gives no
    // step to play at.
    auto play = Record(sb::BuildWav(1, 1, 11025, 8, sb::Bytes(10, 1)), sk::kFlagPitch);
    EXPECT_EQ(dws_DPlay(play.data()), 0);
    EXPECT_EQ(dws_ErrNo(), sk::kErrBadSound);
}

TEST_F(SoundKitTest, SoundsStartAtTheirPlayAndAFollowerRightAfterItsPredecessor) {
    Start(1);
    win::testing::AdvanceClock(100);  // frame 4410
    // 441 frames at 44100 last exactly 10 ms, so the sound covers frames 4410 to 4850.
    auto first = Record(sb::BuildWav(1, 1, 44100, 8, sb::Bytes(441, 255)));
    const uint16_t n = Play(first);
    auto tail = Record(sb::BuildWav(1, 1, 44100, 8, sb::Bytes(10, 0)), sk::kFlagAfter);
    // The follower has no start time of its own; it names the number of the sound it waits for.
    PutLE16(tail.data() + sk::kPlayAfter, n);
    const uint16_t t = Play(tail);
    EXPECT_NE(t, n);
    win::testing::AdvanceClock(9);
    EXPECT_TRUE(Notices().empty());
    // The first sound's last frame (4850) is due at 10 ms: the next call
    // posts its notice, and a query says it has ended.
    win::testing::AdvanceClock(1);
    // Passing time alone posts nothing. The kit notices ended sounds only when one of its
    // functions is called.
    EXPECT_TRUE(Notices().empty());
    dws_Update();
    EXPECT_EQ(Notices(), std::vector<uint16_t>{n});
    uint8_t query[sk::kPlaySize] = {};
    PutLE32(query, sk::kFlagNumber);
    PutLE16(query + sk::kPlayNumber, n);
    dws_DGetInfo(query, nullptr);
    // For a sound that has ended, the query sets the number in the record to 0; for one still
    // held, it stays as it was.
    EXPECT_EQ(GetLE16(query + sk::kPlayNumber), 0);
    PutLE16(query + sk::kPlayNumber, t);
    dws_DGetInfo(query, nullptr);
    EXPECT_EQ(GetLE16(query + sk::kPlayNumber), t);
    // The follower's 10 frames take less than a quarter of a millisecond, so one more is enough to
    // end it.
    win::testing::AdvanceClock(1);
    dws_Update();
    EXPECT_EQ(Notices(), std::vector<uint16_t>{t});

    // Starts one frame early to catch the silence before the sound. Frame k of this window is at
    // heard[2 * k]: the first sound fills 1 to 441, the follower 442 to 451, and 452 is silent
    // again.
    const std::vector<int16_t> heard = Heard(4409, 453);
    EXPECT_EQ(heard[0], 0);
    EXPECT_EQ(heard[2], 32512);
    EXPECT_EQ(heard[2 * 441], 32512);
    EXPECT_EQ(heard[2 * 442], -32768);  // the follower
    EXPECT_EQ(heard[2 * 451], -32768);
    EXPECT_EQ(heard[2 * 452], 0);
    // Once their ends have been noticed, the kit holds on to neither sound.
    EXPECT_EQ(sk::testing::SoundsHeld(), 0);
}

TEST_F(SoundKitTest, ADiscardedSoundStopsNowWithoutANoticeAndItsFollowerStartsThen) {
    Start(1);
    auto first = Record(sb::BuildWav(1, 1, 44100, 8, sb::Bytes(4410, 255)));
    const uint16_t n = Play(first);
    auto tail = Record(sb::BuildWav(1, 1, 44100, 8, sb::Bytes(441, 0)), sk::kFlagAfter);
    PutLE16(tail.data() + sk::kPlayAfter, n);
    Play(tail);
    win::testing::AdvanceClock(20);  // 882 frames
    // The first sound still has 4410 - 882 = 3528 frames to play when it is discarded.
    ASSERT_TRUE(dws_DDiscard(n));
    // The number is no longer known after the first discard, so a second one fails.
    EXPECT_FALSE(dws_DDiscard(n));
    EXPECT_EQ(dws_ErrNo(), sk::kErrNoSuchSound);
    win::testing::AdvanceClock(20);
    dws_Update();
    // Frame 881 is the last of the discarded sound. The follower takes the 441 frames from 882 on
    // with no gap, and silence comes after it.
    const std::vector<int16_t> heard = Heard(881, 443);
    EXPECT_EQ(heard[0], 32512);
    EXPECT_EQ(heard[2], -32768);
    EXPECT_EQ(heard[2 * 441], -32768);
    EXPECT_EQ(heard[2 * 442], 0);
    EXPECT_EQ(Notices().size(), 1u);  // the follower's only
}

TEST_F(SoundKitTest, KillForgetsEverySoundWithoutNotices) {
    Start();
    // One second of sound, of which only 10 ms have played when the kit is killed.
    auto a = Record(sb::BuildWav(1, 1, 22050, 8, sb::Bytes(22050, 255)));
    Play(a);
    win::testing::AdvanceClock(10);
    ASSERT_TRUE(dws_Kill());
    EXPECT_EQ(sk::testing::SoundsHeld(), 0);
    // Goes well past the point where the sound would have ended, so a notice that was merely late
    // would be seen.
    win::testing::AdvanceClock(2000);
    dws_Update();
    EXPECT_TRUE(Notices().empty());
    // Frame 441 is the first after the 10 ms that were heard.
    EXPECT_EQ(Heard(441, 1)[0], 0);
    // Not started again: sounds are refused.
    EXPECT_FALSE(dws_DPlay(a.data()));
    // The calls since dws_Kill load the kit again but do not start it, hence this error and not
    // the plain 0 of a missing kit.
    EXPECT_EQ(dws_ErrNo(), sk::kErrNotStarted);
}

TEST_F(SoundKitTest, ASoundWhoseMemoryDoesNotHoldItsFramesIsRefused) {
    Start();
    // 400 bytes of 16-bit stereo are 100 frames of 4 bytes.
    auto play = Record(sb::BuildWav(1, 2, 22050, 16, sb::Bytes(400, 1)));
    const win::HGLOBAL block = GetLE32(play.data() + sk::kPlaySound);
    auto* p = static_cast<uint8_t*>(win::GlobalLock(block));
    // Changes the frame count in the converted sound's header inside the block, so that it no
    // longer agrees with the memory behind it.
    PutLE32(p + 8, 101);  // one frame more than is there
    win::GlobalUnlock(block);
    EXPECT_FALSE(dws_DPlay(play.data()));
    // A value that is not the handle of any block made here is refused in the same way.
    PutLE32(play.data() + sk::kPlaySound, 0xDEAD);
    EXPECT_FALSE(dws_DPlay(play.data()));
    EXPECT_EQ(dws_ErrNo(), sk::kErrBadSound);
}

TEST_F(SoundKitTest, TheRecorderHoldsTheTimeSinceDetectionUpToNow) {
    win::testing::AdvanceClock(500);
    Start();
    // The 500 ms that passed before detection are not part of the recording.
    EXPECT_TRUE(win::headless::RecordedAudio().empty());
    win::testing::AdvanceClock(1000);
    // One second is 44100 frames of two samples each, whatever rate the kit was started at.
    EXPECT_EQ(win::headless::RecordedAudio().size(), 2u * 44100);
    // The clock set back passes no time; from the next call on it counts.
    win::testing::SetClock(0);
    // This call makes the kit take the set-back clock as its new starting point; the 10 ms that
    // follow then add 441 frames.
    dws_Update();
    win::testing::AdvanceClock(10);
    EXPECT_EQ(win::headless::RecordedAudio().size(), 2u * (44100 + 441));
}

TEST_F(SoundKitTest, StreamedSourcesPlayWhatIsPushedAsItComesWhateverKillDoes) {
    // Streams need neither detection nor dws_Init, as none has been called here.
    const uint32_t mono = sk::OpenStream(22050, 1);
    const uint32_t stereo = sk::OpenStream(44100, 2);
    ASSERT_NE(mono, 0u);
    ASSERT_NE(stereo, 0u);
    // Zero is the answer for a failed opening, here for a rate of 0 and for three channels.
    EXPECT_EQ(sk::OpenStream(0, 1), 0u);
    EXPECT_EQ(sk::OpenStream(22050, 3), 0u);
    const int16_t m[] = {100, 200, 300};
    const int16_t s[] = {1, -1, 2, -2};
    ASSERT_TRUE(sk::PushStream(mono, m, 3));
    ASSERT_TRUE(sk::PushStream(stereo, s, 2));
    EXPECT_FALSE(sk::PushStream(9999, m, 1));
    // The count is in source frames, so the three pushed at 22050 count as 3 although they fill 6
    // frames of output.
    EXPECT_EQ(sk::QueuedStreamFrames(mono), 3u);
    dws_Kill();
    win::testing::AdvanceClock(1);
    // Each mono frame is heard twice on both sides, while the stereo source adds to the first two
    // frames only: 100 + 1 and 100 - 1, then 100 + 2 and 100 - 2.
    EXPECT_EQ(Heard(0, 7), (std::vector<int16_t>{101, 99, 102, 98, 200, 200, 200, 200, 300, 300, 300, 300, 0, 0}));
    EXPECT_EQ(sk::QueuedStreamFrames(mono), 0u);
    // Run dry, a source waits for its next push, which plays from then on.
    win::testing::AdvanceClock(9);
    ASSERT_TRUE(sk::PushStream(mono, m, 1));
    win::testing::AdvanceClock(1);
    // The push came at 10 ms, which is frame 441. Frame 440 is still silent, and the single mono
    // frame then fills two output frames.
    EXPECT_EQ(Heard(440, 4), (std::vector<int16_t>{0, 0, 100, 100, 100, 100, 0, 0}));
    sk::CloseStream(mono);
    // A closed stream's number is refused like one that was never given out.
    EXPECT_FALSE(sk::PushStream(mono, m, 1));
    sk::CloseStream(stereo);
}

TEST_F(SoundKitTest, TheMixOfTenSoundsHoldsEachOnceAndEndsSilent) {
    Start(256);
    std::vector<std::vector<uint8_t>> plays;
    for (int i = 0; i < 10; ++i) {
        // Sound i has the constant value i + 1, so a sound left out or mixed twice would change
        // the sum.
        plays.push_back(Record(sb::BuildWav(1, 1, 44100, 16, Le16Samples(std::vector<int16_t>(100, int16_t(i + 1))))));
        Play(plays.back());
    }
    std::vector<int16_t> out(2 * 200);
    // Takes the mix directly, without moving the clock, and asks for twice the length of the
    // sounds to see the silence after them.
    sk::testing::MixNext(out.data(), 200);
    // 1 + 2 + ... + 10 = 55, at the first frame and again on the right side of the last one, frame
    // 99.
    EXPECT_EQ(out[0], 55);
    EXPECT_EQ(out[2 * 99 + 1], 55);
    EXPECT_EQ(out[2 * 100], 0);
}

}  // namespace
