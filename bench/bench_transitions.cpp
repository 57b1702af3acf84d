// Each effect's drawing on a 512 x 342 card at display depths 8 and 32,
// unpaced (speed 0 gives every step no wait), beside one full-card SRCCOPY
// blit. The "step" counter is the time one step of the effect takes.
#include <benchmark/benchmark.h>

#include "display/screen_bitmap.h"
#include "display/transition.h"
#include "host/handles.h"
#include "host/player_globals.h"
#include "host/window_helpers.h"
#include "platform/win/gdi.h"
#include "platform/win/window.h"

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

void BM_TransitionEffect(benchmark::State& state) {
    int depth = int(state.range(0)), id = int(state.range(1));
    win::HWND window = StartCard(depth);
    win::HDC dc = win::GetDC(window);
    TransitionState.dc = dc;
    TransitionState.rect = win::RECT{0, 0, kW, kH};
    int steps = 0;
    for (auto _ : state) {
        TransitionState.speed = 0;
        TransitionTable[id - 1](GetScreenBitmap());
        steps = TransitionState.step;
    }
    state.counters["step"] = benchmark::Counter(steps > 0 ? steps : 1, benchmark::Counter::kIsIterationInvariantRate |
                                                                           benchmark::Counter::kInvert);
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

void Effects(benchmark::internal::Benchmark* b) {
    for (int depth : {8, 32})
        for (int id : {1, 2, 3, 4, 7, 8, 9, 10, 11, 12, 15, 16, 17, 18, 19, 20, 21, 22}) b->Args({depth, id});
}

}  // namespace

BENCHMARK(BM_FullCardBlit)->Arg(8)->Arg(32);
BENCHMARK(BM_TransitionEffect)->Apply(Effects);

BENCHMARK_MAIN();
