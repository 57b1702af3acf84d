/*
 * Lifts a rectangle of the card picture into a bitmap that floats above it, lets the user move,
 * stretch, flip, crop, scale or turn that bitmap, and finally draws it back. The state sits in
 * gFloating: rubberBand marks the drag that chooses the rectangle, active a picture at rest,
 * handle a move or resize, and keyMoving a move by the arrow keys. selRect is the settled place
 * and dragRect the place during a drag; EndDrag copies the second into the first. Undo records are
 * saved before a step deletes or replaces the bitmap, because they copy it.
 */
#include "objects/selection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "display/clip_region.h"
#include "display/dib.h"
#include "display/dib_card_screen.h"
#include "display/dib_gdi.h"
#include "display/display_list.h"
#include "display/palette.h"
#include "display/screen_bitmap.h"
#include "display/zoom_view.h"
#include "document/undo.h"
#include "host/mac_helpers.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "host/window_helpers.h"
#include "objects/clipboard.h"
#include "objects/field_draw.h"
#include "objects/masked_selection.h"
#include "objects/picture_dcs.h"
#include "objects/tool_state.h"
#include "platform/byte_order.h"
#include "platform/win/controls/cursors.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

FloatingSelection gFloating;

namespace {

constexpr uint32_t kMoveHandle = 9;
constexpr uint32_t kLassoTool = 12;
constexpr int kDash = 6;
constexpr int32_t kLongestKeyMove = 20000;
constexpr int kCut = 151, kCopy = 152, kClear = 154;

// The composing bitmap of the drag steps, kept from one step to the next.
win::HBITMAP gWork = 0;
// Compared with the card's size at each drag step, so a card of another size gets a new bitmap.
int gWorkWidth = 0, gWorkHeight = 0;

FloatingSelection& F() { return gFloating; }

bool Zoomed() { return GetZoomFactor() != 1; }

win::RECT CardRect() {
    int width = 0, height = 0, depth = 0;
    GetScreenSize(&width, &height, &depth);
    return win::RECT{0, 0, width, height};
}

int Width(const win::RECT& r) { return r.right - r.left; }
int Height(const win::RECT& r) { return r.bottom - r.top; }

void NoMemory() {
    char text[256];
    GetIndString(kStrSelectionNoMemory, text, sizeof text);
    ErrorBox(text);
}

void FreeWork() {
    SafeDeleteObject(gWork);
    gWork = 0;
    gWorkWidth = gWorkHeight = 0;
}

// Takes ownership of the bitmap and deletes the one held before. The comparison guards a call with
// the handle already held, which would otherwise be deleted and then kept. The size is read from
// the bitmap itself, and 0 clears both picture and size.
void SetPicture(win::HBITMAP bitmap) {
    if (F().picture && F().picture != bitmap) win::DeleteObject(F().picture);
    F().picture = bitmap;
    win::BITMAP bm;
    if (bitmap && win::GetObject(bitmap, sizeof bm, &bm)) {
        F().pictureWidth = bm.bmWidth;
        F().pictureHeight = bm.bmHeight;
    } else {
        F().pictureWidth = F().pictureHeight = 0;
    }
}

void DisposeUndoPicture() {
    if (F().undoPicture) DisposeHandle(F().undoPicture);
    F().undoPicture = 0;
}

// The floating picture drawn into dc at rect: at its size, or stretched
// to the rect's.
void DrawPictureAt(win::HDC dc, const win::RECT& rect, int offsetX = 0, int offsetY = 0) {
    BitmapDC picture(dc, F().picture);
    if (!picture) return;
    // The offset is the card point that lies at the DC's origin: a rect with left 50 and offsetX
    // 40 is drawn at 10. Window and screen DCs use offset 0.
    const int w = Width(rect), h = Height(rect);
    if (w == F().pictureWidth && h == F().pictureHeight) {
        win::BitBlt(dc, rect.left - offsetX, rect.top - offsetY, w, h, picture.get(), 0, 0, win::SRCCOPY);
    } else {
        // COLORONCOLOR drops surplus rows and columns when shrinking, where the default mode would
        // combine their colours. The old mode goes back because the DC belongs to the caller.
        const int old = win::SetStretchBltMode(dc, win::COLORONCOLOR);
        win::StretchBlt(dc, rect.left - offsetX, rect.top - offsetY, w, h, picture.get(), 0, 0, F().pictureWidth,
                        F().pictureHeight, win::SRCCOPY);
        win::SetStretchBltMode(dc, old);
    }
}

// Where the picture shows now.
win::RECT ShownRect() { return F().handle || F().keyMoving ? F().dragRect : F().selRect; }

// The frame drawn on one DC at a rect already in its coordinates.
void FrameOn(win::HDC dc, int mode, const win::RECT& r) {
    if (dc) DrawDashedFrame(dc, mode, r.left, r.top, r.right, r.bottom, int(F().antsPhase));
}

void FrameOnWindow(win::HWND window, int mode, int left, int top, int right, int bottom, int alsoZoom) {
    WindowPaletteDC dc(window);
    if (!dc) return;
    win::RECT r{left, top, right, bottom};
    if (!(Zoomed() && alsoZoom)) {
        FrameOn(dc.get(), mode, r);
        return;
    }
    // While zoomed the frame is drawn twice from the same card rect, each time converted to the
    // coordinates of its window. The navigation DC is clipped for the drawing and unclipped before
    // its release.
    win::RECT shown = r;
    CardToZoomRect(&shown);
    FrameOn(dc.get(), mode, shown);
    if (win::HWND nav = GetZoomWindow()) {
        win::HDC navDC = win::GetDC(nav);
        if (!navDC) return;
        SetZoomNavClip(navDC);
        win::RECT at = r;
        CardToNavRect(&at);
        FrameOn(navDC, mode, at);
        win::SelectClipRgn(navDC, 0);
        win::ReleaseDC(nav, navDC);
    }
}

void RepaintAll(win::HWND window, int erase) {
    if (GetZoomWindow()) InvalidateZoomNav();
    if (window) win::InvalidateRect(window, nullptr, erase ? win::TRUE : win::FALSE);
}

// The floating picture is over: the tool Paste replaced comes back.
void GiveBackTool() {
    const uint32_t tool = F().returnTool;
    // Cleared before the tool changes, so a nested call during the switch finds nothing left to
    // give back.
    F().returnTool = 0;
    FreeWork();
    if (tool && tool != GetCurrentTool()) SetCurrentTool(tool);
}

void DeletePicture() {
    SafeDeleteObject(F().picture);
    F().picture = 0;
    F().pictureWidth = F().pictureHeight = 0;
}

bool KnownFloatCode(int code) {
    return code == 'C' || code == 'D' || code == 'F' || code == 'G' || code == 'K' || code == 'R';
}

// The undo record takes the code, the card picture of the lift, a copy of
// the picture and the rect.
void SaveFloatingUndo(int code) {
    // Other codes save nothing and leave undoPicture where it is.
    if (!KnownFloatCode(code)) return;
    win::HBITMAP copy = CopyBitmap(F().picture);
    const win::RECT& r = F().selRect;
    SaveUndoFloatSel(code, F().undoPicture, copy, r.left, r.top, r.right, r.bottom);
    // Set to 0 without disposing, since the record now holds the handle. A later save passes 0
    // until a new card picture has been taken.
    F().undoPicture = 0;
}

// The picture's place in the card picture, drawn at dragRect.
void MergeFloating(win::HWND window) {
    {
        // The inner scope returns the window DC before the card is refreshed below. The picture
        // goes to dragRect, so that rect must be settled before the call.
        WindowPaletteDC dc(window);
        win::HDC screen = dc ? GetScreenDC(dc.get()) : 0;
        if (screen) {
            if (!Zoomed()) win::SelectClipRgn(screen, GetClipRegion());
            DrawPictureAt(screen, F().dragRect);
            win::SelectClipRgn(screen, 0);
            ReleaseScreenDC();
        }
    }
    // Before DeletePicture, because the record needs a copy of the bitmap.
    SaveFloatingUndo('D');
    DeletePicture();
    F().selRect = F().dragRect;
    F().handle = 0;
    SetCardChanged();
    // The card with its objects: they stand over the merged picture.
    win::RECT around = F().dragRect;
    // The margin of 4 pixels also repaints what was drawn around the edge; the intersection then
    // keeps the refresh on the card.
    win::InflateRect(&around, 4, 4);
    const win::RECT card = CardRect();
    if (win::IntersectRect(&around, &around, &card) && gPlayerWindow)
        RefreshCardRect(window, around.left, around.top, around.right, around.bottom);
}

// The end of a drag of the mouse or the keys.
void EndDrag() {
    // Only handles 1 to 8 change the size. A move, with handle 9, keeps the bitmap and just
    // settles the rect.
    const uint32_t was = F().handle;
    F().selRect = F().dragRect;
    if (was >= 1 && was <= 8) {
        // The picture takes the rect's size.
        const int w = Width(F().selRect), h = Height(F().selRect);
        WindowPaletteDC dc(gPlayerWindow);
        win::HBITMAP stretched = dc ? win::CreateCompatibleBitmap(dc.get(), w, h) : 0;
        if (stretched) {
            BitmapDC to(dc.get(), stretched);
            if (to) DrawPictureAt(to.get(), win::RECT{0, 0, w, h});
            // DrawPictureAt has let go of the old bitmap by now, so SetPicture can delete it; a
            // bitmap still selected into a DC cannot be deleted. If no new bitmap could be made,
            // the old one stays and DrawPictureAt stretches it to the rect.
            SetPicture(stretched);
        } else {
            NoMemory();
        }
    }
    F().handle = 0;
    F().active = 1;
    win::ReleaseCapture();
    win::SetCursor(win::LoadCursor(0, win::IDC_ARROW));
}

// One step of a drag: dx and dy are the whole distance since the drag began, applied to selRect,
// which stays fixed meanwhile. A side that was held at its limit therefore follows again as soon
// as the pointer returns. The background and the picture are put together in gWork and reach the
// window in one blit, so the bare background does not flash between them.
void TrackSelection(win::HWND window, int dx, int dy) {
    const win::RECT old = F().dragRect;
    win::RECT r;
    const win::RECT& s = F().selRect;
    ResizeRectByHandle(s.left, s.top, s.right, s.bottom, &r, int(F().handle), dx, dy);
    F().dragRect = r;
    // Only what the card shows of the old and new places is drawn.
    win::RECT u, shown;
    win::UnionRect(&u, &old, &r);
    const win::RECT card = CardRect();
    // dragRect is already updated, so a picture wholly off the card still moves, with nothing to
    // draw.
    if (!win::IntersectRect(&shown, &u, &card)) return;
    WindowPaletteDC dc(window);
    if (!dc) return;
    if (!gWork || gWorkWidth != card.right || gWorkHeight != card.bottom) {
        FreeWork();
        gWork = win::CreateCompatibleBitmap(dc.get(), card.right, card.bottom);
        if (!gWork) return;
        gWorkWidth = card.right;
        gWorkHeight = card.bottom;
    }
    BitmapDC work(dc.get(), gWork);
    win::HDC screen = work ? GetScreenDC(dc.get()) : 0;
    if (!screen) return;
    const int w = Width(shown), h = Height(shown);
    // The corner of shown becomes the origin of gWork. Moving a picture from 10..60 to 15..65
    // gives a union of 10..65, and the picture is drawn at 5 in the work bitmap.
    win::BitBlt(work.get(), 0, 0, w, h, screen, shown.left, shown.top, win::SRCCOPY);
    ReleaseScreenDC();
    DrawPictureAt(work.get(), r, shown.left, shown.top);
    if (Zoomed()) {
        BlitToZoomViews(dc.get(), work.get(), shown.left, shown.top, shown.right, shown.bottom, 0, 0);
        return;
    }
    win::BitBlt(dc.get(), shown.left, shown.top, w, h, work.get(), 0, 0, win::SRCCOPY);
    // The flag is raised for this one call and must drop again before any other drawing.
    gDrawingToWindow = 1;
    DrawDataBaseRect(dc.get(), &shown, 0, 1);
    gDrawingToWindow = 0;
}

// The card picture's selRect becomes the picture; its place is filled with
// the colour found where the mouse went down.
bool LiftSelection(win::HWND window) {
    const win::RECT r = F().selRect;
    WindowPaletteDC dc(window);
    win::HBITMAP lifted = dc ? win::CreateCompatibleBitmap(dc.get(), Width(r), Height(r)) : 0;
    win::HDC screen = lifted ? GetScreenDC(dc.get()) : 0;
    // Nothing on the card has been touched yet, so on failure the new bitmap is freed and the card
    // stays as it was.
    if (!screen) {
        SafeDeleteObject(lifted);
        NoMemory();
        return false;
    }
    {
        // The scope takes the bitmap out of this DC, as GDI lets a bitmap be selected into one DC
        // at a time and later drawing selects it again. The copy has to come before the fill, or
        // the fill colour itself would be lifted.
        BitmapDC to(dc.get(), lifted);
        if (to) win::BitBlt(to.get(), 0, 0, Width(r), Height(r), screen, r.left, r.top, win::SRCCOPY);
    }
    const win::COLORREF fill = IndexToColorRef(F().fillIndex);
    win::HBRUSH brush = win::CreateSolidBrush(fill);
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, fill);
    win::HGDIOBJ oldPen = win::SelectObject(screen, pen);
    win::FillRect(screen, &r, brush);
    win::SelectObject(screen, oldPen);
    win::DeleteObject(pen);
    win::DeleteObject(brush);
    ReleaseScreenDC();
    SetPicture(lifted);
    return true;
}

