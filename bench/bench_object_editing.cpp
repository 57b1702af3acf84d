// A dragged graphic's cost beside its baseline in the same run: one drag
// step of a 64 x 64 graphic (its dashed frame, or the outline of its mask,
// erased and drawn a pixel on) beside a blit of its rect from the card.
#include <benchmark/benchmark.h>

#include "card_player.h"
#include "display/display_list.h"
#include "display/screen_bitmap.h"
#include "objects/object_editing.h"
#include "platform/win/drawing/gdi.h"

namespace {

namespace pb = picture_builder;

constexpr int kSize = 64, kLeft = 200, kTop = 140;

// The checked card with two draggable 64 x 64 graphics side by side: 1 a
// plain rectangle, 2 a disc through its mask.
stack_builder::Stack DragCard() {
    stack_builder::Stack s = bench::CheckedCard();
    const pb::Bytes pixels = pb::Rows8(kSize, kSize, [](int x, int y) { return uint8_t((x * 3 + y) % 200); });
    stack_builder::Object plain =
        pb::GraphicObject(1, {kLeft, kTop, kLeft + kSize, kTop + kSize}, pixels, true, {}, 0, 0);
    plain.flags = 0x80;
    s.cards[0].Add(plain);
    stack_builder::Object disc = pb::GraphicObject(
        2, {kLeft + 100, kTop, kLeft + 100 + kSize, kTop + kSize}, pixels, true,
        pb::MaskBlock(kSize, kSize, [](int x, int y) { return (x - 32) * (x - 32) + (y - 32) * (y - 32) <= 1024; }), 0,
        0);
    disc.flags = 0x80;
    s.cards[0].Add(disc);
    return s;
}

// Arg: the graphic's id, 1 framed, 2 outlined.
void BM_DragStep(benchmark::State& state) {
    bench::CardPlayer p(DragCard());
    if (!p.loaded) return state.SkipWithError("the card was not shown");
    const DataBaseHandle node = FindDataBaseObject(kGraphicKind, uint16_t(state.range(0)));
    win::RECT r{0, 0, 0, 0};
    if (DataBaseNode* n = LockNode(node)) {
        r = n->rect;
        UnlockNode(node);
    }
    const int x = r.left + kSize / 2, y = r.top + kSize / 2;
    if (!StartGraphicDrag(p.window, node, x, y)) return state.SkipWithError("the drag did not start");
    int step = 0;
    for (auto _ : state) TrackGraphicDrag(p.window, x + (step++ & 1), y);
    EndGraphicDrag(p.window, x, y);
}
BENCHMARK(BM_DragStep)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The baseline: the graphic's rect blitted from the card to the window.
void BM_RectBlit(benchmark::State& state) {
    bench::CardPlayer p(DragCard());
    if (!p.loaded) return state.SkipWithError("the card was not shown");
    win::HDC dc = win::GetDC(p.window);
    for (auto _ : state) {
        win::HDC screen = GetScreenDC(dc);
        win::BitBlt(dc, kLeft, kTop, kSize, kSize, screen, kLeft, kTop, win::SRCCOPY);
        ReleaseScreenDC(screen);
    }
    win::ReleaseDC(p.window, dc);
}
BENCHMARK(BM_RectBlit)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
