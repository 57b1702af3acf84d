// A capture preview frame of FFmpeg's test picture (320 x 240): converted
// to bottom-up BGR rows and drawn into the capture window, beside a blit of
// the window's rectangle from a memory bitmap; and a whole preview tick
// (the frame taken from the driver too).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/capture/capture_device.h"
#include "platform/capture/video_capture.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/clock.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"

namespace {

// Times the steps of a capture preview apart and together. ConvertAndDraw() reads one frame and
// then converts it, draws it or does both in the loop, without going back to the driver.
// BM_PreviewTick() runs the real capture window instead, so taking the frame is part of its time.
// BM_BlitOfTheRect() is the floor to compare with. They share the window from Window() and one
// picture size.
constexpr int kW = 320, kH = 240;

// Has to run before the drivers are listed or connected. The picture asked for is as large as kW
// by kH, so converting it needs no scaling.
void UseTestPicture() {
    setenv("SW_CAPTURE_FORMAT", "lavfi", 1);
    setenv("SW_CAPTURE_INPUT", "testsrc=size=320x240:rate=15", 1);
}

// Made on the first call and then shared by the benchmarks, so the cost of creating it stays out
// of their loops.
win::HWND Window() {
    static win::HWND window =
        win::CreateWindowEx(0, "STATIC", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, kW, kH, 0, 0, 0, nullptr);
    return window;
}

void BM_BlitOfTheRect(benchmark::State& state) {
    win::HDC dc = win::GetDC(Window());
    win::HDC mem = win::CreateCompatibleDC(dc);
    win::HBITMAP bitmap = win::CreateCompatibleBitmap(dc, kW, kH);
    win::HGDIOBJ old = win::SelectObject(mem, bitmap);
    for (auto _ : state) win::BitBlt(dc, 0, 0, kW, kH, mem, 0, 0, win::SRCCOPY);
    // The old bitmap goes back first, because a bitmap still selected into a DC cannot be deleted.
    win::SelectObject(mem, old);
    win::DeleteObject(bitmap);
    win::DeleteDC(mem);
    win::ReleaseDC(Window(), dc);
    state.SetItemsProcessed(state.iterations());
}

// What the frame's conversion takes (0) or its drawing (1) or both (2).
void ConvertAndDraw(benchmark::State& state, int what) {
    UseTestPicture();
    std::string why;
    const std::vector<capture::Driver> drivers = capture::ListDrivers();
    auto device = drivers.empty() ? nullptr : capture::Device::Open(drivers[0], &why);
    if (!device || !device->ReadFrame()) {
        state.SkipWithError("no capture driver");
        return;
    }
    // A DIB row is padded to a multiple of 4 bytes; 320 x 3 is 960, which needs no padding, so the
    // buffer is 230400 bytes.
    const size_t rowBytes = win::DIBRowBytes(24, kW);
    std::vector<uint8_t> rows(rowBytes * kH);
    win::BITMAPINFO info;
    info.bmiHeader.biWidth = kW;
    // A positive height means the rows run from the bottom up, the order in which ConvertBGR()
    // fills the buffer.
    info.bmiHeader.biHeight = kH;
    info.bmiHeader.biBitCount = 24;
    win::HDC dc = win::GetDC(Window());
    // Done once outside the timing, so that the run that only draws has a real frame in the buffer
    // and not zeros.
    device->ConvertBGR(kW, kH, rows.data(), rowBytes);
    for (auto _ : state) {
        // With 0 only this line runs, with 1 only the next, with 2 both.
        if (what != 1) device->ConvertBGR(kW, kH, rows.data(), rowBytes);
        if (what != 0) win::SetDIBitsToDevice(dc, 0, 0, kW, kH, 0, 0, 0, kH, rows.data(), &info, win::DIB_RGB_COLORS);
    }
    win::ReleaseDC(Window(), dc);
    state.SetItemsProcessed(state.iterations());
}

void BM_ConvertAFrame(benchmark::State& state) { ConvertAndDraw(state, 0); }
void BM_DrawAFrame(benchmark::State& state) { ConvertAndDraw(state, 1); }
void BM_ConvertAndDrawAFrame(benchmark::State& state) { ConvertAndDraw(state, 2); }

void BM_PreviewTick(benchmark::State& state) {
    UseTestPicture();
    win::HWND capture =
        win::capCreateCaptureWindow("bench", win::WS_CHILD | win::WS_VISIBLE, 0, 0, kW, kH, Window(), 0);
    if (!win::SendMessage(capture, win::WM_CAP_DRIVER_CONNECT, 0, 0)) {
        state.SkipWithError("no capture driver");
        return;
    }
    // Both the rate and the clock step below are 16 ms, so each round makes one more preview tick
    // due. The test clock is moved by hand, so no time is spent waiting.
    win::SendMessage(capture, win::WM_CAP_SET_PREVIEWRATE, 16, 0);
    win::SendMessage(capture, win::WM_CAP_SET_PREVIEW, win::TRUE, 0);
    for (auto _ : state) {
        win::testing::AdvanceClock(16);
        // Empties the queue, so the tick and the paints it causes are handled within the round
        // that set them off.
        win::MSG m;
        while (win::PeekMessage(&m, 0, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&m);
    }
    // Destroys the child alone; the shared parent from Window() stays for the other benchmarks.
    win::DestroyWindow(capture);
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_BlitOfTheRect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertAFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawAFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvertAndDrawAFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreviewTick)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
