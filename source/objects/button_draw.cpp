/*
 * Paints display-list buttons through GDI and builds the shapes used for the object mask, hit
 * testing and hiliting. DrawButton, DrawButtonMask and MakeButtonRegion take the places of icon
 * and name from ButtonIconLayout, fed with the height of "M" in the system font, so picture, mask
 * and region agree on them. That same height serves as the corner size of the rounded shapes.
 * HiliteButton and InvertButtonOutline only invert pixels, so they rely on being called in pairs.
 */
#include "objects/button_draw.h"
#include "objects/objects_state.h"

#include <cstring>

#include "display/icons.h"
#include "display/palette.h"
#include "display/zoom_view.h"
#include "host/memory_helpers.h"
#include "host/player_globals.h"
#include "host/window_helpers.h"
#include "objects/tool_state.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/memory_dc.h"
#include "platform/win/system/memory.h"
#include "platform/win/drawing/system_look.h"
#include "platform/win/win_types.h"

namespace {

constexpr win::DWORD kClearWhereSet = 0x00220326;  // destination AND NOT source

win::HGLOBAL gButtonBlock = 0;

// Stops at the first zero, and at the latest one byte before the end of the field, so a name
// without a terminator cannot run past it.
int NameLength(const ButtonNodeData& b) {
    int n = 0;
    while (n < int(sizeof b.name) - 1 && b.name[n]) ++n;
    return n;
}

// Measures in whatever font hdc holds, so the caller selects the system font first. An empty name
// gives 0.
int NameWidth(win::HDC hdc, const ButtonNodeData& b) {
    win::SIZE size{};
    int n = NameLength(b);
    if (n) win::GetTextExtentPoint32(hdc, b.name, n, &size);
    return size.cx;
}

// Layout, picture, mask and region all ask here, so an icon whose size comes back as 0 counts as
// no icon in each of them.
bool DrawsIcon(const ButtonNodeData& b) { return b.hasIcon && b.icon && GetIconSize(b.icon); }

// Integer halving rounds down for an odd width: left 10 and right 21 give 15.
int CentreX(const win::RECT& r) { return r.left + (r.right - r.left) / 2; }

// Combines a one-bit bitmap with hdc at the button's top-left corner, in
// the bitmap's own size; its set pixels come in as white, the rest black.
void BlitButtonBitmap(win::HDC hdc, const DataBaseNode* node, win::HBITMAP bitmap, int width, int height,
                      win::DWORD rop) {
    win::MemoryDC dc(hdc, bitmap);
    if (!dc) return;
    // When a one-bit bitmap is copied to a colour context, GDI paints its 1 bits in the background
    // colour and its 0 bits in the text colour. White and black make the raster operation work on
    // pure masks; the old colours go back because the caller may still draw text.
    win::COLORREF oldBk = win::SetBkColor(hdc, win::RGB(255, 255, 255));
    win::COLORREF oldText = win::SetTextColor(hdc, win::RGB(0, 0, 0));
    win::BitBlt(hdc, node->rect.left, node->rect.top, width, height, dc.get(), 0, 0, rop);
    win::SetBkColor(hdc, oldBk);
    win::SetTextColor(hdc, oldText);
}

// A null bitmap, or one GetObject fails on, gives 0 by 0, and the blit that follows then covers
// nothing.
void BitmapSize(win::HBITMAP bitmap, int* width, int* height) {
    win::BITMAP bm;
    *width = *height = 0;
    if (bitmap && win::GetObject(bitmap, sizeof bm, &bm)) {
        *width = bm.bmWidth;
        *height = bm.bmHeight;
    }
}

// The shadowed rectangle of shape 3: its face and the two-pixel shadow.
void DrawShadowRect(win::HDC hdc, const win::RECT& r) {
    // Rectangle and LineTo leave out their end coordinates. For a rectangle 0,0 to 100,50 the face
    // covers x 0 to 97 and y 0 to 47; the shadow adds rows 49 and 48 from x 2 to 99, and columns
    // 99 and 98 from y 2 to 48.
    win::Rectangle(hdc, r.left, r.top, r.right - 2, r.bottom - 2);
    for (int i = 0; i < 2; ++i) {
        win::MoveToEx(hdc, r.left + 2, r.bottom - i - 1, nullptr);
        win::LineTo(hdc, r.right, r.bottom - i - 1);
        win::MoveToEx(hdc, r.right - i - 1, r.top + 2, nullptr);
        win::LineTo(hdc, r.right - i - 1, r.bottom - 1);
    }
}

// Shapes 2 and 3, the same in the picture and in the mask.
void DrawRectFrame(win::HDC hdc, uint16_t style, const win::RECT& r) {
    // Other styles draw nothing, which lets DrawButtonMask send the transparent and masked styles
    // here too.
    if (style == 2)
        win::Rectangle(hdc, r.left, r.top, r.right, r.bottom);
    else if (style == 3)
        DrawShadowRect(hdc, r);
}

// Frames of transparent buttons show only while editing on the card itself.
bool ShowsEditingFrame(win::HWND targetWindow) {
    return targetWindow && targetWindow == gPlayerWindow && GetObjectFrameMode() && GetZoomFactor() == 1;
}

// Picture and mask share this placing, including the cut of the icon's top to a whole pixel, so
// the two cannot drift apart.
void DrawIconAtItsPlace(win::HDC hdc, const DataBaseNode* node, int lineHeight, bool mask) {
    double iconTop = 0;
    int iconWidth = 0, iconHeight = 0;
    ButtonIconLayout(node, lineHeight, &iconTop, &iconWidth, &iconHeight);
    int x = CentreX(node->rect) - iconWidth / 2;
    if (mask)
        DrawIconMask(hdc, node->button.icon, x, int(iconTop));
    else
        DrawIconImage(hdc, node->button.icon, x, int(iconTop));
}

}  // namespace

