// The sound conversions over 10 MB beside a memcpy of the same bytes: a
// 16-bit stereo 'Snd ' and AIFF to WAV in place, mu-law expansion; the
// ADPCM codec on 44100 Hz stereo, as seconds of sound per second; and one
// second of ten sounds mixed by the kit beside a memcpy of that output.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "host/handles.h"
#include "media/adpcm.h"
#include "media/sound_formats.h"
#include "platform/byte_order.h"
#include "platform/soundkit/soundkit.h"
#include "platform/win/system/memory.h"

namespace {

// Measures sound conversion, ADPCM coding and mixing on input built in memory, so no sound file is
// read. Samples makes the bytes that Snd16, Aiff16 and MixSounds wrap in headers, and
// RunConversion refills one handle and times the conversion alone. The ADPCM pair shares one
// encoded recording and the mixing run one set of global blocks. Both live in function statics,
// because the framework may call a benchmark function several times while it settles on an
// iteration count.
constexpr uint32_t kBytes = 10u << 20;

// Repeatable noise on a sine: the generator starts from a fixed seed, so each call with the same n
// gives the same bytes. The sine spans 38 to 218 and the top four bits of x add 0 to 15, so the
// sum stays within 38 to 233 and the cast to a byte never wraps.
std::vector<uint8_t> Samples(uint32_t n) {
    std::vector<uint8_t> s(n);
    uint32_t x = 1;
    for (uint32_t i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        s[i] = uint8_t(128 + 90 * std::sin(i / 31.0) + int(x >> 28));
    }
    return s;
}

// An extended 'Snd ' of 16-bit stereo samples, its header at 28.
std::vector<uint8_t> Snd16(const std::vector<uint8_t>& samples) {
    std::vector<uint8_t> b(92 + samples.size(), 0);
    PutSndHead(b.data(), 1, 2, 44100, 0xFF);
    // Offsets count from the header at 28: the frame count is at 28 + 22, the sample size at 28 +
    // 48 and the data at 28 + 64. A frame is 4 bytes (two channels of 16 bits), so 10 MB gives
    // 2,621,440 frames.
    PutBE32(&b[50], uint32_t(samples.size() / 4));
    PutBE16(&b[76], 16);
    std::memcpy(&b[92], samples.data(), samples.size());
    return b;
}

std::vector<uint8_t> Aiff16(const std::vector<uint8_t>& samples) {
    // FORM header 12, COMM chunk 8 + 18, and 16 for the SSND chunk header with its offset and
    // block size, which stay zero.
    std::vector<uint8_t> b(12 + 26 + 16, 0);
    std::memcpy(&b[0], "FORM", 4);
    // b still holds only its 54 header bytes here, so the samples are added by hand: 46 plus their
    // length. Moving this below the insert would count them twice.
    PutBE32(&b[4], uint32_t(b.size() - 8 + samples.size()));
    std::memcpy(&b[8], "AIFFCOMM", 8);
    PutBE32(&b[16], 18);
    PutBE16(&b[20], 2);
    PutBE32(&b[22], uint32_t(samples.size() / 4));
    PutBE16(&b[26], 16);
    DoubleToExt80(44100, &b[28]);
    std::memcpy(&b[38], "SSND", 4);
    PutBE32(&b[42], uint32_t(8 + samples.size()));
    b.insert(b.end(), samples.begin(), samples.end());
    return b;
}

// The static's initializer runs on the first call only, so later runs of a benchmark keep the same
// handle setup.
void InitOnce() {
    static bool done = [] {
        InitHandles();
        gSoundAlertHook = [](int) { return 1; };
        return true;
    }();
    (void)done;
}

// Converts a fresh copy of file each round; the refill is not timed.
template <typename Convert>
void RunConversion(benchmark::State& state, const std::vector<uint8_t>& file, Convert convert) {
    InitOnce();
    Handle h = NewHandle(uint32_t(file.size()));
    for (auto _ : state) {
        state.PauseTiming();
        {
            // The inner block ends the lock before convert receives the handle.
            HandleLock l(h);
            std::memcpy(l.get(), file.data(), file.size());
        }
        state.ResumeTiming();
        Handle out = convert(h);
        // The next round refills h, so a conversion that answered with another handle would break
        // the loop's reuse of it.
        if (out != h) state.SkipWithError("not converted in place");
        benchmark::DoNotOptimize(out);
    }
    DisposeHandle(h);
    // Counts the sample bytes without the file header, so the rate compares directly with
    // BM_Memcpy.
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<uint8_t> a = Samples(kBytes), b(kBytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), kBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

void BM_SndToWav(benchmark::State& state) {
    RunConversion(state, Snd16(Samples(kBytes)), [](Handle h) { return SndToWav(h, nullptr); });
}
BENCHMARK(BM_SndToWav)->Unit(benchmark::kMillisecond);

void BM_AiffToWav(benchmark::State& state) {
    RunConversion(state, Aiff16(Samples(kBytes)), [](Handle h) {
        SoundInfo info;
        return AiffToWav(h, &info);
    });
}
BENCHMARK(BM_AiffToWav)->Unit(benchmark::kMillisecond);

void BM_ExpandMuLaw(benchmark::State& state) {
    // Every byte value is a valid mu-law code, so the generated samples serve as input unchanged.
    std::vector<uint8_t> a = Samples(kBytes), b(kBytes);
    for (auto _ : state) {
        ExpandMuLaw(a.data(), b.data(), kBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}
BENCHMARK(BM_ExpandMuLaw)->Unit(benchmark::kMillisecond);

// Ten seconds of 44100 Hz stereo.
constexpr uint32_t kFrames = 441000;

struct AdpcmData {
    WaveFormat pcm, adpcm;
    std::vector<uint8_t> source, blocks;
    AdpcmData() {
        pcm.formatTag = kWaveFormatPcm;
        pcm.channels = 2;
        pcm.samplesPerSec = 44100;
        pcm.bitsPerSample = 16;
        pcm.blockAlign = 4;
        pcm.avgBytesPerSec = 44100 * 4;
        // Needs pcm filled in first; the sizes and the encoding below then depend on the adpcm
        // format it sets.
        SuggestAdpcmFormat(&pcm, &adpcm);
        source.resize(size_t(kFrames) * 4);
        // The channels get sines of different periods, so left and right differ. Frame 1, channel
        // 1 lands at byte 4 + 2 = 6.
        for (uint32_t f = 0; f < kFrames; ++f)
            for (int c = 0; c < 2; ++c)
                PutLE16(&source[4 * f + 2 * c], uint16_t(int16_t(12000 * std::sin(f / (7.0 + c)))));
        blocks.resize(AdpcmEncodedSize(&pcm, &adpcm, uint32_t(source.size())));
        AdpcmEncode(&pcm, source.data(), &adpcm, blocks.data(), uint32_t(source.size()), uint32_t(blocks.size()));
    }
};

// Built on first use, which both callers make before their timed loop, so the encoding in the
// constructor is not measured.
const AdpcmData& Adpcm() {
    static AdpcmData d;
    return d;
}

void RealTime(benchmark::State& state) {
    // Each iteration handles ten seconds of sound and kIsRate divides by the elapsed time: 100
    // iterations in 2 seconds give 1000 / 2 = 500.
    state.counters["x_real_time"] =
        benchmark::Counter(double(state.iterations()) * kFrames / 44100.0, benchmark::Counter::kIsRate);
}

void BM_AdpcmDecode(benchmark::State& state) {
    const AdpcmData& d = Adpcm();
    // One block of frames beyond the source, at 4 bytes a frame, leaves room for a last block
    // padded to full length.
    std::vector<uint8_t> out(d.source.size() + d.adpcm.samplesPerBlock * 4u);
    for (auto _ : state)
        benchmark::DoNotOptimize(AdpcmDecode(&d.adpcm, d.blocks.data(), &d.pcm, out.data(), uint32_t(d.blocks.size()),
                                             uint32_t(out.size())));
    RealTime(state);
}
BENCHMARK(BM_AdpcmDecode)->Unit(benchmark::kMillisecond);

void BM_AdpcmEncode(benchmark::State& state) {
    const AdpcmData& d = Adpcm();
    std::vector<uint8_t> out(d.blocks.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(AdpcmEncode(&d.pcm, d.source.data(), &d.adpcm, out.data(), uint32_t(d.source.size()),
                                             uint32_t(out.size())));
    RealTime(state);
}
BENCHMARK(BM_AdpcmEncode)->Unit(benchmark::kMillisecond);

// One second of output: 44100 stereo frames of 16 bits.
constexpr size_t kMixFrames = 44100;

void BM_MixMemcpy(benchmark::State& state) {
    std::vector<int16_t> a(2 * kMixFrames, 7), b(2 * kMixFrames);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), b.size() * sizeof(int16_t));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MixMemcpy)->Unit(benchmark::kMicrosecond);

// Ten one-second sounds of every layout and rate, some pitched, in the
// kit's form in global memory.
struct MixSounds {
    // Parallel lists: flags[i] belongs to blocks[i]. The blocks are not freed here, as the one
    // instance is a static used by each run.
    std::vector<win::HGLOBAL> blocks;
    std::vector<uint32_t> flags;
    MixSounds() {
        const struct {
            uint16_t channels, bits;
            uint32_t rate;
            bool pitched;
        } kinds[] = {{1, 8, 11025, false}, {2, 8, 22050, false}, {1, 16, 44100, false}, {2, 16, 44100, false},
                     {1, 8, 22050, true},  {2, 16, 11025, true}, {1, 16, 32000, false}, {2, 8, 48000, false},
                     {1, 8, 8000, true},   {2, 16, 22050, true}};
        for (const auto& k : kinds) {
            // One second of sound, so the same number serves as the byte rate and the data length:
            // 44100 * 2 * 16 / 8 = 176400.
            const uint32_t bytes = k.rate * k.channels * k.bits / 8;
            std::vector<uint8_t> wav(44 + bytes);
            std::memcpy(&wav[0], "RIFF", 4);
            PutLE32(&wav[4], uint32_t(wav.size() - 8));
            std::memcpy(&wav[8], "WAVEfmt ", 8);
            PutLE32(&wav[16], 16);
            PutLE16(&wav[20], 1);
            PutLE16(&wav[22], k.channels);
            PutLE32(&wav[24], k.rate);
            PutLE32(&wav[28], bytes);
            PutLE16(&wav[32], uint16_t(k.channels * k.bits / 8));
            PutLE16(&wav[34], k.bits);
            std::memcpy(&wav[36], "data", 4);
            PutLE32(&wav[40], bytes);
            const std::vector<uint8_t> s = Samples(bytes);
            std::memcpy(&wav[44], s.data(), bytes);
            uint32_t size = uint32_t(wav.size());
            // Called with no destination first, to learn the size for the allocation; the second
            // call writes the converted sound.
            dws_WAV2DWD(wav.data(), &size, nullptr);
            const win::HGLOBAL block = win::GlobalAlloc(win::GHND, size);
            // A fresh length, because size now holds the converted size and no longer that of the
            // WAV.
            uint32_t length = uint32_t(wav.size());
            dws_WAV2DWD(wav.data(), &length, static_cast<uint8_t*>(win::GlobalLock(block)));
            win::GlobalUnlock(block);
            blocks.push_back(block);
            flags.push_back(k.pitched ? soundkit::kFlagPitch : 0);
        }
    }
};

void BM_MixTenSounds(benchmark::State& state) {
    static MixSounds sounds;
    uint8_t detect[soundkit::kDetectSize] = {}, settings[soundkit::kSettingsSize] = {};
    PutLE32(settings + 8, 16);
    dws_DetectHardWare(detect);
    std::vector<int16_t> out(2 * kMixFrames);
    for (auto _ : state) {
        state.PauseTiming();
        // Restarting the kit each round makes the ten sounds play from their beginning; otherwise
        // later rounds would mix what remains after the first second. It is kept out of the
        // timing.
        dws_Kill();
        dws_Init(detect, settings);
        for (size_t i = 0; i < sounds.blocks.size(); ++i) {
            uint8_t play[soundkit::kPlaySize] = {};
            PutLE32(play, soundkit::kFlagSound | soundkit::kFlagVolumes | sounds.flags[i]);
            PutLE32(play + soundkit::kPlaySound, sounds.blocks[i]);
            PutLE16(play + soundkit::kPlayLeft, 200);
            PutLE16(play + soundkit::kPlayRight, 100);
            // Written for every sound, though only the pitched ones carry kFlagPitch.
            PutLE16(play + soundkit::kPlayPitch, 300);
            if (!dws_DPlay(play)) state.SkipWithError("sound refused");
        }
        state.ResumeTiming();
        soundkit::testing::MixNext(out.data(), kMixFrames);
        benchmark::ClobberMemory();
    }
    // Each iteration mixes exactly one second, so the iteration count is already the seconds of
    // sound.
    state.counters["x_real_time"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixTenSounds)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
