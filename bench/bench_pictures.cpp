// Card picture decoding against a plain copy of the same bytes and the plain
// decoders: LZRW1, row blocks and PackBits over 512 x 342 cards, text and
// random bytes, the Macintosh-to-Windows pixel
// conversions that follow, and the 8-bit card written into a 32-bit display
// bitmap (SetDIBits through the colour table), beside the 4-byte memcpy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <random>
#include <vector>

#include "display/compression.h"
#include "display/dib.h"
#include "display/lzrw1.h"
#include "display/packbits.h"
#include "display/pixel_convert.h"
#include "display/oracles/plain_lzrw1.h"
#include "host/handles.h"
#include "platform/win/drawing/gdi.h"

namespace {

// 175104 pixels. The width is a multiple of 4, so 8-bit DIB rows need no padding and a picture can
// be copied as one block.
constexpr int32_t kWidth = 512, kHeight = 342;

// A card-like 8-bit picture: bands, a gradient and some noise.
std::vector<uint8_t> CardPixels() {
    std::vector<uint8_t> p(size_t(kWidth) * kHeight);
    // A fixed seed gives the same pixels on every run, so timings and ratios stay comparable.
    std::mt19937 rng(1);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            // Rows 0 to 59 are 1, rows 301 to 341 are 2, and the rows between form a gradient kept
            // within 0 to 63: x = 100, y = 160 gives 12 + 10 = 22.
            uint8_t v = y < 60 ? 1 : y > 300 ? 2 : uint8_t((x / 8 + y / 16) & 0x3F);
            // About one pixel in 16 is replaced by a second random draw, which breaks up the long
            // runs.
            if (rng() % 16 == 0) v = uint8_t(rng());
            p[size_t(y) * kWidth + x] = v;
        }
    return p;
}

// Fills a DIB of 8, 16 or 32 bits from one source byte per pixel. The depth must be at least 8,
// since bpp / 8 is a divisor.
DIBHandle MakeDIB(int bpp, const std::vector<uint8_t>& source) {
    win::RECT r{0, 0, kWidth, kHeight};
    DIBHandle h = NewDIB(&r, bpp);
    HandleLock l(h);
    uint8_t* bits = DIBBits(l.get());
    uint32_t n = DIBImageSize(l.get());
    // Adds the byte's place within the pixel, so the channels differ: at 32 bits a source byte 22
    // becomes 22, 23, 24, 25, and 255 wraps to 255, 0, 1, 2. The source repeats if the image is
    // longer.
    for (uint32_t i = 0; i < n; ++i) bits[i] = source[(i / (bpp / 8)) % source.size()] + uint8_t(i % (bpp / 8));
    return h;
}

void BM_Memcpy(benchmark::State& state) {
    size_t n = size_t(state.range(0));
    std::vector<uint8_t> a(n, 1), b(n);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), n);
        // Without these two calls the compiler could drop the copy, as its result is never read.
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}
// The 8-bit card, and the 32-bit card the conversions write.
BENCHMARK(BM_Memcpy)->Arg(kWidth* kHeight)->Arg(kWidth* kHeight * 4);

// The inputs the decoders are measured on. Photo: smooth gradients with
// noise, dithered to 256 colours (3-3-2); cartoon: flat shapes with outlines;
// runs: wide bands; bands: the card above; text and random: 1 MiB each, as
// 1024-byte rows.
struct Input {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t width, height;
};