// The font is selected only for the measurement and the old one put back. A failed measurement
// gives 0, as size starts out zeroed.
int ButtonLineHeight(win::HDC hdc) {
    win::HFONT font = GetSystemFontHandle();
    win::HGDIOBJ old = font ? win::SelectObject(hdc, font) : 0;
    win::SIZE size{};
    win::GetTextExtentPoint32(hdc, "M", 1, &size);
    if (old) win::SelectObject(hdc, old);
    return size.cy;
}

// Worked example: top 0, bottom 100, a 32 by 32 icon, line height 16 and a shown name. The block
// is 32 + 24 = 56 high, so the icon starts at 22 and the name at 22 + 32 + 8 = 62, ending at 78,
// the foot of the block. Without an icon the name starts at (100 - 16) / 2 = 42.
double ButtonIconLayout(const DataBaseNode* node, int lineHeight, double* iconTop, int* iconWidth, int* iconHeight) {
    const ButtonNodeData& b = node->button;
    const win::RECT& r = node->rect;
    *iconTop = r.top;
    *iconWidth = *iconHeight = 0;
    if (!DrawsIcon(b)) return r.top + (r.bottom - r.top - lineHeight) / 2;
    // The icon's size comes packed: width in the low word, height in the high word.
    uint32_t size = GetIconSize(b.icon);
    *iconWidth = int(size & 0xFFFF);
    *iconHeight = int(size >> 16);
    // The one and a half lines are a gap of half a line under the icon and the line of the name
    // itself.
    double block = b.showName ? *iconHeight + 1.5 * lineHeight : *iconHeight;
    *iconTop = r.top + ((r.bottom - r.top) - block) / 2;
    return *iconTop + *iconHeight + lineHeight / 2.0;
}

// The corner value is the full width of the corner ellipse, so each curve takes up half of it. The
// two lines keep to the straight stretches: with left 0, right 100 and corner 16 the bottom one
// covers x 7 to 92.
void DrawShadowRoundRect(win::HDC hdc, int left, int top, int right, int bottom, int corner) {
    win::RoundRect(hdc, left, top, right, bottom, corner, corner);
    win::MoveToEx(hdc, left + corner / 2 - 1, bottom - 1, nullptr);
    win::LineTo(hdc, right - corner / 2 + 1, bottom - 1);
    win::MoveToEx(hdc, right - 1, top + corner / 2 - 1, nullptr);
    win::LineTo(hdc, right - 1, bottom - corner / 2 + 1);
}

