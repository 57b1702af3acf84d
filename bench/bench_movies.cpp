// A 320 x 240 movie (25 frames a second, made by ffmpeg at start) decoded
// and converted frame by frame at 32 bits and at 8 bits through the palette
// lookup, beside a memcpy of one 32-bit frame. Each run reports the share of
// the 40 ms frame interval one frame takes, interval_share (aim: under 0.1).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/movies/movie_decoder.h"

namespace {

constexpr int kW = 320, kH = 240;
constexpr double kIntervalMs = 40;

const std::string& Clip() {
    static const std::string path = [] {
        char folder[] = "/tmp/bench_movies_XXXXXX";
        std::string p = mkdtemp(folder) ? std::string(folder) + "/clip.avi" : std::string();
        std::string command =
            "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=320x240:rate=25:duration=10 "
            "-c:v mjpeg -q:v 3 '" +
            p + "' >/dev/null 2>&1";
        if (p.empty() || std::system(command.c_str()) != 0) return std::string();
        return p;
    }();
    return path;
}

void Frames(benchmark::State& state, bool eight) {
    auto d = Clip().empty() ? nullptr : movies::Decoder::Open(Clip());
    if (!d) {
        state.SkipWithError("no movie");
        return;
    }
    movies::PaletteLookup lookup;
    std::vector<win::PALETTEENTRY> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[i] = win::PALETTEENTRY{uint8_t((i >> 5) * 36), uint8_t(((i >> 2) & 7) * 36), uint8_t((i & 3) * 85), 0};
    lookup.Build(palette);
    std::vector<uint8_t> out(size_t(kW) * kH * 4);
    int64_t ms = 0;
    for (auto _ : state) {
        if (ms >= d->Info().durationMs) ms = 0;
        d->DecodeTo(ms);
        bool ok =
            eight ? d->Convert8(kW, kH, lookup, out.data(), kW) : d->Convert32(kW, kH, out.data(), size_t(kW) * 4);
        benchmark::DoNotOptimize(ok);
        ms += 40;
    }
    // The share of the frame interval one frame takes.
    state.counters["interval_share"] = benchmark::Counter(double(state.iterations()) * kIntervalMs / 1000.0,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations());
}

void BM_MovieFrame32(benchmark::State& state) { Frames(state, false); }
void BM_MovieFrame8(benchmark::State& state) { Frames(state, true); }

void BM_Memcpy32BitFrame(benchmark::State& state) {
    std::vector<uint8_t> a(size_t(kW) * kH * 4, 1), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_Memcpy32BitFrame);
BENCHMARK(BM_MovieFrame32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovieFrame8)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
