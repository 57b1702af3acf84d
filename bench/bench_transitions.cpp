// Each effect's drawing on a 512 x 342 card at display depths 8 and 32,
// unpaced (speed 0 gives every step no wait; the clock is the simulated
// one, so waits cost nothing), beside one full-card SRCCOPY blit. The
// "step" counter is the time one step of the effect takes. The dissolve
// register's steps over a 512 x 512 plane are set beside a memset of it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "display/screen_bitmap.h"
#include "display/transition.h"
#include "host/handles.h"
#include "host/player_globals.h"
#include "host/window_helpers.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/window.h"

namespace {

constexpr int kW = 512, kH = 342;

win::LRESULT Proc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) { return win::DefWindowProc(w, m, wp, lp); }

win::HWND StartCard(int depth) {
    InitHandles();
    win::SetDisplayDepth(depth);
    SetScreenDepth(depth);
    win::WNDCLASS wc;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "BenchTransitions";
    win::RegisterClass(&wc);
    win::HWND window = win::CreateWindowEx(0, "BenchTransitions", "", win::WS_POPUP, 0, 0, kW, kH, 0, 0, 0, nullptr);
    gPlayerWindow = window;
    InitDataBase(window, kW, kH, depth, 0);
    return window;
}

void EndCard(win::HWND window) {
    win::DestroyWindow(window);
    gPlayerWindow = 0;
}

int gFrames = 0;

void BM_TransitionEffect(benchmark::State& state) {
    int depth = int(state.range(0)), id = int(state.range(1));
    win::HWND window = StartCard(depth);
    win::HDC dc = win::GetDC(window);
    TransitionState.dc = dc;
    TransitionState.rect = win::RECT{0, 0, kW, kH};
    gFrames = 0;
    gTransitionFrameHook = [] { ++gFrames; };
    for (auto _ : state) {
        TransitionState.speed = 0;
        TransitionState.rect = win::RECT{0, 0, kW, kH};
        TransitionTable[id - 1](GetScreenBitmap());
    }
    gTransitionFrameHook = nullptr;
    // Every step, zoom frame and fade wait is a frame.
    const double frames = double(gFrames) / double(state.iterations());
    state.counters["step"] = benchmark::Counter(
        frames > 0 ? frames : 1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    TransitionState.dc = 0;
    win::ReleaseDC(window, dc);
    EndCard(window);
}

void BM_FullCardBlit(benchmark::State& state) {
    win::HWND window = StartCard(int(state.range(0)));
    win::HDC dc = win::GetDC(window);
    win::HDC memory = win::CreateCompatibleDC(dc);
    win::HGDIOBJ old = win::SelectObject(memory, GetScreenBitmap());
    for (auto _ : state) win::BitBlt(dc, 0, 0, kW, kH, memory, 0, 0, win::SRCCOPY);
    win::SelectObject(memory, old);
    win::DeleteDC(memory);
    win::ReleaseDC(window, dc);
    EndCard(window);
}

// Every id: the fades run their 8-bit loops at 8 and Fastest deeper; 28
// works over the whole 1024 x 768 screen.
void Effects(benchmark::internal::Benchmark* b) {
    for (int depth : {8, 32})
        for (int id = 1; id <= kTransitionCount; ++id) b->Args({depth, id});
}

// The whole register walk over a 512 x 512 plane (as for a 512 x 342 rect).
void BM_StepDissolveMask(benchmark::State& state) {
    InitHandles();
    const win::RECT r{0, 0, kW, kH};
    for (auto _ : state) {
        state.PauseTiming();
        DissolveMask mask;
        InitDissolveMask(&r, &mask);
        state.ResumeTiming();
        StepDissolveMask(&mask, mask.cellsLeft);
        benchmark::DoNotOptimize(mask.bits);
        state.PauseTiming();
        DisposeDissolveMask(&mask);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 512 * 512);
}

void BM_MemsetPlane(benchmark::State& state) {
    std::vector<uint8_t> plane(512 * 512 / 8);
    for (auto _ : state) {
        std::memset(plane.data(), 0xFF, plane.size());
        benchmark::DoNotOptimize(plane.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 512 * 512);
}

}  // namespace

BENCHMARK(BM_FullCardBlit)->Arg(8)->Arg(32);
BENCHMARK(BM_TransitionEffect)->Apply(Effects);
BENCHMARK(BM_MemsetPlane);
BENCHMARK(BM_StepDissolveMask);

BENCHMARK_MAIN();