// The picture's pixels at the display's depth, rows bottom-up.
DIBHandle PictureDIB(win::HBITMAP bitmap) { return BitmapToDIBHandle(bitmap, GetScreenDepth(), MainPalette); }

// The DIB's rows written back into a bitmap of its size.
bool WriteBack(win::HBITMAP bitmap, DIBHandle dib) {
    HandleLock l(dib);
    if (!l) return false;
    win::BITMAPINFO info;
    // head is the length of the header with its colour table, so the pixel rows start that far
    // into the block. Success means that SetDIBits reports all the rows set. It wants the bitmap
    // out of every DC, so no BitmapDC may be open on it during the call.
    const size_t head = win::ReadBitmapInfo(l.get(), GetHandlSize(dib), win::DIB_RGB_COLORS, &info);
    if (!head) return false;
    WindowPaletteDC dc(gPlayerWindow);
    const int rows = info.bmiHeader.biHeight;
    return win::SetDIBits(dc.get(), bitmap, 0, win::UINT(rows), l.get() + head, &info, win::DIB_RGB_COLORS) == rows;
}

// A display bitmap of the DIB; 0 on failure.
win::HBITMAP BitmapOfDIB(DIBHandle dib, int width, int height) {
    WindowPaletteDC dc(gPlayerWindow);
    win::HBITMAP made = dc ? win::CreateCompatibleBitmap(dc.get(), width, height) : 0;
    if (made && !WriteBack(made, dib)) {
        win::DeleteObject(made);
        made = 0;
    }
    return made;
}

