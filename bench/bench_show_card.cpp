// ShowCard of a loaded stack: the demo stack's cards, at display depths 8
// and 32 (picture unpacked, objects built and drawn, the result copied to
// the window).
#include <benchmark/benchmark.h>

#include <string>
#include <unistd.h>

#include "display/display_list.h"
#include "display/screen_bitmap.h"
#include "display/show_card.h"
#include "document/card_list.h"
#include "document/stack_open.h"
#include "host/file_slots.h"
#include "host/handles.h"
#include "host/player_globals.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/window.h"
#include "support/demo_stack.h"
#include "support/stack_builder.h"

namespace {

win::LRESULT Proc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) { return win::DefWindowProc(w, m, wp, lp); }

void BM_ShowCard(benchmark::State& state) {
    int depth = int(state.range(0));
    int index = int(state.range(1));
    InitHandles();
    InitFileSlots();
    gCardList = NewHandle(0);
    win::SetDisplayDepth(depth);
    win::WNDCLASS wc;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "BenchShowCard";
    win::RegisterClass(&wc);
    win::HWND window = win::CreateWindowEx(0, "BenchShowCard", "", win::WS_POPUP, 0, 0, demo_stack::kWidth,
                                           demo_stack::kHeight, 0, 0, 0, nullptr);
    gPlayerWindow = window;
    InitDataBase(window, demo_stack::kWidth, demo_stack::kHeight, depth, 0);
    std::string path = stack_builder::WriteTempFile(stack_builder::Build(demo_stack::DemoStack()).bytes, "bench");
    MapFromHostPath(path.c_str(), gFileSlots[1].path, sizeof gFileSlots[1].path);
    GetPathFileName(gFileSlots[1].path, gFileSlots[1].name);
    if (LoadStack() != 0) {
        state.SkipWithError("the demo stack did not load");
        return;
    }
    gCurCard = GetCardByIndex(index);
    for (auto _ : state) {
        ClearDataBase();
        ShowCard(gCurCard, 3, 8, 0);
    }
    ClearDataBase();
    DiscardStack();
    win::DestroyWindow(window);
    gPlayerWindow = 0;
    unlink(path.c_str());
}

// Card 1: its own picture and a masked background graphic; card 3: its own
// picture and two masked graphics.
BENCHMARK(BM_ShowCard)->Args({32, 1})->Args({8, 1})->Args({32, 3})->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