void DrawButton(win::HDC hdc, DataBaseNode* node, win::HWND targetWindow) {
    if (!hdc || !node || node->button.notDrawn) return;
    const ButtonNodeData& b = node->button;
    const win::RECT& r = node->rect;
    // Everything selected or set below, the clip included, is undone by the one RestoreDC at the
    // end, so the branches need not put back brushes, font or colours.
    int saved = win::SaveDC(hdc);
    win::SetBkMode(hdc, win::TRANSPARENT);
    win::SetTextColor(hdc, IndexToColorRef(b.textColour));
    win::HBRUSH brush = win::CreateSolidBrush(IndexToColorRef(b.fillColour));
    if (brush) win::SelectObject(hdc, brush);
    if (win::HFONT font = GetSystemFontHandle()) win::SelectObject(hdc, font);
    win::SelectObject(hdc, win::GetStockObject(win::BLACK_PEN));
    win::SIZE m{};
    win::GetTextExtentPoint32(hdc, "M", 1, &m);
    int lineHeight = m.cy;
    int corner = lineHeight;
    switch (b.style) {
    case 0: DrawShadowRoundRect(hdc, r.left, r.top, r.right, r.bottom, corner); break;
    case 1: {
        // A wide pen is centred on the outline, so the inset of 2 keeps the outer half of its 4
        // pixels within the rectangle. The pen is swapped back before the inner button is drawn,
        // which therefore gets the thin black one.
        win::HPEN border = win::CreatePen(win::PS_SOLID, 4, win::GetSysColor(win::COLOR_WINDOWFRAME));
        win::HGDIOBJ oldPen = border ? win::SelectObject(hdc, border) : 0;
        win::RoundRect(hdc, r.left + 2, r.top + 2, r.right - 2, r.bottom - 2, corner, corner);
        if (border) {
            win::SelectObject(hdc, oldPen);
            win::DeleteObject(border);
        }
        DrawShadowRoundRect(hdc, r.left + 6, r.top + 6, r.right - 6, r.bottom - 6, corner);
        break;
    }
    case 2:
    case 3: DrawRectFrame(hdc, b.style, r); break;
    case 4:
        if (ShowsEditingFrame(targetWindow)) {
            // The hollow brush leaves the card's picture inside the frame untouched.
            win::SelectObject(hdc, win::GetStockObject(win::HOLLOW_BRUSH));
            win::Rectangle(hdc, r.left, r.top, r.right, r.bottom);
        }
        break;
    default:
        if (b.outline && ShowsEditingFrame(targetWindow)) {
            int width = 0, height = 0;
            BitmapSize(b.outline, &width, &height);
            // Pixels set in the outline turn black and the others stay as they are.
            BlitButtonBitmap(hdc, node, b.outline, width, height, kClearWhereSet);
        }
        break;
    }
    // Keeps a wide icon or name off the left and right edges of the framed shapes. The other
    // styles have no such limit.
    if (b.style <= 3) win::IntersectClipRect(hdc, r.left + 2, r.top, r.right - 2, r.bottom);
    if (DrawsIcon(b)) DrawIconAtItsPlace(hdc, node, lineHeight, false);
    if (b.showName) {
        double iconTop = 0;
        int iconWidth = 0, iconHeight = 0;
        int y = int(ButtonIconLayout(node, lineHeight, &iconTop, &iconWidth, &iconHeight));
        // A name wider than the button starts left of it: in a rectangle from 0 to 60 a name of 80
        // pixels starts at -10, and the framed styles show only the part from 2 to 57.
        int x = CentreX(r) - NameWidth(hdc, b) / 2;
        win::TextOut(hdc, x, y, b.name, NameLength(b));
    }
    // Must come before the brush is deleted, because GDI does not delete an object still selected
    // into a context.
    win::RestoreDC(hdc, saved);
    if (brush) win::DeleteObject(brush);
}

// Uses the caller's pen and brush. The notDrawn flag is not looked at, so such a button still gets
// its shape here, and the name adds nothing to the mask.
void DrawButtonMask(win::HDC hdc, DataBaseNode* node) {
    if (!hdc || !node) return;
    const win::RECT& r = node->rect;
    int corner = ButtonLineHeight(hdc);
    switch (node->button.style) {
    case 0: win::RoundRect(hdc, r.left, r.top, r.right, r.bottom, corner, corner); break;
    case 1: win::RoundRect(hdc, r.left + 2, r.top + 2, r.right - 2, r.bottom - 2, corner, corner); break;
    default: DrawRectFrame(hdc, node->button.style, r); break;
    }
    if (DrawsIcon(node->button)) DrawIconAtItsPlace(hdc, node, corner, true);
}

