// Transitions on the headless display: a window of black, a source bitmap
// of coloured stripes (never black), the simulated clock at 0, and the
// frames the engine shows recorded as the part of the window that is new.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "display/display_fixture.h"
#include "display/screen_bitmap.h"
#include "display/transition.h"
#include "host/ticks.h"
#include "host/window_helpers.h"
#include "platform/win/system/clock.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/memory_dc.h"

class TransitionTest : public DisplayTest {
protected:
    void TearDown() override {
        gTransitionFrameHook = nullptr;
        gFrameTest = nullptr;
        DisplayTest::TearDown();
    }

    // Window and card of width x height; the window black, the source
    // striped.
    void Start(int depth, int width, int height) {
        StartDisplay(depth, width, height);
        SetScreenDepth(depth);
        width_ = width;
        height_ = height;
        win::HDC dc = win::GetDC(window_);
        win::RECT all{0, 0, width, height};
        Fill(dc, all, win::RGB(0, 0, 0));
        black_ = win::testing::SurfacePixel(dc, 0, 0);
        win::ReleaseDC(window_, dc);
        {
            win::MemoryDC screen(0, GetScreenBitmap());
            const win::HDC memory = screen.get();
            Fill(memory, win::RECT{0, 0, width, height + 2}, win::RGB(255, 255, 255));
            for (int x = 0; x < width; x += 5) Fill(memory, win::RECT{x, 0, x + 2, height + 2}, win::RGB(255, 0, 0));
            for (int y = 0; y < height + 2; y += 7) Fill(memory, win::RECT{0, y, width, y + 1}, win::RGB(0, 0, 255));
        }
        win::testing::SetClock(0);
        frames_.clear();
        frameCount_ = 0;
        gFrameTest = this;
        gTransitionFrameHook = [] { gFrameTest->OnFrame(); };
    }

    static void Fill(win::HDC dc, const win::RECT& r, win::COLORREF c) {
        win::HBRUSH brush = win::CreateSolidBrush(c);
        win::FillRect(dc, &r, brush);
        win::DeleteObject(brush);
    }

    // Runs a transition; answers the ticks it took.
    uint32_t Run(int id, int speed, const win::RECT& r) {
        uint32_t start = TickCount();
        DoTransition(int16_t(id), int16_t(speed), window_, &r, GetScreenBitmap(), 0);
        return TickCount() - start;
    }

    uint32_t Pixel(int x, int y) const {
        win::HDC dc = win::GetDC(window_);
        uint32_t p = win::testing::SurfacePixel(dc, x, y);
        win::ReleaseDC(window_, dc);
        return p;
    }
    bool Shown(int x, int y) const { return Pixel(x, y) != black_; }

    // The bounding box of what is shown, empty when nothing is.
    win::RECT ShownBox() const {
        win::RECT box{width_, height_, 0, 0};
        win::HDC dc = win::GetDC(window_);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                if (win::testing::SurfacePixel(dc, x, y) != black_) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x + 1);
                    box.bottom = std::max(box.bottom, y + 1);
                }
        win::ReleaseDC(window_, dc);
        if (box.right <= box.left) box = win::RECT{0, 0, 0, 0};
        return box;
    }

    // The window is the source inside r and black outside; answers the
    // first pixel that differs, or none.
    ::testing::AssertionResult SourceInsideOnly(const win::RECT& r) const {
        win::HDC dc = win::GetDC(window_);
        win::HBITMAP source = GetScreenBitmap();
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                uint32_t want = inside ? win::testing::SurfacePixel(source, x, y) : black_;
                if (win::testing::SurfacePixel(dc, x, y) != want) {
                    win::ReleaseDC(window_, dc);
                    return ::testing::AssertionFailure()
                           << "pixel " << x << "," << y << (inside ? " inside" : " outside");
                }
            }
        win::ReleaseDC(window_, dc);
        return ::testing::AssertionSuccess();
    }

    // Called at every frame with its 1-based number.
    std::function<void(int)> onFrame_;
    int frameCount_ = 0;
    std::vector<uint32_t> frames_;  // the tick of each frame
    int width_ = 0, height_ = 0;
    uint32_t black_ = 0;

private:
    void OnFrame() {
        ++frameCount_;
        frames_.push_back(TickCount());
        if (onFrame_) onFrame_(frameCount_);
    }
    static inline TransitionTest* gFrameTest = nullptr;
};
