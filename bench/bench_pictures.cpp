// Card picture decoding against a plain copy of the same bytes: LZRW1 and
// PackBits decoding of a 512 x 342 card, the Macintosh-to-Windows pixel
// conversions that follow, and the 8-bit card written into a 32-bit display
// bitmap (SetDIBits through the colour table), beside the 4-byte memcpy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "display/dib.h"
#include "display/lzrw1.h"
#include "display/packbits.h"
#include "display/pixel_convert.h"
#include "host/handles.h"
#include "platform/win/gdi.h"

namespace {

constexpr int32_t kWidth = 512, kHeight = 342;

// A card-like 8-bit picture: bands, a gradient and some noise.
std::vector<uint8_t> CardPixels() {
    std::vector<uint8_t> p(size_t(kWidth) * kHeight);
    std::mt19937 rng(1);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            uint8_t v = y < 60 ? 1 : y > 300 ? 2 : uint8_t((x / 8 + y / 16) & 0x3F);
            if (rng() % 16 == 0) v = uint8_t(rng());
            p[size_t(y) * kWidth + x] = v;
        }
    return p;
}

DIBHandle MakeDIB(int bpp, const std::vector<uint8_t>& source) {
    win::RECT r{0, 0, kWidth, kHeight};
    DIBHandle h = NewDIB(&r, bpp);
    HandleLock l(h);
    uint8_t* bits = DIBBits(l.get());
    uint32_t n = DIBImageSize(l.get());
    for (uint32_t i = 0; i < n; ++i) bits[i] = source[(i / (bpp / 8)) % source.size()] + uint8_t(i % (bpp / 8));
    return h;
}

void BM_Memcpy(benchmark::State& state) {
    size_t n = size_t(state.range(0));
    std::vector<uint8_t> a(n, 1), b(n);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), n);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}
// The 8-bit card, and the 32-bit card the conversions write.
BENCHMARK(BM_Memcpy)->Arg(kWidth * kHeight)->Arg(kWidth * kHeight * 4);

void BM_LZRW1Decode(benchmark::State& state) {
    std::vector<uint8_t> pixels = CardPixels();
    static uint8_t table[kLZRW1HashTableBytes];
    std::vector<uint8_t> packed(pixels.size() + kLZRW1Slack);
    uint32_t length = 0;
    LZRW1Compress(table, pixels.data(), uint32_t(pixels.size()), packed.data(), &length);
    std::vector<uint8_t> out(pixels.size());
    for (auto _ : state) {
        uint32_t produced = uint32_t(out.size());
        LZRW1Decompress(packed.data(), length, out.data(), &produced);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
    state.counters["ratio"] = double(length) / double(pixels.size());
}
BENCHMARK(BM_LZRW1Decode);

void BM_LZRW1Encode(benchmark::State& state) {
    std::vector<uint8_t> pixels = CardPixels();
    static uint8_t table[kLZRW1HashTableBytes];
    std::vector<uint8_t> packed(pixels.size() + kLZRW1Slack);
    for (auto _ : state) {
        uint32_t length = 0;
        LZRW1Compress(table, pixels.data(), uint32_t(pixels.size()), packed.data(), &length);
        benchmark::DoNotOptimize(packed.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}
BENCHMARK(BM_LZRW1Encode);

void BM_PackBitsDecode(benchmark::State& state) {
    DIBHandle dib = MakeDIB(8, CardPixels());
    Handle stream;
    {
        HandleLock l(dib);
        stream = PackBitsFromDIB(l.get());
    }
    std::vector<uint8_t> s(HLock(stream), HLock(stream) + GetHandlSize(stream));
    HUnlock(stream);
    HUnlock(stream);
    HandleLock l(dib);
    for (auto _ : state) {
        UnpackBitsToDIB(l.get(), s.data(), s.size());
        benchmark::DoNotOptimize(l.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_PackBitsDecode);

// Stored 32-bit (0RGB) and 16-bit (big-endian 5-5-5) cards to the Windows forms.
template <int bpp, DIBHandle (*convert)(const uint8_t*)>
void BM_Convert(benchmark::State& state) {
    DIBHandle dib = MakeDIB(bpp, CardPixels());
    HandleLock l(dib);
    for (auto _ : state) {
        DIBHandle out = convert(l.get());
        benchmark::DoNotOptimize(out);
        DisposeHandle(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * (bpp / 8));
}
BENCHMARK(BM_Convert<32, Convert32To32>)->Name("BM_Convert32To32");
BENCHMARK(BM_Convert<16, Convert16To24>)->Name("BM_Convert16To24");
BENCHMARK(BM_Convert<32, Convert32To24Swap>)->Name("BM_Convert32To24Swap");

// The unpacked 8-bit card into a display bitmap of a 32-bit display: what
// showing a card costs beyond decoding. Bytes are those written (4 a pixel).
void BM_SetDIBits8To32(benchmark::State& state) {
    win::SetDisplayDepth(32);
    DIBHandle dib = MakeDIB(8, CardPixels());
    HandleLock l(dib);
    uint8_t* p = l.get();
    for (int i = 0; i < 256; ++i) {
        p[40 + 4 * i] = uint8_t(i);
        p[41 + 4 * i] = uint8_t(255 - i);
        p[42 + 4 * i] = uint8_t(i * 7);
    }
    win::BITMAPINFO info;
    win::ReadBitmapInfo(p, 40 + 1024, win::DIB_RGB_COLORS, &info);
    win::HDC screen = win::GetDC(0);
    win::HBITMAP bitmap = win::CreateCompatibleBitmap(screen, kWidth, kHeight);
    for (auto _ : state) {
        int rows = win::SetDIBits(screen, bitmap, 0, kHeight, DIBBits(p), &info, win::DIB_RGB_COLORS);
        benchmark::DoNotOptimize(rows);
    }
    win::DeleteObject(bitmap);
    win::ReleaseDC(0, screen);
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_SetDIBits8To32);

}  // namespace

int main(int argc, char** argv) {
    InitHandles();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
