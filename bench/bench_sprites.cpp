// One stage step of 1, 8 and 32 masked 64 x 64 sprites moving on their
// paths, at display depths 8 and 32, beside a blit of the whole card to the
// window (the baseline: 8 sprites should take no more than 3 blits).
#include <benchmark/benchmark.h>

#include <cstring>

#include "display/screen_bitmap.h"
#include "host/handles.h"
#include "host/player_globals.h"
#include "host/window_helpers.h"
#include "media/offscreen.h"
#include "media/path_layer.h"
#include "media/sprite.h"
#include "media/sprite_host.h"
#include "media/stage.h"
#include "platform/win/system/clock.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/window.h"
#include "support/sprite_builder.h"

namespace sb = sprite_builder;
namespace f = sprite_builder::field;

namespace {

constexpr int kW = 512, kH = 342;

win::LRESULT Proc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) { return win::DefWindowProc(w, m, wp, lp); }

win::HWND StartPlayer(int depth) {
    InitHandles();
    win::SetDisplayDepth(depth);
    SetScreenDepth(depth);
    win::WNDCLASS wc;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "BenchSprites";
    win::RegisterClass(&wc);
    gPlayerWindow = win::CreateWindowEx(0, "BenchSprites", "", win::WS_POPUP, 0, 0, kW, kH, 0, 0, 0, nullptr);
    InitDataBase(gPlayerWindow, kW, kH, depth, 0);
    // A clock past 0: timers set now are due now, so every step moves.
    win::testing::SetClock(1000);
    return gPlayerWindow;
}

void StopPlayer(win::HWND window) {
    KillSprites();
    win::DestroyWindow(window);
    gPlayerWindow = 0;
    DisposeAllHandles();
}

// A 64 x 64 sprite masked to a disc, moving 4 pixels every step round a
// square of 16 points, each sprite on a place of its own (from the 25th on
// they overlap the first ones).
sb::Bytes MovingSprite(uint32_t index) {
    sb::Film film;
    film.maskMode = 2;
    film.frames = {{{0, 0, 64, 64}}};
    film.block1 =
        sb::PixPak(64, 64, 32, sb::Rows(64, 64, 32, [](int x, int y) { return 0x102030u * uint32_t((x ^ y) & 7); }));
    film.block3 = sb::PixPak(64, 64, 1, sb::Rows(64, 64, 1, [](int x, int y) {
                                 return uint32_t((x - 32) * (x - 32) + (y - 32) * (y - 32) < 32 * 32);
                             }));
    std::vector<sb::Point> points;
    int x0 = 4 + int(index % 6) * 84, y0 = 4 + int(index / 6 % 4) * 84;
    for (int i = 0; i < 16; ++i) {
        int side = i / 4, k = i % 4 * 4;
        int dx = side == 0 ? k : side == 1 ? 16 : side == 2 ? 16 - k : 0;
        int dy = side == 0 ? 0 : side == 1 ? k : side == 2 ? 16 : 16 - k;
        points.push_back({int16_t(x0 + dx), int16_t(y0 + dy)});
    }
    sb::Sprite s;
    s.dest = {0, 0, 64, 64};
    s.U16(f::kAnimationKind, 2).U16(f::kContinueTest, 0).U16(f::kPathTiming, 2).U16(f::kPathStepMode, 4);
    s.U32(f::kPathInterval, 0).U32(f::kPathIncrement, 1).U32(f::kPointLimit, 16).U32(f::kStartPoint, index % 16);
    s.U32(f::kFrameLimit, 1).U8(f::kRestart, 1);
    s.path = sb::BuildPath(points);
    s.film = sb::BuildFilm(film);
    return sb::BuildSprite(s);
}

void BM_StageStep(benchmark::State& state) {
    win::HWND window = StartPlayer(int(state.range(0)));
    for (int i = 0; i < state.range(1); ++i) {
        sb::Bytes bytes = MovingSprite(uint32_t(i));
        Handle h = NewHandle(uint32_t(bytes.size()));
        std::memcpy(HLock(h), bytes.data(), bytes.size());
        HUnlock(h);
        PlaySpriteAction(h, uint16_t(100 + i));
    }
    SpriteIdle();
    Stage* stage = CurrentStage();
    if (!stage || CountStageSprites(stage) != state.range(1)) {
        state.SkipWithError("the sprites did not start");
        StopPlayer(window);
        return;
    }
    win::RECT before, after;
    Handle first = NextLayerSprite(NextStageLayer(stage, 0), 0);
    GetSpriteRect(first, sprite_record::kDestRect, &before);
    SpriteIdle();
    GetSpriteRect(first, sprite_record::kDestRect, &after);
    if (win::EqualRect(&before, &after)) {
        state.SkipWithError("the sprites do not move");
        StopPlayer(window);
        return;
    }
    for (auto _ : state) SpriteIdle();
    StopPlayer(window);
}

void BM_CardBlit(benchmark::State& state) {
    win::HWND window = StartPlayer(int(state.range(0)));
    win::HDC screen = GetScreenDC(0);
    win::HDC dc = win::GetDC(window);
    for (auto _ : state) win::BitBlt(dc, 0, 0, kW, kH, screen, 0, 0, win::SRCCOPY);
    win::ReleaseDC(window, dc);
    ReleaseScreenDC(screen);
    StopPlayer(window);
}

// One 64 x 64 frame onto a card-sized picture, plain and through a disc
// mask: the two copies a stage step is made of.
void BM_FrameCopy(benchmark::State& state) {
    win::HWND window = StartPlayer(int(state.range(0)));
    win::RECT card{0, 0, kW, kH}, frame{0, 0, 64, 64}, at{100, 50, 164, 114};
    Offscreen source, target, mask;
    if (NewOffscreen(&source, &frame, int(state.range(0)), 1) != 0 ||
        NewOffscreen(&target, &card, int(state.range(0)), 1) != 0 || NewOffscreen(&mask, &frame, 1, 1) != 0) {
        state.SkipWithError("no pictures");
        StopPlayer(window);
        return;
    }
    for (Offscreen* o : {&source, &target, &mask}) SetOffscreen(o);
    win::PatBlt(mask.dc, 0, 0, 64, 64, win::BLACKNESS);
    win::Ellipse(mask.dc, 0, 0, 64, 64);
    for (auto _ : state) CopyOffscreenBits(&source, &target, &frame, &at, state.range(1) ? mask.bitmap : 0, 0);
    for (Offscreen* o : {&source, &target, &mask}) DisposeOffscreen(o);
    StopPlayer(window);
}

// A film picture of 16 frames of 64 x 64 side by side mirrored across, as
// a turning sprite's film is.
void BM_MirrorFilmPicture(benchmark::State& state) {
    win::HWND window = StartPlayer(int(state.range(0)));
    win::RECT all{0, 0, 16 * 64, 64};
    Offscreen picture;
    if (NewOffscreen(&picture, &all, int(state.range(0)), 1) != 0) {
        state.SkipWithError("no picture");
        StopPlayer(window);
        return;
    }
    SetOffscreen(&picture);
    for (auto _ : state) FlipOffscreen(&picture, &all, 1);
    DisposeOffscreen(&picture);
    StopPlayer(window);
}

BENCHMARK(BM_CardBlit)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MirrorFilmPicture)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameCopy)->ArgsProduct({{8, 32}, {0, 1}})->ArgNames({"depth", "masked"})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StageStep)
    ->ArgsProduct({{8, 32}, {1, 8, 32}})
    ->ArgNames({"depth", "sprites"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
