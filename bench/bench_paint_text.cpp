// One character typed with the paint text tool (its cover saved, the glyph
// drawn into the card picture and onto the window, the caret moved), taken
// back by Backspace so that the buffers never fill, beside drawing the same
// character with TextOut on the card picture's DC.
#include <benchmark/benchmark.h>

#include <string>
#include <unistd.h>

#include "display/screen_bitmap.h"
#include "display/show_card.h"
#include "document/card_list.h"
#include "document/stack_open.h"
#include "host/file_slots.h"
#include "host/handles.h"
#include "host/player_globals.h"
#include "objects/paint_text.h"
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

sb::Stack StripedCard() {
    std::vector<pb::Colour> colours(256);
    for (int i = 0; i < 256; ++i) colours[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 5)};
    sb::Stack s;
    s.cardWidth = kW;
    s.cardHeight = kH;
    sb::Card& c = s.AddCard(1);
    c.bkgndKind = 1;
    c.picture = pb::CardPicture(pb::Rows8(kW, kH, [](int x, int y) { return uint8_t((x / 4 + y / 4) % 250); }),
                                pb::ColourTable(colours));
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
        wc.lpszClassName = "BenchPaintText";
        win::RegisterClass(&wc);
        window = win::CreateWindowEx(0, "BenchPaintText", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, kW, kH, 0, 0, 0,
                                     nullptr);
        gPlayerWindow = window;
        InitDataBase(window, kW, kH, 32, 0);
        path = sb::WriteTempFile(sb::Build(StripedCard()).bytes, "bench");
        MapFromHostPath(path.c_str(), gFileSlots[1].path, sizeof gFileSlots[1].path);
        GetPathFileName(gFileSlots[1].path, gFileSlots[1].name);
        loaded = LoadStack() == 0;
        if (!loaded) return;
        gCurCard = GetCardByIndex(1);
        ShowCard(gCurCard, 3, 8, 0);
        SetCurrentTool(3);
    }
    ~Player() {
        DisposeTextTool();
        ClearDataBase();
        DiscardStack();
        ResetPlayer();
        unlink(path.c_str());
    }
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
