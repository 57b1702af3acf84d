// Device contexts for the selections' drawing, each given back when its
// scope ends: the window's with the main palette, and a memory one holding
// a bitmap. Palettes are selected on 8-bit displays only.
#pragma once

#include "display/palette.h"
#include "host/window_helpers.h"
#include "platform/win/drawing/gdi.h"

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

class BitmapDC {
public:
    BitmapDC(win::HDC like, win::HBITMAP bitmap) : dc_(win::CreateCompatibleDC(like)) {
        if (!dc_) return;
        if (MainPalette && GetScreenDepth() == 8) palette_ = win::SelectPalette(dc_, MainPalette, win::FALSE);
        if (bitmap) bitmap_ = win::SelectObject(dc_, bitmap);
    }
    ~BitmapDC() {
        if (!dc_) return;
        if (bitmap_) win::SelectObject(dc_, bitmap_);
        if (palette_) win::SelectPalette(dc_, palette_, win::FALSE);
        win::DeleteDC(dc_);
    }
    BitmapDC(const BitmapDC&) = delete;
    BitmapDC& operator=(const BitmapDC&) = delete;
    win::HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != 0; }

private:
    win::HDC dc_;
    win::HGDIOBJ bitmap_ = 0;
    win::HPALETTE palette_ = 0;
};
