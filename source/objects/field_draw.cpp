/*
 * Draws a text field from its display-list node: fill and frame, then the scroll bar, then the
 * text through the engine, each over the last. Arrows and thumb are placed from the node's
 * rectangle and field.scroll. For a transparent field ReinstallFieldHooks swaps the engine's erase
 * procedure for TransparentFieldHook, which copies what lies behind the field into the engine's
 * buffer. The engine's own procedure is kept in one shared variable so that it can be put back.
 */
#include "objects/field_draw.h"

#include "display/palette.h"
#include "display/picture_files.h"
#include "display/screen_bitmap.h"
#include "host/player_globals.h"
#include "objects/field_record.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/memory_dc.h"
#include "platform/win/windows/window.h"

namespace fr = field_record;

namespace {

const win::COLORREF kLightGrey = win::RGB(192, 192, 192);
const win::COLORREF kGrey = win::RGB(128, 128, 128);
const win::COLORREF kWhite = win::RGB(255, 255, 255);

// The engine's own erase hook, the same for every document.
pg_erase_hook gEngineEraseHook = nullptr;

void FillArea(win::HDC hdc, int left, int top, int right, int bottom, win::COLORREF colour) {
    win::HBRUSH brush = win::CreateSolidBrush(colour);
    win::RECT r{left, top, right, bottom};
    win::FillRect(hdc, &r, brush);
    win::DeleteObject(brush);
}

// A rectangle in the current pen with a solid brush of colour.
void GreyRectangle(win::HDC hdc, int left, int top, int right, int bottom) {
    win::HBRUSH brush = win::CreateSolidBrush(kLightGrey);
    win::HGDIOBJ old = win::SelectObject(hdc, brush);
    win::Rectangle(hdc, left, top, right, bottom);
    win::SelectObject(hdc, old);
    win::DeleteObject(brush);
}

win::HPALETTE FieldPalette() { return CardPalette ? CardPalette : MainPalette; }

}  // namespace

int GetScrollBarWidth() { return win::GetSystemMetrics(win::SM_CXVSCROLL); }

int SystemArrowHeight() { return win::GetSystemMetrics(win::SM_CYVSCROLL); }

int ScrollArrowHeight(const DataBaseNode* node) {
    const int a = SystemArrowHeight();
    const int height = node->rect.bottom - node->rect.top;
    // With system arrows of 17, a field 30 high gets arrows of 15, so the two meet without
    // overlapping.
    return height < 2 * a ? height / 2 : a;
}

int ScrollThumbShown(const DataBaseNode* node) {
    // The thumb needs more than 3.5 arrow heights; doubling keeps the test in whole numbers. With
    // arrows of 17, a field of 60 shows it (120 > 119) and one of 59 does not.
    return 2 * (node->rect.bottom - node->rect.top) > 7 * SystemArrowHeight() ? 1 : 0;
}

void DrawArrowBitmap(win::HDC hdc, int x, int y, int height, win::HBITMAP bitmap) {
    win::BITMAP bm;
    if (!bitmap || !win::GetObject(bitmap, sizeof bm, &bm)) return;
    win::MemoryDC dc(hdc, bitmap);
    if (!dc) return;
    if (height < SystemArrowHeight())
        win::StretchBlt(hdc, x, y, bm.bmWidth, height, dc.get(), 0, 0, bm.bmWidth, bm.bmHeight, win::SRCCOPY);
    else
        win::BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, dc.get(), 0, 0, win::SRCCOPY);
}

void DrawPressedArrow(win::HDC hdc, const DataBaseNode* node, int down, int pressed) {
    const int a = ScrollArrowHeight(node);
    const int x0 = node->rect.right - GetScrollBarWidth();
    const int y = down ? node->rect.bottom - a : node->rect.top;
    int which = down ? (pressed ? kArrowDownPressed : kArrowDown) : (pressed ? kArrowUpPressed : kArrowUp);
    DrawArrowBitmap(hdc, x0, y, a, GetScrollArrow(which));
}

void DrawFieldArrows(win::HDC hdc, const DataBaseNode* node) {
    const win::RECT& r = node->rect;
    GreyRectangle(hdc, r.right - GetScrollBarWidth(), r.top, r.right, r.bottom);
    DrawPressedArrow(hdc, node, 0, 0);
    DrawPressedArrow(hdc, node, 1, 0);
}

void DrawFieldThumb(win::HDC hdc, const DataBaseNode* node) {
    if (!ScrollThumbShown(node)) return;
    const win::RECT& r = node->rect;
    const int x0 = r.right - GetScrollBarWidth();
    const int h = SystemArrowHeight();
    // The page area is filled first, which wipes the thumb's old position. The fill has no border,
    // so the left edge is drawn again as a line.
    FillArea(hdc, x0, r.top + h, r.right, r.bottom - h, kLightGrey);
    win::MoveToEx(hdc, x0, r.top + h, nullptr);
    win::LineTo(hdc, x0, r.bottom - h);
    // field.scroll is the thumb's distance in pixels below the up arrow, not the engine's scroll
    // value.
    const int y0 = r.top + h + node->field.scroll;
    const int y1 = y0 + h;
    GreyRectangle(hdc, x0, y0, r.right, y1);
    FillArea(hdc, x0 + 1, y0 + 1, r.right - 1, y0 + 3, kWhite);
    FillArea(hdc, x0 + 1, y0 + 1, x0 + 3, y1 - 1, kWhite);
    FillArea(hdc, r.right - 3, y0 + 1, r.right, y1, kGrey);
    FillArea(hdc, x0 + 1, y1 - 3, r.right - 1, y1, kGrey);
}