std::vector<uint8_t> PhotoPixels() {
    // Error diffusion to the 3-3-2 colours, as an image library reduces a photo.
    std::vector<double> rgb(size_t(kWidth) * kHeight * 3);
    std::mt19937 rng(2);
    std::normal_distribution<double> noise(0.0, 6.0);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            double* c = &rgb[(size_t(y) * kWidth + x) * 3];
            c[0] = 255.0 * x / kWidth + noise(rng);
            c[1] = 128.0 + 100.0 * std::sin(y / 40.0) * std::cos(x / 70.0) + noise(rng);
            c[2] = 255.0 * (kHeight - y) / kHeight + noise(rng);
        }
    std::vector<uint8_t> p(size_t(kWidth) * kHeight);
    // Levels for red, green and blue, matching the 3, 3 and 2 bits they are packed into below.
    const int levels[3] = {8, 8, 4};
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            unsigned q[3];
            for (int k = 0; k < 3; ++k) {
                double v = rgb[(size_t(y) * kWidth + x) * 3 + k];
                double step = 255.0 / (levels[k] - 1);
                // Clamping keeps the level within 0 to levels - 1, so it fits its bits. For red
                // the step is 255 / 7, about 36.43, so 100 rounds to level 3.
                int level = int(std::lround(std::clamp(v, 0.0, 255.0) / step));
                q[k] = unsigned(level);
                // Taken from the unclamped value, so an excess beyond 0 or 255 is passed on too.
                // Red 100 at level 3 (109.29) leaves about -9.29, of which the right neighbour
                // gets -4.06.
                double err = v - level * step;
                auto spread = [&](int dx, int dy, double w) {
                    // Shares that would fall off the left, right or bottom edge are dropped. No
                    // target lies above, so the top needs no test.
                    if (x + dx < 0 || x + dx >= kWidth || y + dy >= kHeight) return;
                    rgb[(size_t(y + dy) * kWidth + x + dx) * 3 + k] += err * w;
                };
                // The four weights add up to 1, and their targets all come later in the scan, so a
                // single pass is enough.
                spread(1, 0, 7 / 16.0);
                spread(-1, 1, 3 / 16.0);
                spread(0, 1, 5 / 16.0);
                spread(1, 1, 1 / 16.0);
            }
            // Red goes to bits 5 to 7, green to 2 to 4, blue to 0 and 1: levels 3, 4, 1 give 96 +
            // 16 + 1 = 113.
            p[size_t(y) * kWidth + x] = uint8_t((q[0] << 5) | (q[1] << 2) | q[2]);
        }
    return p;
}

std::vector<uint8_t> CartoonPixels() {
    std::vector<uint8_t> p(size_t(kWidth) * kHeight, 0x17);
    struct Shape {
        int cx, cy, r;
        uint8_t colour;
    };
    const Shape shapes[] = {{120, 110, 70, 0xE0}, {300, 200, 100, 0x1C}, {420, 90, 50, 0xFC},
                            {200, 280, 45, 0x03}, {460, 290, 35, 0xE3},  {60, 260, 40, 0x92}};
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            // Painted before the shapes, so a disc that reaches below row 300 covers the ground.
            if (y > 300) p[size_t(y) * kWidth + x] = 0x49;  // the ground
            for (const Shape& s : shapes) {
                int d2 = (x - s.cx) * (x - s.cx) + (y - s.cy) * (y - s.cy);
                // Squared distances avoid a root. The outer 3 pixels become the outline, colour 0:
                // for radius 70 that is d2 from 4489 to 4900. Where discs overlap, the later one
                // in the list wins.
                if (d2 <= s.r * s.r) p[size_t(y) * kWidth + x] = d2 >= (s.r - 3) * (s.r - 3) ? 0 : s.colour;
            }
        }
    return p;
}

std::vector<uint8_t> RunPixels() {
    std::vector<uint8_t> p(size_t(kWidth) * kHeight);
    // Nine bands of 38 rows, each split at x = 384 into runs of 384 and 128 equal bytes. Row 40
    // holds 17 and then 22.
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) p[size_t(y) * kWidth + x] = uint8_t(y / 38 * 17 + (x >= 384) * 5);
    return p;
}

std::vector<uint8_t> TextBytes() {
    static const char* const words[] = {"the",   "card", "stack", "button", "field", "picture", "of",
                                        "and",   "to",   "a",     "sound",  "shows", "when",    "mouse",
                                        "click", "go",   "next",  "back",   "home",  "in",      "with"};
    std::vector<uint8_t> t;
    std::mt19937 rng(3);
    while (t.size() < (1u << 20)) {
        const char* w = words[rng() % (sizeof words / sizeof *words)];
        // Copies the word without its terminating zero, so the text is words and separators alone.
        t.insert(t.end(), w, w + std::strlen(w));
        t.push_back(rng() % 12 == 0 ? '\n' : ' ');
    }
    // The last word may run past 1 MiB; cutting it gives exactly the 1024 x 1024 bytes declared
    // for this input.
    t.resize(1u << 20);
    return t;
}

std::vector<uint8_t> RandomBytes() {
    std::vector<uint8_t> t(1u << 20);
    std::mt19937 rng(4);
    for (uint8_t& b : t) b = uint8_t(rng());
    return t;
}