// Mirrors left to right by swapping whole pixels from both ends of a row inwards: 1 2 3 4 becomes
// 4 3 2 1. The pairs are counted by width, so padding bytes at the row's end stay put. It works in
// whole bytes, so the caller must keep depths below 8 away; the 4-byte buffer covers up to 32
// bits.
void ReverseRows(uint8_t* dib) {
    const int bpp = DIBBitCount(dib), width = DIBWidth(dib), height = std::abs(DIBHeight(dib));
    const int bytes = bpp / 8;
    const size_t row = size_t(DIBRowBytes(bpp, width));
    uint8_t* bits = DIBBits(dib);
    uint8_t swap[4];
    for (int y = 0; y < height; ++y) {
        uint8_t* p = bits + row * size_t(y);
        for (int a = 0, b = width - 1; a < b; ++a, --b) {
            std::memcpy(swap, p + a * bytes, size_t(bytes));
            std::memcpy(p + a * bytes, p + b * bytes, size_t(bytes));
            std::memcpy(p + b * bytes, swap, size_t(bytes));
        }
    }
}

// The picture stretched to width x height; 0 on failure.
win::HBITMAP StretchedPicture(int width, int height) {
    // The floating picture is read and not changed; the new bitmap belongs to the caller.
    WindowPaletteDC dc(gPlayerWindow);
    win::HBITMAP made = dc ? win::CreateCompatibleBitmap(dc.get(), width, height) : 0;
    if (!made) return 0;
    BitmapDC to(dc.get(), made);
    if (to) DrawPictureAt(to.get(), win::RECT{0, 0, width, height});
    return made;
}

