// The desktop present of a card-sized window (its surface composed,
// converted and put on its SDL window) beside a memcpy of its pixels, on
// SDL's offscreen driver, at display depths 32 and 8.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/win/backend.h"
#include "platform/win/desktop/desktop_sdl.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/window.h"

namespace {

constexpr int kWidth = 512, kHeight = 342;

win::LRESULT Proc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) { return win::DefWindowProc(w, m, wp, lp); }

// A shown window with a client area of a card, striped so that no row is
// like the next.
win::HWND CardWindow(int depth) {
    static bool up = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        win::WNDCLASS wc;
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "BenchCard";
        win::RegisterClass(&wc);
        return win::backend::UseDesktop();
    }();
    if (!up) return 0;
    win::SetDisplayDepth(depth);
    win::HWND hwnd = win::CreateWindowEx(0, "BenchCard", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, kWidth, kHeight, 0,
                                         0, 0, nullptr);
    win::HDC dc = win::GetDC(hwnd);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; x += 8) win::SetPixel(dc, x + y % 8, y, win::RGB(x % 256, y % 256, (x + y) % 256));
    win::ReleaseDC(hwnd, dc);
    return hwnd;
}

void BM_DesktopPresent(benchmark::State& state) {
    win::HWND hwnd = CardWindow(int(state.range(0)));
    if (!win::desktop::SdlWindowOf(hwnd)) {
        state.SkipWithError("the desktop backend cannot start");
        return;
    }
    for (auto _ : state) win::backend::Current().windowPainted(hwnd);
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
    win::DestroyWindow(hwnd);
}
BENCHMARK(BM_DesktopPresent)->Arg(32)->Arg(8)->Unit(benchmark::kMicrosecond);

void BM_MemcpyOfTheSurface(benchmark::State& state) {
    std::vector<uint32_t> from(size_t(kWidth) * kHeight, 0x123456), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_MemcpyOfTheSurface)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
