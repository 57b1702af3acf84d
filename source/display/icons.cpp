#include "display/icons.h"

#include <cstring>
#include <vector>

#include "display/dib.h"
#include "display/palette.h"
#include "document/resource_store.h"
#include "host/byte_order.h"
#include "platform/win/gdi.h"

namespace {

constexpr uint32_t kIconDirHead = 6, kIconDirEntry = 16, kEntryOffset = 12;
constexpr uint32_t kInfoHeaderSize = 40;
// Far beyond any icon; keeps a stack's claim from making huge work bitmaps.
constexpr int32_t kMaxIconSide = 4096;

uint32_t RowBytes(int32_t width, uint32_t bits) { return uint32_t(((uint64_t(width) * bits + 31) / 32) * 4); }

bool Fits(uint64_t start, uint64_t length, uint32_t size) { return start <= size && length <= size - start; }

// The icon's mask as a one-bit device bitmap: rows top-down, 16-bit aligned.
win::HBITMAP MakeMaskBitmap(const IconImage& icon) {
    uint32_t rowBytes = uint32_t((icon.width + 15) / 16) * 2;
    std::vector<uint8_t> rows(size_t(rowBytes) * icon.height);
    uint32_t copy = rowBytes < icon.maskRowBytes ? rowBytes : icon.maskRowBytes;
    for (int32_t y = 0; y < icon.height; ++y)
        std::memcpy(&rows[size_t(y) * rowBytes], icon.mask + size_t(icon.height - 1 - y) * icon.maskRowBytes, copy);
    return win::CreateBitmap(icon.width, icon.height, 1, 1, rows.data());
}

bool HasBlackEntry(const IconImage& icon) {
    for (uint32_t i = 0; i < icon.colours; ++i) {
        const uint8_t* e = icon.table + 4 * i;
        if (e[0] == 0 && e[1] == 0 && e[2] == 0) return true;
    }
    return false;
}

// Four-bit pixels that name no colour of the table are shown in its last
// colour instead of whatever the device would make of them.
void ClampNibbles(const IconImage& icon, std::vector<uint8_t>* pixels) {
    uint8_t last = uint8_t(icon.colours - 1);
    for (uint8_t& b : *pixels) {
        uint8_t hi = uint8_t(b >> 4), lo = uint8_t(b & 15);
        if (hi > last) hi = last;
        if (lo > last) lo = last;
        b = uint8_t((hi << 4) | lo);
    }
}

win::HBITMAP MakeColourBitmap(win::HDC hdc, const IconImage& icon) {
    win::BITMAPINFO info;
    info.bmiHeader.biWidth = icon.width;
    info.bmiHeader.biHeight = icon.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = icon.bitsPerPixel;
    info.bmiHeader.biCompression = 0;
    uint32_t entries = icon.colours < 256 ? icon.colours : 256;
    if (icon.bitsPerPixel <= 8) {
        info.bmiHeader.biClrUsed = entries;
        for (uint32_t i = 0; i < entries; ++i) {
            const uint8_t* e = icon.table + 4 * i;
            info.bmiColors[i] = win::RGBQUAD{e[0], e[1], e[2], 0};
        }
    }
    size_t imageBytes = size_t(icon.imageRowBytes) * icon.height;
    const uint8_t* bits = icon.image;
    std::vector<uint8_t> clamped;
    if (icon.bitsPerPixel == 4 && icon.colours > 0 && icon.colours < 16 && HasBlackEntry(icon)) {
        clamped.assign(icon.image, icon.image + imageBytes);
        ClampNibbles(icon, &clamped);
        bits = clamped.data();
    }
    return win::CreateDIBitmap(hdc, &info.bmiHeader, win::CBM_INIT, bits, &info, win::DIB_RGB_COLORS);
}

// A memory context compatible with hdc holding a bitmap, in the main palette.
struct WorkDC {
    win::HDC dc = 0;
    win::HGDIOBJ oldBitmap = 0;
    win::HPALETTE oldPalette = 0;
    WorkDC(win::HDC hdc, win::HBITMAP bitmap) {
        if (!bitmap) return;
        dc = win::CreateCompatibleDC(hdc);
        if (!dc) return;
        if (MainPalette) oldPalette = win::SelectPalette(dc, MainPalette, win::FALSE);
        oldBitmap = win::SelectObject(dc, bitmap);
    }
    ~WorkDC() {
        if (!dc) return;
        win::SelectObject(dc, oldBitmap);
        if (oldPalette) win::SelectPalette(dc, oldPalette, win::FALSE);
        win::DeleteDC(dc);
    }
    WorkDC(const WorkDC&) = delete;
    WorkDC& operator=(const WorkDC&) = delete;
};

// Calls f with the icon's first image while the handle is locked; false
// when there is none to draw.
template <typename F>
bool WithIconImage(Handle icon, F f) {
    if (!icon) return false;
    HandleLock l(icon);
    IconImage image;
    if (!l || !ReadIconImage(l.get(), GetHandlSize(icon), &image)) return false;
    f(image);
    return true;
}

}  // namespace