// The caller owns the region returned. A plain rectangle needs no text measurements and returns
// before a context is fetched.
win::HRGN MakeButtonRegion(DataBaseNode* node) {
    if (!node) return 0;
    const win::RECT& r = node->rect;
    const ButtonNodeData& b = node->button;
    if (b.style == 2) return win::CreateRectRgn(r.left, r.top, r.right, r.bottom);
    win::HDC dc = win::GetDC(gPlayerWindow);
    win::HFONT font = GetSystemFontHandle();
    // The font stays selected until the name has been measured further down; it is put back before
    // the context is released.
    win::HGDIOBJ oldFont = dc && font ? win::SelectObject(dc, font) : 0;
    win::SIZE m{};
    if (dc) win::GetTextExtentPoint32(dc, "M", 1, &m);
    int lineHeight = m.cy;
    win::HRGN region = 0;
    if (b.style <= 1) {
        region = win::CreateRoundRectRgn(r.left, r.top, r.right + 1, r.bottom + 1, lineHeight, lineHeight);
    } else if (b.style == 3) {
        // Two rectangles shifted by 4 pixels are joined, which leaves the 4-pixel squares at the
        // top right and bottom left outside the region.
        region = win::CreateRectRgn(r.left, r.top, r.right - 4, r.bottom - 4);
        win::HRGN shadow = win::CreateRectRgn(r.left + 4, r.top + 4, r.right, r.bottom);
        if (region && shadow) win::CombineRgn(region, region, shadow, win::RGN_OR);
        if (shadow) win::DeleteObject(shadow);
    } else {
        double iconTop = 0;
        int iconWidth = 0, iconHeight = 0;
        double nameTop = ButtonIconLayout(node, lineHeight, &iconTop, &iconWidth, &iconHeight);
        int centre = CentreX(r);
        if (DrawsIcon(b))
            region = win::CreateRectRgn(centre - iconWidth / 2, int(iconTop), centre + iconWidth / 2,
                                        int(iconTop) + iconHeight);
        if (b.showName && dc) {
            int half = NameWidth(dc, b) / 2;
            int top = int(nameTop);
            win::HRGN name = win::CreateRectRgn(centre - half, top, centre + half, top + lineHeight);
            // The name's region is either merged and deleted or becomes the result itself, so
            // exactly one region is left to hand over.
            if (region && name) {
                win::CombineRgn(region, region, name, win::RGN_OR);
                win::DeleteObject(name);
            } else if (name) {
                region = name;
            }
        }
    }
    if (oldFont) win::SelectObject(dc, oldFont);
    if (dc) win::ReleaseDC(gPlayerWindow, dc);
    return region;
}

// The framed styles need node->region built beforehand; without it they show no hilite.
void HiliteButton(DataBaseNode* node, win::HWND window) {
    if (!node) return;
    win::HDC dc = win::GetDC(window);
    if (!dc) return;
    const ButtonNodeData& b = node->button;
    if (b.style <= 3) {
        if (node->region) win::InvertRgn(dc, node->region);
    } else if (b.style == 4) {
        win::InvertRect(dc, &node->rect);
    } else if (b.mask) {
        // White bits of the mask invert the pixels under them and black bits leave them alone, so
        // only the button's own shape changes.
        BlitButtonBitmap(dc, node, b.mask, node->rect.right - node->rect.left, node->rect.bottom - node->rect.top,
                         win::SRCINVERT);
    }
    win::ReleaseDC(window, dc);
}

// A mask decides before the style does. Buttons with neither a mask nor style 4 are left
// unchanged.
void InvertButtonOutline(DataBaseNode* node, win::HDC hdc) {
    if (!node || !hdc) return;
    const ButtonNodeData& b = node->button;
    if (b.mask) {
        if (b.outline)
            BlitButtonBitmap(hdc, node, b.outline, node->rect.right - node->rect.left,
                             node->rect.bottom - node->rect.top, win::SRCINVERT);
    } else if (b.style == 4) {
        // R2_NOT inverts whatever pen or brush touches, so the pen's colour does not matter, and
        // the hollow brush is needed to keep the inside from being inverted as well.
        int oldRop = win::SetROP2(hdc, win::R2_NOT);
        win::HGDIOBJ oldBrush = win::SelectObject(hdc, win::GetStockObject(win::HOLLOW_BRUSH));
        win::Rectangle(hdc, node->rect.left, node->rect.top, node->rect.right, node->rect.bottom);
        win::SelectObject(hdc, oldBrush);
        win::SetROP2(hdc, oldRop);
    }
}

void InitButtons() {
    // A repeated call keeps the block already held.
    if (!gButtonBlock) gButtonBlock = GlobalAllocOrWarn(sizeof(DataBaseNode));
}

void DisposeButtons() {
    if (gButtonBlock) win::GlobalFree(gButtonBlock);
    gButtonBlock = 0;
}

void ResetButtonDrawState() {
    if (gButtonBlock) win::GlobalFree(gButtonBlock);
    gButtonBlock = 0;
}