void DrawField(win::HDC hdc, DataBaseHandle handle) {
    DataBaseNode* node = LockNode(handle);
    if (!node) return;
    if (node->kind != kFieldKind) {
        UnlockNode(handle);
        return;
    }
    const FieldNodeData& f = node->field;
    const bool transparent = (f.objectFlags & fr::kFlagTransparent) != 0;
    win::HPALETTE palette = FieldPalette(), oldPalette = 0;
    const bool offscreen = OffscreenObjectDraw && palette;
    if (offscreen) {
        oldPalette = win::SelectPalette(hdc, palette, win::FALSE);
        win::RealizePalette(hdc);
        pgSetDevicePalette(f.text, palette);
    }
    // fill stays 0 for a transparent field, so the stock brush used in its place is not deleted
    // below.
    win::HBRUSH fill = transparent ? 0 : win::CreateSolidBrush(IndexToColorRef(f.fillColour));
    win::HGDIOBJ oldBrush = win::SelectObject(hdc, transparent ? win::GetStockObject(win::NULL_BRUSH) : fill);
    win::HGDIOBJ oldPen =
        win::SelectObject(hdc, win::GetStockObject((f.fieldFlags & fr::kFieldFrame) ? win::BLACK_PEN : win::NULL_PEN));
    win::Rectangle(hdc, node->rect.left, node->rect.top, node->rect.right, node->rect.bottom);
    if (f.fieldFlags & fr::kFieldScrollBar) {
        DrawFieldArrows(hdc, node);
        DrawFieldThumb(hdc, node);
    }
    // The old pen and brush go back first, because a brush must not be deleted while it is
    // selected into a device context.
    win::SelectObject(hdc, oldPen);
    win::SelectObject(hdc, oldBrush);
    if (fill) win::DeleteObject(fill);
    // Copied out before the unlock, since f refers into the node and must not be used after it.
    const pg_ref pg = f.text;
    UnlockNode(handle);
    if (pg) {
        win::HDC saving = GetSaveGfileDC();
        win::HDC previous = pgSetDrawingDevice(pg, saving ? saving : hdc);
        // The field counts as active only during pgDisplay. SetActiveField merely stores the
        // handle, so neither highlight nor tracking changes.
        DataBaseHandle active = GetActiveField();
        SetActiveField(handle);
        pgDisplay(pg, nullptr, 0, 0, nullptr, transparent ? kPgDrawTransparent : kPgDrawOpaque);
        SetActiveField(active);
        pgReleaseDrawingDevice(pg, previous);
    }
    if (offscreen) {
        win::SelectPalette(hdc, oldPalette, win::FALSE);
        pgSetDevicePalette(pg, MainPalette);
    }
}

void TransparentFieldHook(pg_ref pg, const pg_rect* area, int32_t verb) {
    if (verb != 0 || !area) return;
    win::RECT r;
    PgRectToRect(area, &r);
    win::HDC target = pgGetOffscreenDevice(pg);
    if (!target) return;
    // The save DC comes first, then the player window during a repaint, then the screen DC. The
    // last two are also kept in variables of their own, so that each is released by its matching
    // call and the save DC by none.
    win::HDC window = 0, screen = 0, source = GetSaveGfileDC();
    if (!source && gDrawingToWindow) source = window = win::GetDC(gPlayerWindow);
    if (!source) source = screen = GetScreenDC(0);
    // The buffer's origin stands for the area's corner: an area starting at (40, 60) is read from
    // there and written to (0, 0).
    if (source) win::BitBlt(target, 0, 0, r.right - r.left, r.bottom - r.top, source, r.left, r.top, win::SRCCOPY);
    if (window) win::ReleaseDC(gPlayerWindow, window);
    if (screen) ReleaseScreenDC(screen);
}

void ReinstallFieldHooks(DataBaseNode* node) {
    if (!node || !node->field.text) return;
    pg_hooks hooks;
    pgGetHooks(node->field.text, &hooks);
    // On a repeated call the hook found may already be TransparentFieldHook; saving that one would
    // lose the way back to the opaque erase.
    if (hooks.erase_proc && hooks.erase_proc != TransparentFieldHook) gEngineEraseHook = hooks.erase_proc;
    node->field.hook = gEngineEraseHook ? 1 : 0;
    if (node->field.objectFlags & fr::kFlagTransparent)
        hooks.erase_proc = TransparentFieldHook;
    else if (gEngineEraseHook)
        hooks.erase_proc = gEngineEraseHook;
    pgSetHooks(node->field.text, &hooks);
}
