// One character typed with the paint text tool (its cover saved, the glyph
// drawn into the card picture and onto the window, the caret moved), taken
// back by Backspace so that the buffers never fill, beside drawing the same
// character with TextOut on the card picture's DC.
#include <benchmark/benchmark.h>

#include "card_player.h"
#include "display/screen_bitmap.h"
#include "objects/paint_text.h"
#include "objects/tool_state.h"
#include "platform/win/drawing/gdi.h"

namespace {

struct Player : bench::CardPlayer {
    Player() : CardPlayer(bench::CheckedCard()) {
        if (loaded) SetCurrentTool(3);
    }
    ~Player() { DisposeTextTool(); }
};

void BM_TypeOnePaintTextCharacter(benchmark::State& state) {
    Player p;
    if (!p.loaded) return state.SkipWithError("the stack did not load");
    if (!StartTextTool(p.window, 100, 100)) return state.SkipWithError("the text tool did not start");
    TextToolKey(p.window, 'A');
    for (auto _ : state) {
        TextToolKey(p.window, 'W');
        state.PauseTiming();
        TextToolKey(p.window, '\b');
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TypeOnePaintTextCharacter)->Unit(benchmark::kMicrosecond);

// The baseline: the glyph alone, on the card picture's DC.
void BM_TextOutOneCharacter(benchmark::State& state) {
    Player p;
    if (!p.loaded) return state.SkipWithError("the stack did not load");
    win::HDC screen = GetScreenDC(0);
    win::HGDIOBJ old = win::SelectObject(screen, win::GetStockObject(win::SYSTEM_FONT));
    win::SetBkMode(screen, win::TRANSPARENT);
    for (auto _ : state) win::TextOut(screen, 100, 87, "W", 1);
    win::SelectObject(screen, old);
    ReleaseScreenDC(screen);
}
BENCHMARK(BM_TextOutOneCharacter)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