// Built once, at the first call, and kept until exit, because the registered benchmarks hold
// pointers to the elements.
const std::vector<Input>& Inputs() {
    static const std::vector<Input> all = {
        {"photo", PhotoPixels(), kWidth, kHeight}, {"cartoon", CartoonPixels(), kWidth, kHeight},
        {"runs", RunPixels(), kWidth, kHeight},    {"bands", CardPixels(), kWidth, kHeight},
        {"text", TextBytes(), 1024, 1024},         {"random", RandomBytes(), 1024, 1024}};
    return all;
}

DIBHandle InputDIB(const Input& input) {
    win::RECT r{0, 0, input.width, input.height};
    DIBHandle h = NewDIB(&r, 8);
    HandleLock l(h);
    // One copy is enough because the widths in use, 512 and 1024, are multiples of 4 and leave no
    // row padding.
    std::memcpy(DIBBits(l.get()), input.bytes.data(), input.bytes.size());
    return h;
}

// Takes over the handle: its bytes are copied out and it is disposed of, so the caller must not
// use it again.
std::vector<uint8_t> HandleBytes(Handle h) {
    // The two iterators lock the block twice, hence the two unlocks before disposal.
    std::vector<uint8_t> v(HLock(h), HLock(h) + GetHandlSize(h));
    HUnlock(h);
    HUnlock(h);
    DisposeHandle(h);
    return v;
}

