// The floating picture's costs beside their baselines in the same run: one
// arrow step of a 64 x 64 picture on the card and 15000 pixels away beside
// a blit of the rect the step repaints; the put-down of a pasted 256 x 256
// picture beside ShowCard of the card.
#include <benchmark/benchmark.h>

#include <string>
#include <unistd.h>

#include "display/display_list.h"
#include "display/screen_bitmap.h"
#include "display/show_card.h"
#include "document/card_list.h"
#include "document/stack_open.h"
#include "document/undo.h"
#include "host/file_slots.h"
#include "host/handles.h"
#include "host/player_globals.h"
#include "host/window_helpers.h"
#include "objects/selection.h"
#include "objects/tool_state.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "support/picture_builder.h"
#include "support/reset.h"
#include "support/stack_builder.h"

namespace {

namespace pb = picture_builder;
namespace sb = stack_builder;

constexpr int kW = 640, kH = 480;

win::LRESULT Proc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) { return win::DefWindowProc(w, m, wp, lp); }

// A card of fine checks with a row of buttons.
sb::Stack CheckedCard() {
    std::vector<pb::Colour> colours(256);
    for (int i = 0; i < 256; ++i) colours[size_t(i)] = {uint8_t(i), uint8_t(i * 3), uint8_t(255 - i)};
    sb::Stack s;
    s.cardWidth = kW;
    s.cardHeight = kH;
    sb::Card& c = s.AddCard(1);
    c.bkgndKind = 1;
    c.picture = pb::CardPicture(pb::Rows8(kW, kH, [](int x, int y) { return uint8_t((x / 3 + y / 5) % 240); }),
                                pb::ColourTable(colours));
    for (int i = 0; i < 8; ++i) {
        const int16_t x = int16_t(10 + i * 75);
        c.Add(sb::Button(uint16_t(100 + i), {x, 440, int16_t(x + 60), 470}).U16(60, 2).U16(68, 3));
    }
    return s;
}

struct Card {
    win::HWND window = 0;
    std::string path;
    bool shown = false;
    Card() {
        ResetPlayer();
        InitHandles();
        InitFileSlots();
        InitUndo();
        gCardList = NewHandle(0);
        win::SetDisplayDepth(32);
        win::WNDCLASS wc;
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "BenchSelection";
        win::RegisterClass(&wc);
        window = win::CreateWindowEx(0, "BenchSelection", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, kW, kH, 0, 0, 0,
                                     nullptr);
        gPlayerWindow = window;
        InitDataBase(window, kW, kH, 32, 0);
        path = sb::WriteTempFile(sb::Build(CheckedCard()).bytes, "bench");
        MapFromHostPath(path.c_str(), gFileSlots[1].path, sizeof gFileSlots[1].path);
        GetPathFileName(gFileSlots[1].path, gFileSlots[1].name);
        if (LoadStack() != 0) return;
        gCurCard = GetCardByIndex(1);
        ShowCard(gCurCard, 3, 8, 0);
        shown = true;
    }
    ~Card() {
        ClearDataBase();
        DiscardStack();
        ResetPlayer();
        unlink(path.c_str());
    }
    // A piece of the card as a picture to float.
    win::HBITMAP Piece(int size) const {
        win::HDC screen = GetScreenDC(0);
        win::HBITMAP b = SaveImageRect(screen, 100, 50, 100 + size, 50 + size);
        ReleaseScreenDC();
        return b;
    }
};

// Arg 0: the picture in the middle of the card; 1: 15000 pixels away.
void BM_ArrowStep(benchmark::State& state) {
    Card c;
    if (!c.shown) return state.SkipWithError("the card was not shown");
    SetCurrentTool(13);
    BeginFloatingPicture(c.Piece(64), 288, 208);
    SelectionKeyDown(c.window, win::VK_RIGHT, 0);
    if (state.range(0)) gFloating.keyOffset = win::POINT{15000, 15000};
    int step = 0;
    for (auto _ : state) SelectionKeyDown(c.window, (step++ % 2) ? win::VK_LEFT : win::VK_RIGHT, 0);
    SelectionKeyUp(c.window);
}
BENCHMARK(BM_ArrowStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The baseline: the rect a step repaints, blitted from the card.
void BM_RectBlit(benchmark::State& state) {
    Card c;
    if (!c.shown) return state.SkipWithError("the card was not shown");
    win::HDC dc = win::GetDC(c.window);
    for (auto _ : state) {
        win::HDC screen = GetScreenDC(dc);
        win::BitBlt(dc, 288, 208, 65, 64, screen, 288, 208, win::SRCCOPY);
        ReleaseScreenDC(screen);
    }
    win::ReleaseDC(c.window, dc);
}
BENCHMARK(BM_RectBlit)->Unit(benchmark::kMicrosecond);

// A pasted picture put down: into the card picture with its undo and the
// repaint of its place.
void BM_Commit256(benchmark::State& state) {
    Card c;
    if (!c.shown) return state.SkipWithError("the card was not shown");
    const win::HBITMAP piece = c.Piece(256);
    for (auto _ : state) {
        state.PauseTiming();
        SetCurrentTool(13);
        BeginFloatingPicture(CopyBitmap(piece), 192, 112);
        SetSelectionReturnTool(18);
        state.ResumeTiming();
        CommitSelection(c.window);
    }
    win::DeleteObject(piece);
}
BENCHMARK(BM_Commit256)->Unit(benchmark::kMicrosecond);

void BM_ShowCard(benchmark::State& state) {
    Card c;
    if (!c.shown) return state.SkipWithError("the card was not shown");
    for (auto _ : state) {
        ClearDataBase();
        ShowCard(gCurCard, 3, 8, 0);
    }
}
BENCHMARK(BM_ShowCard)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