// selRect is lifted and becomes the active selection, with the card
// picture kept for the undo.
void SelectRect(win::HWND window) {
    F().dragRect = F().selRect;
    F().active = 1;
    F().antsPhase = 0;
    // A failed lift takes active back, so no selection without a picture is left. The card picture
    // for undo is taken after the lift, when the place has been filled.
    if (!LiftSelection(window)) {
        F().active = 0;
        return;
    }
    DisposeUndoPicture();
    F().undoPicture = CardImageToDIB();
}

}  // namespace

void InitSelectTool() {}

// Mode 'X' inverts what is under the dashes, so the same frame drawn twice vanishes. Mode 'D'
// covers the whole side in white and red dashes by turns, and other modes draw red dashes with
// gaps of the same length. For 'D' from 10 to 30 with phase 2, the side is red 10..12, white
// 12..18, red 18..24 and white 24..30.
void DrawDashedFrame(win::HDC hdc, int mode, int left, int top, int right, int bottom, int phase) {
    const bool invert = mode == 'X', alternate = mode == 'D';
    win::HPEN red = win::CreatePen(win::PS_SOLID, 1, win::RGB(255, 0, 0));
    win::HPEN white = alternate ? win::CreatePen(win::PS_SOLID, 1, win::RGB(255, 255, 255)) : 0;
    const int oldRop = win::SetROP2(hdc, invert ? win::R2_NOT : win::R2_COPYPEN);
    // R2_NOT ignores the pen's colour, so mode 'X' needs no pen of its own.
    win::HGDIOBJ oldPen = invert ? 0 : win::SelectObject(hdc, red);
    auto line = [hdc](int x0, int y0, int x1, int y1) {
        win::MoveToEx(hdc, x0, y0, nullptr);
        win::LineTo(hdc, x1, y1);
    };
    // One side from..to at a fixed place, horizontal or vertical.
    auto side = [&](int from, int to, int at, bool horizontal) {
        auto segment = [&](int a, int b) { horizontal ? line(a, at, b, at) : line(at, a, at, b); };
        const int start = from + phase;
        if (alternate && phase > 0) {
            win::SelectObject(hdc, red);
            segment(from, std::min(start, to));
        }
        for (int p = start, n = 0; p < to; p += alternate ? kDash : 2 * kDash, ++n) {
            if (alternate) win::SelectObject(hdc, n % 2 ? red : white);
            segment(p, std::min(p + kDash, to));
        }
    };
    const int x0 = std::min(left, right), x1 = std::max(left, right);
    const int y0 = std::min(top, bottom), y1 = std::max(top, bottom);
    side(x0, x1, top, true);
    side(x0, x1, bottom, true);
    side(y0, y1, left, false);
    side(y0, y1, right, false);
    // The stock pen pushes out red or white, which could not be deleted while selected.
    win::SelectObject(hdc, win::GetStockObject(win::BLACK_PEN));
    if (oldPen && oldPen != red && oldPen != white) win::SelectObject(hdc, oldPen);
    win::SetROP2(hdc, oldRop);
    win::DeleteObject(red);
    if (white) win::DeleteObject(white);
}

// Leaves the phase as it is, so a second call with the same rect removes the frame.
void DrawSelectionAnts(win::HWND window, int left, int top, int right, int bottom, int alsoZoom) {
    FrameOnWindow(window, 'X', left, top, right, bottom, alsoZoom);
}

void DrawSelectionDashes(win::HWND window, int left, int top, int right, int bottom, int alsoZoom) {
    FrameOnWindow(window, 'D', left, top, right, bottom, alsoZoom);
    // The phase runs 0, 2, 4, 6 and back to 0, which makes the dashes march from call to call.
    F().antsPhase = (F().antsPhase + 2) % 8;
}

void AnimateSelectionAnts(win::HWND window) {
    if (!F().active) return;
    const win::RECT& r = F().selRect;
    // right and bottom lie just outside the rect: for 10..20 the frame runs on 10 and 19, inside
    // the picture.
    DrawSelectionDashes(window, r.left, r.top, r.right - 1, r.bottom - 1, 1);
}

// Takes over the bitmap and floats it at (x, y). SetPicture has to come first, since the rect is
// built from the size it reads.
void BeginFloatingPicture(win::HBITMAP bitmap, int x, int y) {
    SetPicture(bitmap);
    F().selRect = F().dragRect = win::RECT{x, y, x + F().pictureWidth, y + F().pictureHeight};
    F().antsPhase = 0;
    F().active = 1;
    F().handle = 0;
    // What the card was, for the undo of putting it down.
    if (!F().undoPicture) F().undoPicture = CardImageToDIB();
    RepaintAll(gPlayerWindow, 1);
}

