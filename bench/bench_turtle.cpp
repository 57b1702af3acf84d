// The turtle: 10,000 segments of 50 pixels drawn by a StackLogo program,
// beside the same segments drawn straight with MoveToEx and LineTo with the
// same pen and clip, and again with the turtle's triangle shown; the first
// button run of a fresh interpreter and a warm one-line run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/handles.h"
#include "host/player_globals.h"
#include "logo/logo_errors.h"
#include "logo/logo_run.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/window.h"

namespace {

constexpr int kSegments = 10000;
constexpr int kSide = 50;
// A five-pointed star: every segment stays well inside the window.
const std::string kStar = "REPEAT 10000 [FD 50 RT 144]";

win::LRESULT Proc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) { return win::DefWindowProc(w, m, wp, lp); }
void Box(const char*) {}

win::HWND Window() {
    static win::HWND window = [] {
        InitHandles();
        win::WNDCLASS wc;
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "BenchTurtle";
        win::RegisterClass(&wc);
        win::HWND w = win::CreateWindowEx(0, "BenchTurtle", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 512, 342, 0, 0,
                                          0, nullptr);
        gPlayerWindow = w;
        return w;
    }();
    return window;
}

void RunAction(const std::string& text) {
    win::HWND window = Window();
    Handle h = NewHandle(static_cast<uint32_t>(text.size()));
    std::memcpy(HLock(h), text.data(), text.size());
    HUnlock(h);
    RunLogoAction(window, &h, 0, nullptr);
    DisposeHandle(h);
    SetLogoErrorBoxProc(Box);
}

void BM_TurtleSegments(benchmark::State& state) {
    RunAction("HT HOME PD");
    for (auto _ : state) RunAction(kStar);
    state.SetItemsProcessed(state.iterations() * kSegments);
}
BENCHMARK(BM_TurtleSegments)->Unit(benchmark::kMillisecond);

// The turtle's triangle is erased and drawn again around every segment.
void BM_TurtleSegmentsShown(benchmark::State& state) {
    RunAction("ST HOME PD");
    for (auto _ : state) RunAction(kStar);
    RunAction("HT");
    state.SetItemsProcessed(state.iterations() * kSegments);
}
BENCHMARK(BM_TurtleSegmentsShown)->Unit(benchmark::kMillisecond);

// The baseline: the star's segments with the platform's own calls, the pen
// and the clip made as the turtle makes them for each segment.
void BM_LineToSegments(benchmark::State& state) {
    std::vector<win::POINT> points;
    double x = 256, y = 171, heading = 90;
    for (int i = 0; i <= kSegments; i++) {
        points.push_back(win::POINT{int(x), int(y)});
        x += std::trunc(kSide * std::cos(heading * 0.017453292519943295));
        y -= std::trunc(kSide * std::sin(heading * 0.017453292519943295));
        heading -= 144;
    }
    win::HWND w = Window();
    for (auto _ : state) {
        win::HDC dc = win::GetDC(w);
        for (int i = 0; i < kSegments; i++) {
            win::SelectClipRgn(dc, 0);
            win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, 0);
            win::HGDIOBJ old = win::SelectObject(dc, pen);
            int rop = win::SetROP2(dc, win::R2_COPYPEN);
            win::MoveToEx(dc, points[size_t(i)].x, points[size_t(i)].y, nullptr);
            win::LineTo(dc, points[size_t(i) + 1].x, points[size_t(i) + 1].y);
            win::SetROP2(dc, rop);
            win::SelectObject(dc, old);
            win::DeleteObject(pen);
        }
        win::ReleaseDC(w, dc);
    }
    state.SetItemsProcessed(state.iterations() * kSegments);
}
BENCHMARK(BM_LineToSegments)->Unit(benchmark::kMillisecond);

// The first run after the interpreter was shut down: node memory, the
// primitive table and the turtle's record made afresh.
void BM_FirstRunLogoAction(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ShutdownLogo();
        state.ResumeTiming();
        RunAction("FD 1");
    }
}
BENCHMARK(BM_FirstRunLogoAction)->Unit(benchmark::kMillisecond);

void BM_WarmOneLineRun(benchmark::State& state) {
    RunAction("FD 0");
    for (auto _ : state) RunAction("FD 0");
}
BENCHMARK(BM_WarmOneLineRun)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
