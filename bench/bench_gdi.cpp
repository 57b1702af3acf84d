// The blits on the main road: a card-sized copy to the window and an
// 8-bit card picture stretched onto a 32-bit display.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/win/drawing/gdi.h"

using namespace win;

namespace {

constexpr int kW = 512, kH = 342;

void BM_SrcCopyBlit(benchmark::State& state) {
    win::testing::ResetGdi();
    // The depth is set before the bitmaps are made, since CreateCompatibleBitmap takes its format
    // from the screen.
    SetDisplayDepth(int(state.range(0)));
    HDC screen = GetDC(0);
    HDC src = CreateCompatibleDC(screen), dst = CreateCompatibleDC(screen);
    HBITMAP a = CreateCompatibleBitmap(screen, kW, kH), b = CreateCompatibleBitmap(screen, kW, kH);
    SelectObject(src, a);
    SelectObject(dst, b);
    PatBlt(src, 0, 0, kW, kH, WHITENESS);
    for (auto _ : state) {
        BitBlt(dst, 0, 0, kW, kH, src, 0, 0, SRCCOPY);
        benchmark::DoNotOptimize(win::testing::SurfacePixel(dst, 1, 1));
    }
    // Counts pixels, 512 x 342 = 175,104 a blit, so the reported rate is pixels a second.
    state.SetItemsProcessed(state.iterations() * kW * kH);
    DeleteDC(src);
    DeleteDC(dst);
    ReleaseDC(0, screen);
}
BENCHMARK(BM_SrcCopyBlit)->Arg(8)->Arg(32);

void BM_StretchDIBits8To32(benchmark::State& state) {
    win::testing::ResetGdi();
    SetDisplayDepth(32);
    HDC screen = GetDC(0);
    HDC dst = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, kW, kH);
    SelectObject(dst, bm);
    BITMAPINFO info;
    info.bmiHeader.biWidth = kW;
    info.bmiHeader.biHeight = kH;
    info.bmiHeader.biBitCount = 8;
    // No two entries are alike: index 10 gives 10, 245, 5, so a pixel's colour has to come from
    // the table.
    for (int i = 0; i < 256; ++i) info.bmiColors[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
    std::vector<uint8_t> bits(DIBRowBytes(8, kW) * kH);
    // Kept to a byte: i = 37 gives 259, stored as 3. As 7 is odd, 256 neighbouring bytes hold all
    // 256 indices, so the whole colour table is used.
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = uint8_t(i * 7);
    SetStretchBltMode(dst, COLORONCOLOR);
    for (auto _ : state) {
        // Source and target are the same size, so the work is the change from 8-bit indices to
        // 32-bit pixels, with no scaling.
        StretchDIBits(dst, 0, 0, kW, kH, 0, 0, kW, kH, bits.data(), &info, DIB_RGB_COLORS, SRCCOPY);
        benchmark::DoNotOptimize(win::testing::SurfacePixel(dst, 1, 1));
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
    DeleteDC(dst);
    ReleaseDC(0, screen);
}
BENCHMARK(BM_StretchDIBits8To32);

}  // namespace

BENCHMARK_MAIN();