// Besides naming the tool to restore, a value other than 0 tells SelectionMouseDown that the
// picture was pasted.
void SetSelectionReturnTool(uint32_t tool) { F().returnTool = tool; }

// The first arrow key opens a move, and later ones add to keyOffset until SelectionKeyUp settles
// it, so a held key makes one undo step. During a mouse drag both active and keyMoving are 0, and
// the keys are refused.
int SelectionKeyDown(win::HWND window, int virtualKey, int shift) {
    if (!F().active && !F().keyMoving) return 0;
    if (!F().picture) return 0;
    int dx = 0, dy = 0;
    if (!ArrowKeyDelta(virtualKey, shift, &dx, &dy)) return 0;
    if (!F().keyMoving) {
        const win::RECT& s = F().selRect;
        SaveUndoMove('M', s.left, s.top, s.right, s.bottom, 0);
        F().keyOffset = win::POINT{0, 0};
        F().keyMoving = 1;
        F().handle = kMoveHandle;
        // With active at 0 AnimateSelectionAnts draws no frame while the picture moves.
        F().active = 0;
        F().dragRect = F().selRect;
        SetCardChanged();
        DrawFloating(window, &F().selRect);
        win::SetCapture(window);
    }
    // The test comes before the step is added, so 19995 with a step of 10 still becomes 20005, and
    // that axis then holds until a new move starts from 0.
    if (std::abs(F().keyOffset.x) < kLongestKeyMove) F().keyOffset.x += dx;
    if (std::abs(F().keyOffset.y) < kLongestKeyMove) F().keyOffset.y += dy;
    TrackSelection(window, F().keyOffset.x, F().keyOffset.y);
    return 1;
}

void SelectionKeyUp(win::HWND window) {
    if (!F().keyMoving) return;
    // Cleared first, because SelectionMouseUp returns at once while it is set. The handle left at
    // 9 then leads it to EndDrag.
    F().keyMoving = 0;
    SelectionMouseUp(window);
}

int SelectionEnterKey(win::HWND window) {
    if (!F().picture || !F().active) return 0;
    CommitSelection(window);
    return 1;
}

// A press on the active picture starts a move or a resize; a press elsewhere commits what floats
// and starts a rubber band. During a move by keys it is ignored.
void SelectionMouseDown(win::HWND window, int x, int y, win::WPARAM keys) {
    if (F().keyMoving) return;
    F().square = (keys & win::MK_SHIFT) ? 1 : 0;
    const win::RECT s = F().selRect;
    const int hit = F().active && F().picture ? HitRectHandle(s.left, s.top, s.right, s.bottom, x, y) : 0;
    if (hit) {
        if (hit == int(kMoveHandle)) {
            SaveUndoMove('M', s.left, s.top, s.right, s.bottom, 0);
            if (keys & win::MK_CONTROL) {
                // A copy stays behind.
                WindowPaletteDC dc(window);
                if (win::HDC screen = dc ? GetScreenDC(dc.get()) : 0) {
                    DrawPictureAt(screen, F().dragRect);
                    ReleaseScreenDC();
                }
            }
        } else {
            // A resize replaces the bitmap in EndDrag, so the undo needs a copy of it; a move
            // needs just the old rect.
            SaveUndoMove('S', s.left, s.top, s.right, s.bottom, CopyBitmap(F().picture));
        }
        F().active = 0;
        F().handle = uint32_t(hit);
        F().anchor = win::POINT{x, y};
        F().dragRect = F().selRect;
        SetCardChanged();
        DrawFloating(window, &F().selRect);
        win::SetCapture(window);
        return;
    }
    // A click beside a pasted picture only puts it down.
    const bool pasted = F().returnTool != 0 && F().picture;
    CommitSelection(window);
    if (pasted) return;
    win::SetCapture(window);
    F().rubberBand = 1;
    F().firstFrame = 1;
    F().selRect = win::RECT{x, y, x, y};
    F().fillIndex = 0;
    WindowPaletteDC dc(window);
    if (win::HDC screen = dc ? GetScreenDC(dc.get()) : 0) {
        // Read after the commit, so a picture just put down counts. LiftSelection fills the hole
        // with this palette entry; without a palette, or for a point outside the picture, the
        // index stays 0.
        const win::COLORREF under = win::GetPixel(screen, x, y);
        ReleaseScreenDC();
        if (MainPalette && under != win::CLR_INVALID)
            F().fillIndex = int16_t(win::GetNearestPaletteIndex(MainPalette, under & 0xFFFFFF));
    }
}

int SelectionMouseMove(win::HWND window, int x, int y) {
    if (F().handle && !F().keyMoving) {
        // Measured from the point of the press, as TrackSelection wants the whole distance.
        TrackSelection(window, x - F().anchor.x, y - F().anchor.y);
        return 1;
    }
    if (F().active) return SetHandleCursor(&F().selRect, x, y);
    if (!F().rubberBand) return 0;
    win::RECT& r = F().selRect;
    if (F().square) {
        const int dx = x - r.left, dy = y - r.top;
        // With Shift the longer distance sets both sides and each keeps its direction: from (10,
        // 10) to (30, 5) the distances are 20 and -5, and the corner goes to (30, -10).
        const int side = std::max(std::abs(dx), std::abs(dy));
        x = r.left + (dx < 0 ? -side : side);
        y = r.top + (dy < 0 ? -side : side);
    }
    // Inverts the previous frame away. firstFrame says that none has been drawn yet; without it
    // the first call would leave a stray frame behind.
    if (!F().firstFrame) DrawSelectionAnts(window, r.left, r.top, r.right, r.bottom, 1);
    r.right = x;
    r.bottom = y;
    DrawSelectionAnts(window, r.left, r.top, r.right, r.bottom, 1);
    F().firstFrame = 0;
    return 0;
}

