// The menu bar on the desktop: the SDL window of a top-level window with a
// menu shows the menu's strip above the client area (the mouse on it is the
// menu bar's), and the popups of an open menu are SDL popup menus that
// never take the focus.
#include <cstring>
#include <vector>

#include "platform/win/controls/menus.h"
#include "platform/win/desktop/desktop_sdl.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/memory_dc.h"
#include "platform/win/windows/window.h"
#include "platform/win/windows/window_internal.h"

namespace win::desktop {

int MenuStripHeight(HWND hwnd) {
    const detail::Window* w = detail::Find(hwnd);
    return w && w->menu && !(w->style & WS_CHILD) ? GetSystemMetrics(SM_CYMENU) : 0;
}

POINT ShownOrigin(HWND hwnd) {
    POINT p{0, 0};
    ClientToScreen(hwnd, &p);
    p.y -= MenuStripHeight(hwnd);
    return p;
}

void AddMenuStrip(HWND hwnd, std::vector<uint32_t>* frame, int width, int* height) {
    const int strip = MenuStripHeight(hwnd);
    if (strip <= 0 || width <= 0) return;
    MemoryDC memory(0);
    const uint8_t* pixels = TopDownSection(memory, width, strip);
    if (!pixels) return;
    DrawMenuBarStrip(hwnd, memory.get(), RECT{0, 0, width, strip});
    frame->insert(frame->begin(), size_t(width) * size_t(strip), 0);
    // Each pixel is blue, green, red and a spare byte.
    for (size_t i = 0; i < size_t(width) * size_t(strip); ++i, pixels += 4)
        (*frame)[i] = uint32_t(pixels[2]) << 16 | uint32_t(pixels[1]) << 8 | pixels[0];
    *height += strip;
}

const uint8_t* TopDownSection(MemoryDC& memory, int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory.get(), &info, DIB_RGB_COLORS, &bits, 0, 0);
    memory.Take(bitmap);
    return bitmap ? static_cast<const uint8_t*>(bits) : nullptr;
}

bool IsMenuPopup(HWND hwnd) {
    char name[16];
    return GetClassName(hwnd, name, sizeof name) > 0 && std::strcmp(name, "#32768") == 0;
}

}  // namespace win::desktop
