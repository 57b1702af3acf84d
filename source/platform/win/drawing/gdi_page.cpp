// Printers' pages: a DC on a raster of its own at the printer's resolution,
// drawn on by every drawing call as any memory DC is.
#include <cstring>

#include "platform/win/drawing/gdi_internal.h"

namespace win {

using namespace gdi;

namespace {

Surface* PageSurface(HDC hdc) {
    DC* dc = FindDC(hdc);
    Bitmap* page = dc && dc->page ? FindBitmap(dc->page) : nullptr;
    return page ? &page->surface : nullptr;
}

}  // namespace

HDC CreatePageDC(int width, int height, int dpiX, int dpiY, void (*deleted)(HDC)) {
    if (width <= 0 || height <= 0 || dpiX <= 0 || dpiY <= 0) return 0;
    BITMAPINFO info;
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // rows top-down, as a page is read
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HBITMAP raster = CreateDIBSection(0, &info, DIB_RGB_COLORS, nullptr, 0, 0);
    if (!raster) return 0;
    HDC hdc = CreateCompatibleDC(0);
    DC* dc = FindDC(hdc);
    if (!dc) {
        DeleteObject(raster);
        return 0;
    }
    SelectObject(hdc, raster);
    dc->page = raster;
    dc->pageDpiX = dpiX;
    dc->pageDpiY = dpiY;
    dc->pageDeleted = deleted;
    ClearPage(hdc);
    return hdc;
}

bool GetPagePixels(HDC hdc, PagePixels* out) {
    const Surface* s = PageSurface(hdc);
    if (!s || !out) return false;
    out->bits = s->bits;
    out->stride = s->stride;
    out->width = s->width;
    out->height = s->height;
    return true;
}

BOOL ClearPage(HDC hdc) {
    Surface* s = PageSurface(hdc);
    if (!s) return FALSE;
    std::memset(s->bits, 0xFF, s->stride * size_t(s->height));
    return TRUE;
}

}  // namespace win