void SelectionMouseUp(win::HWND window) {
    if (F().keyMoving) return;
    if (F().handle) {
        EndDrag();
        return;
    }
    if (!F().rubberBand) return;
    F().rubberBand = 0;
    win::ReleaseCapture();
    win::RECT r = F().selRect;
    if (!F().firstFrame) DrawSelectionAnts(window, r.left, r.top, r.right, r.bottom, 1);
    NormalizeRect(&r);
    const win::RECT card = CardRect();
    // The band may run past the card or in any direction, so it is put in order and cut to the
    // card. A plain click, or a band wholly outside, ends as an empty rect and selects nothing.
    if (!win::IntersectRect(&r, &r, &card)) r = win::RECT{0, 0, 0, 0};
    F().selRect = r;
    if (Width(r) > 0 && Height(r) > 0) SelectRect(window);
}

int SelectionEditCommand(win::HWND window, int command) {
    if (!F().active || !F().picture) return 0;
    if (command != kCut && command != kCopy && command != kClear) return 0;
    if (command != kClear) CopyPictureToClipboard(F().picture, F().selRect.left, F().selRect.top);
    if (command == kCopy) return 1;
    RepaintAll(window, 1);
    F().active = 0;
    // The undo copies the bitmap and therefore goes before DeletePicture.
    if (command == kCut) SaveFloatingUndo('C');
    DeletePicture();
    SetCardChanged();
    GiveBackTool();
    return 1;
}

void CommitSelection(win::HWND window) {
    // A move under way ends where it is.
    if (F().keyMoving) {
        F().keyMoving = 0;
        // EndDrag sets active again, so a move that was interrupted passes through the merge below
        // like a picture at rest.
        EndDrag();
    } else if (F().handle) {
        EndDrag();
    }
    if (F().active) {
        if (F().picture) {
            DrawFloating(window, &F().selRect);
            MergeFloating(window);
        }
        F().active = 0;
    }
    GiveBackTool();
}

// Ends the floating picture without merging it or saving an undo: the card picture is not written
// to here.
void DropFloating(win::HWND window) {
    if (F().picture) DrawFloating(window, &F().selRect);
    DeletePicture();
    F().handle = 0;
    F().active = 0;
    F().keyMoving = 0;
    if (window) win::InvalidateRect(window, nullptr, win::TRUE);
    GiveBackTool();
}

void RedrawFloating(win::HWND window) {
    if (!F().active || !F().picture) return;
    WindowPaletteDC dc(window);
    if (!dc) return;
    if (Zoomed()) {
        DrawFloatingZoomed(dc.get(), &F().selRect);
        return;
    }
    win::SelectClipRgn(dc.get(), GetClipRegion());
    DrawPictureAt(dc.get(), F().selRect);
    win::SelectClipRgn(dc.get(), 0);
}

void DrawFloating(win::HWND window, const win::RECT* rect) {
    if (!rect || !F().picture) return;
    if (Zoomed()) {
        WindowPaletteDC dc(window);
        if (dc) DrawFloatingZoomed(dc.get(), rect);
        return;
    }
    // The pending paint is carried out before the picture goes on, or it would later cover what is
    // drawn here. The picture is then drawn at its own size and not stretched to the rect.
    win::InvalidateRect(window, rect, win::FALSE);
    win::UpdateWindow(window);
    WindowPaletteDC dc(window);
    if (!dc) return;
    win::SelectClipRgn(dc.get(), GetClipRegion());
    BitmapDC picture(dc.get(), F().picture);
    if (picture)
        win::BitBlt(dc.get(), rect->left, rect->top, F().pictureWidth, F().pictureHeight, picture.get(), 0, 0,
                    win::SRCCOPY);
    win::SelectClipRgn(dc.get(), 0);
}

void DrawFloatingZoomed(win::HDC hdc, const win::RECT* rect) {
    if (!rect || !F().picture) return;
    // One memory DC serves as the source for both the zoomed view and the navigation window.
    BitmapDC picture(hdc, F().picture);
    if (!picture) return;
    const int old = win::SetStretchBltMode(hdc, win::COLORONCOLOR);
    win::RECT shown = *rect;
    CardToZoomRect(&shown);
    win::StretchBlt(hdc, shown.left, shown.top, Width(shown), Height(shown), picture.get(), 0, 0, F().pictureWidth,
                    F().pictureHeight, win::SRCCOPY);
    win::SetStretchBltMode(hdc, old);
    if (win::HWND nav = GetZoomWindow()) {
        win::HDC navDC = win::GetDC(nav);
        if (!navDC) return;
        SetZoomNavClip(navDC);
        win::RECT at = *rect;
        CardToNavRect(&at);
        win::StretchBlt(navDC, at.left, at.top, Width(at), Height(at), picture.get(), 0, 0, F().pictureWidth,
                        F().pictureHeight, win::SRCCOPY);
        win::SelectClipRgn(navDC, 0);
        win::ReleaseDC(nav, navDC);
    }
}