void MemcpyInput(benchmark::State& state, const Input* input) {
    std::vector<uint8_t> out(input->bytes.size());
    for (auto _ : state) {
        std::memcpy(out.data(), input->bytes.data(), out.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}

// The decoder is a template argument, so the variants share one harness and identical packed data.
template <int (*decode)(const uint8_t*, uint32_t, uint8_t*, uint32_t*)>
void LZRW1Decode(benchmark::State& state, const Input* input) {
    const std::vector<uint8_t>& pixels = input->bytes;
    static uint8_t table[kLZRW1HashTableBytes];
    // The slack leaves room for output longer than the input, as random bytes hardly compress.
    std::vector<uint8_t> packed(pixels.size() + kLZRW1Slack);
    uint32_t length = 0;
    // Packing happens once, before the loop, so that only decoding is timed.
    LZRW1Compress(table, pixels.data(), uint32_t(pixels.size()), packed.data(), &length);
    std::vector<uint8_t> out(pixels.size());
    for (auto _ : state) {
        // Set again on each pass, since the decoder receives it by pointer and can change it.
        uint32_t produced = uint32_t(out.size());
        decode(packed.data(), length, out.data(), &produced);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Counts unpacked bytes, which makes the rate directly comparable with MemcpyInput on the same
    // input.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
    // Packed size over unpacked size, so smaller means better compression.
    state.counters["ratio"] = double(length) / double(pixels.size());
}

void LZRW1Encode(benchmark::State& state, const Input* input) {
    const std::vector<uint8_t>& pixels = input->bytes;
    static uint8_t table[kLZRW1HashTableBytes];
    std::vector<uint8_t> packed(pixels.size() + kLZRW1Slack);
    for (auto _ : state) {
        uint32_t length = 0;
        LZRW1Compress(table, pixels.data(), uint32_t(pixels.size()), packed.data(), &length);
        benchmark::DoNotOptimize(packed.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}

// The stored row-block form: one block per row.
void RowBlocksDecode(benchmark::State& state, const Input* input) {
    DIBHandle dib = InputDIB(*input);
    HandleLock l(dib);
    // The rows are packed from the same DIB they are later decoded into, so its size and format
    // match the data.
    std::vector<uint8_t> s = HandleBytes(CompressDIBRows(l.get()));
    for (auto _ : state) {
        DecompressDIBRows(l.get(), s.data(), s.size());
        benchmark::DoNotOptimize(l.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input->bytes.size()));
    state.counters["ratio"] = double(s.size()) / double(input->bytes.size());
}

template <int (*decode)(uint8_t*, const uint8_t*, size_t)>
void PackBitsDecode(benchmark::State& state, const Input* input) {
    DIBHandle dib = InputDIB(*input);
    HandleLock l(dib);
    std::vector<uint8_t> s = HandleBytes(PackBitsFromDIB(l.get()));
    for (auto _ : state) {
        decode(l.get(), s.data(), s.size());
        benchmark::DoNotOptimize(l.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input->bytes.size()));
    state.counters["ratio"] = double(s.size()) / double(input->bytes.size());
    size_t runs = 0;
    // Steps from one control byte to the next. A value n of 0 or more is followed by n + 1 literal
    // bytes, a negative one by a single repeated byte. For 02 a b c FE d, i goes 0, 4, 6: two
    // runs.
    for (size_t i = 0; i + 1 < s.size(); ++runs) i += int8_t(s[i]) >= 0 ? size_t(s[i]) + 2 : 2;
    // The average number of pixels per run, which helps to explain how the decoders differ between
    // inputs.
    state.counters["run"] = double(input->bytes.size()) / double(runs);
}

// Each input's decoders beside memcpy of its bytes and the plain decoders.
const bool kRegistered = [] {
    for (const Input& input : Inputs()) {
        std::string n = input.name;
        benchmark::RegisterBenchmark(("BM_Memcpy/" + n).c_str(), MemcpyInput, &input);
        benchmark::RegisterBenchmark(("BM_LZRW1Decode/" + n).c_str(), LZRW1Decode<LZRW1Decompress>, &input);
        benchmark::RegisterBenchmark(("BM_LZRW1DecodePlain/" + n).c_str(), LZRW1Decode<PlainLZRW1Decompress>, &input);
        benchmark::RegisterBenchmark(("BM_LZRW1DecodeUnshuffled/" + n).c_str(), LZRW1Decode<LZRW1DecompressUnshuffled>,
                                     &input);
        benchmark::RegisterBenchmark(("BM_LZRW1Encode/" + n).c_str(), LZRW1Encode, &input);
        benchmark::RegisterBenchmark(("BM_RowBlocksDecode/" + n).c_str(), RowBlocksDecode, &input);
        benchmark::RegisterBenchmark(("BM_PackBitsDecode/" + n).c_str(), PackBitsDecode<UnpackBitsToDIB>, &input);
        benchmark::RegisterBenchmark(("BM_PackBitsDecodePlain/" + n).c_str(), PackBitsDecode<UnpackBitsToDIBPlain>,
                                     &input);
        benchmark::RegisterBenchmark(("BM_PackBitsDecodeNarrow/" + n).c_str(), PackBitsDecode<UnpackBitsToDIBNarrow>,
                                     &input);
    }
    return true;
}();

// Stored 32-bit (0RGB) and 16-bit (big-endian 5-5-5) cards to the Windows forms.
template <int bpp, DIBHandle (*convert)(const uint8_t*)>
void BM_Convert(benchmark::State& state) {
    DIBHandle dib = MakeDIB(bpp, CardPixels());
    HandleLock l(dib);
    for (auto _ : state) {
        // The result is created and disposed of in the timed loop, so the figure includes both
        // along with the conversion.
        DIBHandle out = convert(l.get());
        benchmark::DoNotOptimize(out);
        DisposeHandle(out);
    }
    // Counts source bytes, not those written: the 16-bit card gives 350208 a pass although its
    // result has 24 bits.
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * (bpp / 8));
}
BENCHMARK(BM_Convert<32, Convert32To32>)->Name("BM_Convert32To32");
BENCHMARK(BM_Convert<16, Convert16To24>)->Name("BM_Convert16To24");
BENCHMARK(BM_Convert<32, Convert32To24Swap>)->Name("BM_Convert32To24Swap");

// The unpacked 8-bit card into a display bitmap of a 32-bit display: what
// showing a card costs beyond decoding. Bytes are those written (4 a pixel).
void BM_SetDIBits8To32(benchmark::State& state) {
    // Must precede CreateCompatibleBitmap, whose bitmap takes its depth from the display.
    win::SetDisplayDepth(32);
    DIBHandle dib = MakeDIB(8, CardPixels());
    HandleLock l(dib);
    uint8_t* p = l.get();
    for (int i = 0; i < 256; ++i) {
        // The colour table follows the 40-byte header, 4 bytes an entry in the order blue, green,
        // red, reserved. Entry 2 becomes 2, 253, 14, so the lookup is not a plain grey ramp.
        p[40 + 4 * i] = uint8_t(i);
        p[41 + 4 * i] = uint8_t(255 - i);
        p[42 + 4 * i] = uint8_t(i * 7);
    }
    win::BITMAPINFO info;
    // Header plus 256 entries of 4 bytes, 1064 bytes in all. The table has to be filled before it
    // is read here.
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
    // Comes before the benchmarks run, because they allocate handles.
    InitHandles();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
