// The tools' costs beside their baselines in the same run: a full repaint
// of the zoomed view at 2x, 4x and 8x beside the unzoomed card blit; a
// change to the object tool and back on a card of 100 objects (half of
// them hidden, so the display list is built again each time) beside
// ShowCard of that card.
#include <benchmark/benchmark.h>

#include <string>
#include <unistd.h>

#include "display/display_list.h"
#include "display/screen_bitmap.h"
#include "display/show_card.h"
#include "display/zoom_view.h"
#include "document/card_list.h"
#include "document/stack_open.h"
#include "host/file_slots.h"
#include "host/handles.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "objects/tool_state.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/window.h"
#include "support/picture_builder.h"
#include "support/reset.h"
#include "support/stack_builder.h"

namespace {

namespace pb = picture_builder;
namespace sb = stack_builder;

constexpr int kW = 512, kH = 342;

win::LRESULT Proc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) { return win::DefWindowProc(w, m, wp, lp); }

// A card of checks with 100 buttons, fields and graphics, every other one
// hidden.
sb::Stack HundredObjects() {
    std::vector<pb::Colour> colours(256);
    for (int i = 0; i < 256; ++i) colours[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 5)};
    sb::Stack s;
    s.cardWidth = kW;
    s.cardHeight = kH;
    sb::Card& c = s.AddCard(1);
    c.bkgndKind = 1;
    c.picture = pb::CardPicture(pb::Rows8(kW, kH, [](int x, int y) { return uint8_t((x / 4 + y / 4) % 250); }),
                                pb::ColourTable(colours));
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

struct Player {
    win::HWND window = 0;
    std::string path;
    bool loaded = false;
    Player() {
        ResetPlayer();
        InitHandles();
        InitFileSlots();
        gCardList = NewHandle(0);
        win::SetDisplayDepth(32);
        win::WNDCLASS wc;
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "BenchTools";
        win::RegisterClass(&wc);
        window =
            win::CreateWindowEx(0, "BenchTools", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, kW, kH, 0, 0, 0, nullptr);
        gPlayerWindow = window;
        InitDataBase(window, kW, kH, 32, 0);
        path = sb::WriteTempFile(sb::Build(HundredObjects()).bytes, "bench");
        MapFromHostPath(path.c_str(), gFileSlots[1].path, sizeof gFileSlots[1].path);
        GetPathFileName(gFileSlots[1].path, gFileSlots[1].name);
        loaded = LoadStack() == 0;
        if (!loaded) return;
        gCurCard = GetCardByIndex(1);
        ShowCard(gCurCard, 3, 8, 0);
    }
    ~Player() {
        ClearDataBase();
        DiscardStack();
        ResetPlayer();
        unlink(path.c_str());
    }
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