// Lays the selections over a freshly painted area, with the masked one first. ShownRect supplies
// dragRect during a move, so a repaint in the middle of a drag shows the picture where it is then.
void PaintFloatingOver(win::HDC hdc, const win::RECT* cardRect) {
    PaintMaskedSelectionOver(hdc, cardRect);
    if (!F().picture || !cardRect) return;
    const win::RECT at = ShownRect();
    if (Zoomed()) {
        DrawFloatingZoomed(hdc, &at);
        return;
    }
    win::RECT meet;
    if (!win::IntersectRect(&meet, &at, cardRect)) return;
    win::SelectClipRgn(hdc, GetClipRegion());
    // Narrows the clip to the part being painted, so the picture does not spill over areas outside
    // this repaint.
    win::IntersectClipRect(hdc, meet.left, meet.top, meet.right, meet.bottom);
    DrawPictureAt(hdc, at);
    win::SelectClipRgn(hdc, 0);
}

int IsSelectionActive() { return F().active ? 1 : 0; }

void GetSelectionRect(win::RECT* rect) {
    if (rect) *rect = F().selRect;
}

// The bitmap stays owned here, so the caller must not delete it; GetFloatingCopy hands out one
// that the caller owns.
win::HBITMAP GetActiveFloating() { return F().active ? F().picture : 0; }

win::HBITMAP GetFloatingCopy(win::RECT* rect) {
    if (!F().picture) return 0;
    if (rect) *rect = F().selRect;
    return CopyBitmap(F().picture);
}

// Takes ownership of the bitmap. A null rect keeps the place, and a bitmap of 0 deletes the
// present picture and ends the selection.
void SetFloating(const win::RECT* rect, win::HBITMAP bitmap) {
    if (rect) F().selRect = F().dragRect = *rect;
    SetPicture(bitmap);
    F().active = bitmap ? 1 : 0;
}

void SwapSelectionRect(win::RECT* rect) {
    if (!rect) return;
    // A second call with the same rect puts both back.
    std::swap(*rect, F().selRect);
    F().dragRect = F().selRect;
}

void SwapFloating(win::RECT* rect, win::HBITMAP* bitmap) {
    SwapSelectionRect(rect);
    if (!bitmap) return;
    const win::HBITMAP old = F().picture;
    // Emptied first, or SetPicture would delete the bitmap that is about to go to the caller.
    F().picture = 0;
    SetPicture(*bitmap);
    *bitmap = old;
}

void ReplaceFloatingBitmap(int code, win::HBITMAP bitmap) {
    // Saved first, as SetPicture deletes the bitmap being replaced.
    SaveFloatingUndo(code);
    SetPicture(bitmap);
}

void SaveSelectionUndo(int code) {
    if (HasMaskedSelection())
        SaveMaskedSelectionUndo(code);
    else if (F().picture)
        SaveFloatingUndo(code);
}

void SelectAllCard(win::HWND window) {
    // The picture still floating is merged first, so it is part of what gets lifted.
    CommitSelection(window);
    F().selRect = CardRect();
    if (Width(F().selRect) > 0) SelectRect(window);
}

void FlipSelection(win::HWND window, int code) {
    if (!F().picture) return;
    WaitCursor wait;
    SaveUndoFlip(code);
    DIBHandle dib = PictureDIB(F().picture);
    if (!dib) return;
    {
        // The lock ends with this scope, before WriteBack takes its own and the handle is
        // disposed. Depths below 8 are left as they are, because ReverseRows moves whole bytes.
        HandleLock l(dib);
        if (l && DIBBitCount(l.get()) >= 8) {
            if (code == 'U')
                FlipDIB(l.get());
            else
                ReverseRows(l.get());
        }
    }
    WriteBack(F().picture, dib);
    DisposeHandle(dib);
    RedrawFloating(window);
    SetCardChanged();
}

void CropFloatingToCard(win::HWND window) {
    if (!F().picture) return;
    const win::RECT card = CardRect();
    win::RECT on;
    if (!win::IntersectRect(&on, &F().dragRect, &card)) return;
    const win::RECT from = F().dragRect;
    WindowPaletteDC dc(window);
    win::HBITMAP cropped = dc ? win::CreateCompatibleBitmap(dc.get(), Width(on), Height(on)) : 0;
    if (!cropped) {
        NoMemory();
        return;
    }
    {
        BitmapDC to(dc.get(), cropped);
        // The picture is drawn at its old place relative to the part on the card: one at -20..30
        // is cropped to 0..30 and drawn at -20, so its first 20 columns fall away.
        if (to) DrawPictureAt(to.get(), from, on.left, on.top);
    }
    SaveFloatingUndo('K');
    SetPicture(cropped);
    F().selRect = F().dragRect = on;
    win::InvalidateRect(window, &on, win::FALSE);
}

