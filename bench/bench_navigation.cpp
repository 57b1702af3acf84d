// A release on the demo stack's Next button, run to the next card shown
// (Fastest, display depth 8), beside ShowCard of that card alone.
#include <benchmark/benchmark.h>

#include <string>
#include <unistd.h>

#include "display/display_list.h"
#include "display/screen_bitmap.h"
#include "display/show_card.h"
#include "document/card_list.h"
#include "document/card_navigation.h"
#include "document/stack_open.h"
#include "host/file_slots.h"
#include "host/handles.h"
#include "host/player_globals.h"
#include "objects/button_actions.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/window.h"
#include "support/demo_stack.h"
#include "support/stack_builder.h"

namespace {

win::LRESULT Proc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) { return win::DefWindowProc(w, m, wp, lp); }

constexpr int kDepth = 8;
constexpr uint16_t kNextButton = 11;  // card 1's Next: to card 2, Fastest

// The demo stack loaded on a player window at depth 8, its first card shown.
struct DemoPlayer {
    win::HWND window = 0;
    std::string path;
    bool ok = false;

    // Sets up the globals the two benchmarks rely on. A failed load leaves ok false but the object
    // complete, so the destructor still cleans up and the callers skip their loops.
    DemoPlayer() {
        InitHandles();
        InitFileSlots();
        gCardList = NewHandle(0);
        win::SetDisplayDepth(kDepth);
        win::WNDCLASS wc;
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "BenchNavigation";
        win::RegisterClass(&wc);
        window = win::CreateWindowEx(0, "BenchNavigation", "", win::WS_POPUP, 0, 0, demo_stack::kWidth,
                                     demo_stack::kHeight, 0, 0, 0, nullptr);
        gPlayerWindow = window;
        InitDataBase(window, demo_stack::kWidth, demo_stack::kHeight, kDepth, 0);
        path = stack_builder::WriteTempFile(stack_builder::Build(demo_stack::DemoStack()).bytes, "bench");
        // LoadStack takes no argument, so slot 1 must hold the temporary file's path and name
        // before the call.
        MapFromHostPath(path.c_str(), gFileSlots[1].path, sizeof gFileSlots[1].path);
        GetPathFileName(gFileSlots[1].path, gFileSlots[1].name);
        ok = LoadStack() == 0;
        if (!ok) return;
        // The current card and its ID are set as a pair before ArriveAtCard, which is not passed a
        // card.
        gCurCard = GetCardByIndex(1);
        gCurCardID = GetCardID(gCurCard);
        ArriveAtCard(3, 8, 1);
    }
    // Also runs after a failed load. The display list goes while the stack and window still exist,
    // and the temporary file is removed last.
    ~DemoPlayer() {
        ClearDataBase();
        DiscardStack();
        DisposeCardHistory();
        win::DestroyWindow(window);
        gPlayerWindow = 0;
        unlink(path.c_str());
    }
};

void BM_GoButtonToNextCard(benchmark::State& state) {
    DemoPlayer player;
    if (!player.ok) {
        state.SkipWithError("the demo stack did not load");
        return;
    }
    for (auto _ : state) {
        // The timed release leaves the player on card 2, so without this untimed rewind the next
        // pass would press a button of the wrong card.
        state.PauseTiming();
        // Back on card 1 without showing it: only the release is timed.
        ClearDataBase();
        gCurCard = GetCardByIndex(1);
        gCurCardID = GetCardID(gCurCard);
        state.ResumeTiming();
        DoButtonById(player.window, kNextButton, 1);
    }
}

void BM_ShowCardOfNextCard(benchmark::State& state) {
    DemoPlayer player;
    if (!player.ok) {
        state.SkipWithError("the demo stack did not load");
        return;
    }
    // Looked up once, outside the loop, so that finding the card is not part of the baseline.
    Handle next = GetCardByIndex(2);
    for (auto _ : state) {
        // Clearing is timed here, unlike in the button benchmark, where the clear before the
        // release falls in the paused part.
        ClearDataBase();
        ShowCard(next, 3, 8, 1);
    }
}

BENCHMARK(BM_GoButtonToNextCard)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowCardOfNextCard)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
