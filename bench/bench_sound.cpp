// The sound conversions over 10 MB beside a memcpy of the same bytes: a
// 16-bit stereo 'Snd ' and AIFF to WAV in place, mu-law expansion; and the
// ADPCM codec on 44100 Hz stereo, as seconds of sound per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "host/handles.h"
#include "media/adpcm.h"
#include "media/sound_formats.h"
#include "platform/byte_order.h"

namespace {

constexpr uint32_t kBytes = 10u << 20;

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
    PutBE32(&b[50], uint32_t(samples.size() / 4));
    PutBE16(&b[76], 16);
    std::memcpy(&b[92], samples.data(), samples.size());
    return b;
}

std::vector<uint8_t> Aiff16(const std::vector<uint8_t>& samples) {
    std::vector<uint8_t> b(12 + 26 + 16, 0);
    std::memcpy(&b[0], "FORM", 4);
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
            HandleLock l(h);
            std::memcpy(l.get(), file.data(), file.size());
        }
        state.ResumeTiming();
        Handle out = convert(h);
        if (out != h) state.SkipWithError("not converted in place");
        benchmark::DoNotOptimize(out);
    }
    DisposeHandle(h);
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
        SuggestAdpcmFormat(&pcm, &adpcm);
        source.resize(size_t(kFrames) * 4);
        for (uint32_t f = 0; f < kFrames; ++f)
            for (int c = 0; c < 2; ++c)
                PutLE16(&source[4 * f + 2 * c], uint16_t(int16_t(12000 * std::sin(f / (7.0 + c)))));
        blocks.resize(AdpcmEncodedSize(&pcm, &adpcm, uint32_t(source.size())));
        AdpcmEncode(&pcm, source.data(), &adpcm, blocks.data(), uint32_t(source.size()), uint32_t(blocks.size()));
    }
};

const AdpcmData& Adpcm() {
    static AdpcmData d;
    return d;
}

void RealTime(benchmark::State& state) {
    state.counters["x_real_time"] =
        benchmark::Counter(double(state.iterations()) * kFrames / 44100.0, benchmark::Counter::kIsRate);
}

void BM_AdpcmDecode(benchmark::State& state) {
    const AdpcmData& d = Adpcm();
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

}  // namespace

BENCHMARK_MAIN();