Handle GetIconResource(uint16_t id) {
    Handle resource = GetResource(kIconType, id);
    if (!resource) return 0;
    Handle copy = resource;
    if (HandToHand(&copy) != 0) copy = 0;
    ReleaseResource(resource);
    return copy;
}

int FindIconImage(const uint8_t* iconData, uint32_t size, uint32_t* offset) {
    if (!iconData || size < kIconDirHead) return 0;
    if (GetLE16(iconData + 2) != 1) return 0;
    uint16_t count = GetLE16(iconData + 4);
    if (count == 0 || !Fits(kIconDirHead, uint64_t(count) * kIconDirEntry, size)) return 0;
    if (offset) *offset = GetLE32(iconData + kIconDirHead + kEntryOffset);
    return 1;
}

bool ReadIconImage(const uint8_t* iconData, uint32_t size, IconImage* out) {
    uint32_t offset = 0;
    if (!FindIconImage(iconData, size, &offset) || !Fits(offset, kInfoHeaderSize, size)) return false;
    const uint8_t* h = iconData + offset;
    uint32_t headerSize = GetLE32(h);
    int32_t width = int32_t(GetLE32(h + 4)), height = int32_t(GetLE32(h + 8));
    uint16_t bits = GetLE16(h + 14);
    if (headerSize < kInfoHeaderSize || !Fits(offset, headerSize, size)) return false;
    if (width <= 0 || height <= 0 || width > kMaxIconSide || height > kMaxIconSide) return false;
    if (GetLE32(h + 16) != 0) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    uint32_t colours = InfoHeaderNumColors(h);
    uint64_t table = uint64_t(offset) + headerSize;
    uint64_t image = table + uint64_t(colours) * 4;
    uint32_t imageRow = RowBytes(width, bits), maskRow = RowBytes(width, 1);
    uint64_t mask = image + uint64_t(imageRow) * uint32_t(height);
    if (!Fits(table, uint64_t(colours) * 4, size) || !Fits(image, uint64_t(imageRow) * uint32_t(height), size) ||
        !Fits(mask, uint64_t(maskRow) * uint32_t(height), size))
        return false;
    out->width = width;
    out->height = height;
    out->bitsPerPixel = bits;
    out->colours = colours;
    out->header = h;
    out->table = iconData + table;
    out->image = iconData + image;
    out->mask = iconData + mask;
    out->imageRowBytes = imageRow;
    out->maskRowBytes = maskRow;
    return true;
}

uint32_t GetIconSize(Handle icon) {
    uint32_t result = 0;
    WithIconImage(icon, [&](const IconImage& image) {
        result = (uint32_t(image.height) << 16) | (uint32_t(image.width) & 0xFFFF);
    });
    return result;
}

void DrawIconImage(win::HDC hdc, Handle icon, int x, int y) {
    if (!hdc) return;
    WithIconImage(icon, [&](const IconImage& image) {
        win::HBITMAP mask = MakeMaskBitmap(image);
        win::HBITMAP colour = MakeColourBitmap(hdc, image);
        {
            WorkDC maskDC(hdc, mask), colourDC(hdc, colour);
            if (maskDC.dc && colourDC.dc) {
                win::COLORREF oldBk = win::SetBkColor(hdc, win::RGB(255, 255, 255));
                win::COLORREF oldText = win::SetTextColor(hdc, win::RGB(0, 0, 0));
                win::BitBlt(hdc, x, y, image.width, image.height, maskDC.dc, 0, 0, win::SRCAND);
                win::SetBkColor(colourDC.dc, win::RGB(0, 0, 0));
                win::SetTextColor(colourDC.dc, win::RGB(255, 255, 255));
                win::BitBlt(colourDC.dc, 0, 0, image.width, image.height, maskDC.dc, 0, 0, win::SRCAND);
                win::BitBlt(hdc, x, y, image.width, image.height, colourDC.dc, 0, 0, win::SRCPAINT);
                win::SetBkColor(hdc, oldBk);
                win::SetTextColor(hdc, oldText);
            }
        }
        if (mask) win::DeleteObject(mask);
        if (colour) win::DeleteObject(colour);
    });
}

void DrawIconMask(win::HDC hdc, Handle icon, int x, int y) {
    if (!hdc) return;
    WithIconImage(icon, [&](const IconImage& image) {
        win::HBITMAP mask = MakeMaskBitmap(image);
        {
            WorkDC maskDC(hdc, mask);
            if (maskDC.dc) win::BitBlt(hdc, x, y, image.width, image.height, maskDC.dc, 0, 0, win::MERGEPAINT);
        }
        if (mask) win::DeleteObject(mask);
    });
}