void ScaleRotateSelection(win::HWND window, int percent, int degrees, int clockwise) {
    if (!F().picture) return;
    // Multiplied in 64 bits so that a wide rect with a large percentage does not overflow: 150 at
    // 50 percent gives 75.
    const int w = int(int64_t(Width(F().selRect)) * percent / 100);
    const int h = int(int64_t(Height(F().selRect)) * percent / 100);
    if (w < 2 || h < 2) return;
    WaitCursor wait;
    win::HBITMAP scaled = StretchedPicture(w, h);
    if (!scaled) {
        NoMemory();
        return;
    }
    // Saved once the scaled bitmap exists, so running out of memory there leaves picture and undo
    // alone, and before SetPicture deletes the unscaled one.
    SaveFloatingUndo('R');
    SetPicture(scaled);
    const int left = F().selRect.left, top = F().selRect.top;
    F().selRect = F().dragRect = win::RECT{left, top, left + w, top + h};
    if (degrees == 0) {
        RepaintAll(window, 0);
        return;
    }
    const double angle = degrees / 90.0 * 3.14159 / 2;
    double S = std::sin(angle), C = std::cos(angle);
    // The DIB's rows run bottom-up, so a positive angle turns counterclockwise on the screen, and
    // a negated sine turns the other way.
    if (clockwise) S = -S;
    // The four corners after the turn; their extremes give the box around it. At 45 degrees a
    // picture of 100 by 100 has x at 0, 70, 0, -70 and y at 0, 70, 141, 70, so the box is 140 by
    // 141.
    const int xs[4] = {0, int(C * w), int(C * w - S * h), int(-S * h)};
    const int ys[4] = {0, int(S * w), int(S * w + C * h), int(C * h)};
    const int minX = *std::min_element(xs, xs + 4), maxX = *std::max_element(xs, xs + 4);
    const int minY = *std::min_element(ys, ys + 4), maxY = *std::max_element(ys, ys + 4);
    const int bw = maxX - minX, bh = maxY - minY;
    if (bw <= 0 || bh <= 0) return;
    const int depth = GetScreenDepth(), bytes = depth / 8;
    DIBHandle source = PictureDIB(F().picture);
    DIBHandle turned = NewDIBWithRows(bw, bh, depth, DIBRowBytes(depth, bw));
    DIBHandle mask = NewDIBWithRows(bw, bh, 1, DIBRowBytes(1, bw));
    win::HBITMAP colour = 0, maskBitmap = 0;
    if (source && turned && mask) {
        HandleLock s(source), t(turned), m(mask);
        if (s && t && m) {
            const size_t sRow = size_t(DIBRowBytes(depth, w)), tRow = size_t(DIBRowBytes(depth, bw));
            const size_t mRow = size_t(DIBRowBytes(1, bw));
            // The colour table follows the 40-byte header and has 4 bytes a colour: at depth 8
            // that is 4 << 8, or 1024 bytes.
            if (depth <= 8) std::memcpy(t.get() + 40, s.get() + 40, 4u << depth);
            PutLE32(m.get() + 40 + 4, 0x00FFFFFFu);  // colour 1 is white
            const uint8_t* sBits = DIBBits(s.get());
            uint8_t* tBits = DIBBits(t.get());
            uint8_t* mBits = DIBBits(m.get());
            for (int j = 0; j < bh; ++j)
                for (int i = 0; i < bw; ++i) {
                    const int X = i + minX, Y = j + minY;
                    // Works backwards from each point of the box to its source pixel, so no gaps
                    // appear in the turned picture. Points that fall outside the source are
                    // skipped and get no mask bit.
                    const int sx = int(C * X + S * Y), sy = int(-S * X + C * Y);
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
                    std::memcpy(tBits + tRow * size_t(j) + size_t(i) * size_t(bytes),
                                sBits + sRow * size_t(sy) + size_t(sx) * size_t(bytes), size_t(bytes));
                    // The leftmost pixel is the top bit of a byte: for i = 10 this sets 0x20 in
                    // byte 1.
                    mBits[mRow * size_t(j) + size_t(i >> 3)] |= uint8_t(0x80 >> (i & 7));
                }
        }
        colour = BitmapOfDIB(turned, bw, bh);
        maskBitmap = win::CreateBitmap(bw, bh, 1, 1, nullptr);
        if (maskBitmap && !WriteBack(maskBitmap, mask)) {
            win::DeleteObject(maskBitmap);
            maskBitmap = 0;
        }
    }
    // Both display bitmaps were made from these, so they can go whether or not that succeeded.
    for (DIBHandle d : {source, turned, mask})
        if (d) DisposeHandle(d);
    win::HBITMAP outline = maskBitmap ? CreateOutlineMask(maskBitmap, 1) : 0;
    // On failure the parts made so far are freed, and the scaled, unturned picture goes on
    // floating.
    if (!colour || !maskBitmap || !outline) {
        SafeDeleteObject(colour);
        SafeDeleteObject(maskBitmap);
        SafeDeleteObject(outline);
        NoMemory();
        return;
    }
    // The rectangle goes; the turned picture floats as a masked selection
    // about the same centre.
    const int centreX = left + w / 2, centreY = top + h / 2;
    // The rectangle is cleared before the tool changes, so a commit during the switch would find
    // nothing to merge.
    F().active = 0;
    DeletePicture();
    SetCurrentTool(kLassoTool);
    SetMaskedSelection(colour, maskBitmap, outline, centreX - bw / 2, centreY - bh / 2);
    // Just colour is freed here; the mask and the outline are left to the masked selection.
    win::DeleteObject(colour);
    RepaintAll(window, 0);
}

void ResetSelectionState() {
    // What the state owns is freed before it is overwritten, since the last references go with it.
    SafeDeleteObject(F().picture);
    if (F().undoPicture) DisposeHandle(F().undoPicture);
    FreeWork();
    gFloating = FloatingSelection{};
}
