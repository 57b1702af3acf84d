// The tools' costs beside their baselines in the same run: a full repaint
// of the zoomed view at 2x, 4x and 8x beside the unzoomed card blit; a
// change to the object tool and back on a card of 100 objects (half of
// them hidden, so the display list is built again each time) beside
// ShowCard of that card.
#include <benchmark/benchmark.h>

#include "card_player.h"
#include "display/screen_bitmap.h"
#include "display/zoom_view.h"
#include "host/player_shell.h"
#include "objects/tool_state.h"
#include "platform/win/drawing/gdi.h"

namespace {

namespace sb = stack_builder;

constexpr int kW = 512, kH = 342;

// A card of checks with 100 buttons, fields and graphics, every other one
// hidden.
sb::Stack HundredObjects() {
    sb::Stack s = bench::CheckedCard();
    sb::Card& c = s.cards[0];
    for (int i = 0; i < 100; ++i) {
        const int16_t x = int16_t(10 + (i % 10) * 50), y = int16_t(10 + (i / 10) * 33);
        const sb::Rect r{x, y, int16_t(x + 40), int16_t(y + 25)};
        sb::Object o = i % 3 == 0   ? sb::Field(uint16_t(100 + i), r)
                       : i % 3 == 1 ? sb::Button(uint16_t(100 + i), r)
                                    : sb::Graphic(uint16_t(100 + i), r);
        if (i % 3 == 1) o.U16(60, uint16_t(i % 4 == 1 ? 4 : 2)).U16(68, 3);
        if (i % 2) o.flags = 0x20;
        c.Add(o);
    }
    return s;
}

struct Player : bench::CardPlayer {
    Player() : CardPlayer(HundredObjects()) {}
};

// Factor 1 is the baseline: the card blit with its objects over it.
void BM_RepaintZoomed(benchmark::State& state) {
    Player p;
    if (!p.loaded) return state.SkipWithError("the stack did not load");
    const int menu = state.range(0) == 1   ? kZoomMenu1x
                     : state.range(0) == 2 ? kZoomMenu2x
                     : state.range(0) == 4 ? kZoomMenu4x
                                           : kZoomMenu8x;
    ZoomInAt(300, 200);
    SetZoomByMenu(menu);
    for (auto _ : state) RefreshCardRect(p.window, 0, 0, kW, kH);
    state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}
BENCHMARK(BM_RepaintZoomed)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

void BM_CardBlit(benchmark::State& state) {
    Player p;
    if (!p.loaded) return state.SkipWithError("the stack did not load");
    win::HDC dc = win::GetDC(p.window);
    for (auto _ : state) {
        win::HDC screen = GetScreenDC(dc);
        win::BitBlt(dc, 0, 0, kW, kH, screen, 0, 0, win::SRCCOPY);
        ReleaseScreenDC(screen);
    }
    win::ReleaseDC(p.window, dc);
    state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}
BENCHMARK(BM_CardBlit)->Unit(benchmark::kMicrosecond);

// To the object tool and back: the list built twice with and without the
// hidden half.
void BM_ToolChange(benchmark::State& state) {
    Player p;
    if (!p.loaded) return state.SkipWithError("the stack did not load");
    for (auto _ : state) {
        SetCurrentTool(20);
        SetCurrentTool(18);
    }
}
BENCHMARK(BM_ToolChange)->Unit(benchmark::kMicrosecond);

void BM_ShowCardOfHundred(benchmark::State& state) {
    Player p;
    if (!p.loaded) return state.SkipWithError("the stack did not load");
    for (auto _ : state) {
        ClearDataBase();
        ShowCard(gCurCard, 3, 8, 0);
    }
}
BENCHMARK(BM_ShowCardOfHundred)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
