// Device contexts for the selections' drawing, each given back when its
// scope ends: the window's with the main palette, and a memory one holding
// a bitmap. Palettes are selected on 8-bit displays only.
#pragma once

#include "display/palette.h"
#include "host/window_helpers.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/memory_dc.h"

class WindowPaletteDC {
public:
    explicit WindowPaletteDC(win::HWND window) : window_(window), dc_(win::GetDC(window)) {
        if (dc_ && MainPalette) palette_ = SelectRealizePalette(dc_, MainPalette, win::FALSE);
    }
    ~WindowPaletteDC() {
        if (!dc_) return;
        if (palette_ && palette_ != MainPalette) win::SelectPalette(dc_, palette_, win::FALSE);
        win::ReleaseDC(window_, dc_);
    }
    WindowPaletteDC(const WindowPaletteDC&) = delete;
    WindowPaletteDC& operator=(const WindowPaletteDC&) = delete;
    win::HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != 0; }

private:
    win::HWND window_;
    win::HDC dc_;
    win::HPALETTE palette_ = 0;
};

// A memory DC holding a bitmap, with the main palette on 8-bit displays.
class BitmapDC : public win::MemoryDC {
public:
    BitmapDC(win::HDC like, win::HBITMAP bitmap)
        : MemoryDC(like, bitmap, MainPalette && GetScreenDepth() == 8 ? MainPalette : 0) {}
};
