// The menu bar: its strip drawn, and a popup opened (measured, laid out,
// made, painted and closed again), each beside a blit of its rectangle.
#include <benchmark/benchmark.h>

#include "platform/win/controls/menus.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/platform_state.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"

using namespace win;

namespace {

constexpr int kStripWidth = 512;
// About the size of the File popup of the player's menu.
constexpr int kPopupWidth = 190, kPopupHeight = 200;

LRESULT Plain(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProc(hwnd, msg, wp, lp); }

HWND MenuWindow() {
    win::testing::ResetPlatformState();
    WNDCLASS wc;
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = "BenchMenuOwner";
    RegisterClass(&wc);
    return CreateWindowEx(0, "BenchMenuOwner", "Menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, kStripWidth + 8, 400, 0,
                          LoadMenu(0, "SW"), 0, nullptr);
}

// A blit of w x h between two memory bitmaps of the display's depth.
void Blit(benchmark::State& state, int w, int h) {
    HDC src = CreateCompatibleDC(0), dst = CreateCompatibleDC(0);
    HBITMAP a = CreateBitmap(w, h, 1, 32, nullptr), b = CreateBitmap(w, h, 1, 32, nullptr);
    SelectObject(src, a);
    SelectObject(dst, b);
    PatBlt(src, 0, 0, w, h, WHITENESS);
    for (auto _ : state) {
        BitBlt(dst, 0, 0, w, h, src, 0, 0, SRCCOPY);
        benchmark::DoNotOptimize(win::testing::SurfacePixel(dst, 1, 1));
    }
    DeleteDC(src);
    DeleteDC(dst);
    DeleteObject(a);
    DeleteObject(b);
}

void BM_StripBlit(benchmark::State& state) {
    win::testing::ResetPlatformState();
    Blit(state, kStripWidth, GetSystemMetrics(SM_CYMENU));
}
BENCHMARK(BM_StripBlit);

void BM_DrawMenuBarStrip(benchmark::State& state) {
    HWND hwnd = MenuWindow();
    const int height = GetSystemMetrics(SM_CYMENU);
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bitmap = CreateBitmap(kStripWidth, height, 1, 32, nullptr);
    SelectObject(dc, bitmap);
    const RECT strip{0, 0, kStripWidth, height};
    for (auto _ : state) {
        DrawMenuBarStrip(hwnd, dc, strip);
        benchmark::DoNotOptimize(win::testing::SurfacePixel(dc, 1, 1));
    }
    DeleteDC(dc);
    DeleteObject(bitmap);
    DestroyWindow(hwnd);
}
BENCHMARK(BM_DrawMenuBarStrip);

void BM_PopupBlit(benchmark::State& state) {
    win::testing::ResetPlatformState();
    Blit(state, kPopupWidth, kPopupHeight);
}
BENCHMARK(BM_PopupBlit);

// Alt+F opens File: the popup is made and painted; with no input to come
// the menu closes at once.
void BM_OpenFilePopup(benchmark::State& state) {
    HWND hwnd = MenuWindow();
    for (auto _ : state) SendMessage(hwnd, WM_SYSCOMMAND, SC_KEYMENU, 'f');
    DestroyWindow(hwnd);
}
BENCHMARK(BM_OpenFilePopup);

}  // namespace
BENCHMARK_MAIN();
