/*
 * Handles mouse, keys, clipboard and scroll bar for the one active text field, held in
 * gActiveField. FieldMouseDown finds the part hit and captures the mouse, FieldMouseMove and
 * repeated calls of FieldScrollTick carry on, and EndFieldTracking finishes; they share
 * gFieldTrackPart and gFieldPressed. Typing, cutting and pasting change the engine's text, mark
 * the field changed and end in AfterTextChange, once the node's lock is released. A styled scrap
 * is kept beside the plain text put on the clipboard, so that a paste can bring the styles back
 * while the two still match.
 */
#include "objects/field_editing.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "document/card_list.h"
#include "document/object_lookup.h"
#include "document/stack_file.h"
#include "host/player_globals.h"
#include "host/stack_changes.h"
#include "host/string_table.h"
#include "host/window_helpers.h"
#include "objects/clipboard.h"
#include "objects/field_draw.h"
#include "objects/field_record.h"
#include "objects/field_text.h"
#include "objects/hot_links.h"
#include "objects/paint_text.h"
#include "objects/tool_state.h"
#include "platform/win/controls/clipboard.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/memory.h"
#include "platform/win/controls/cursors.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

// The first byte is the length and the name follows. It is filled when the field's text is clicked
// or typed into, and is all zero when the field's record is not found.
uint8_t CurrentFieldName[32] = {};

namespace fr = field_record;

namespace {

DataBaseHandle gActiveField = 0;
// The engine's styled copy of the last Cut or Copy, and the clipboard text
// that went with it.
pg_ref gStyledScrap = 0;
std::string gScrapText;
int gFieldTrackPart = kPartNone;
// The pointer is on the pressed arrow or page area, or the thumb is dragged.
int gFieldPressed = 0;
// While this is 1 no outline is on the screen, so there is none to invert away.
int gThumbUnmoved = 0;
win::RECT gThumbOutline{};
win::POINT gLastThumbPoint{};
// 1 extend, 2 word selection.
int16_t gDragModifiers = 0;
// A drag selection left the field at this point.
int gAutoScroll = 0;
win::POINT gAutoScrollPoint{};

// Hot-spot offsets of the field cursors 28016 + 16k.
constexpr int8_t kCursorOffsets[23][2] = {
    {-1, 8}, {-8, -1}, {8, -1}, {0, -8}, {0, 8}, {-8, 0}, {8, 0}, {0, -8}, {0, 8},  {8, 0}, {-8, 0}, {0, -8},
    {0, 8},  {8, 0},   {-8, 0}, {0, 0},  {0, 0}, {0, 0},  {0, 0}, {3, -8}, {3, -8}, {0, 0}, {0, -8},
};

// The node locked for the scope; null when it is not a field's.
class FieldLock {
public:
    // A node of another kind, or one without text, is unlocked at once. A lock that tests true
    // therefore has a text handle, and the destructor unlocks only what is still held.
    explicit FieldLock(DataBaseHandle h) : h_(h), n_(LockNode(h)) {
        if (n_ && (n_->kind != kFieldKind || !n_->field.text)) {
            UnlockNode(h_);
            n_ = nullptr;
        }
    }
    ~FieldLock() {
        if (n_) UnlockNode(h_);
    }
    FieldLock(const FieldLock&) = delete;
    FieldLock& operator=(const FieldLock&) = delete;
    DataBaseNode* operator->() const { return n_; }
    explicit operator bool() const { return n_ != nullptr; }
    DataBaseNode* get() const { return n_; }

private:
    DataBaseHandle h_;
    DataBaseNode* n_;
};

bool TakesNoText(const DataBaseNode* n) {
    return (n->field.fieldFlags & fr::kFieldLocked) || (n->field.objectFlags & object_record::kFlagFileRef);
}

int16_t DrawMode(const DataBaseNode* n) {
    return (n->field.objectFlags & fr::kFlagTransparent) ? kPgDrawTransparent : kPgDrawOpaque;
}

// The engine's point takes the vertical coordinate first: (10, 20) becomes {20, 10}.
pg_point EnginePoint(int x, int y) { return pg_point{y, x}; }

void NoteFieldName(const DataBaseNode* n) {
    std::memset(CurrentFieldName, 0, sizeof CurrentFieldName);
    const uint8_t* record = GetObjectPtr(kFieldKind, n->id);
    if (!record) return;
    // Capped so that the length byte and the name together copy at most kNameSize bytes. The
    // length is written again afterwards, as the record's own byte may be larger.
    uint8_t length = std::min<uint8_t>(record[fr::kName], fr::kNameSize - 1);
    std::memcpy(CurrentFieldName, record + fr::kName, size_t(length) + 1);
    CurrentFieldName[0] = length;
}

// The left edge counts and the right one does not: with the right side at 200 and a bar of 17, x
// runs from 183 to 199.
bool InColumn(const DataBaseNode* n, int x) { return x >= n->rect.right - GetScrollBarWidth() && x < n->rect.right; }

int ThumbTop(const DataBaseNode* n) { return n->rect.top + SystemArrowHeight() + n->field.scroll; }

// The scroll bar again on the window, in the field's own pen.
void RedrawScrollBar(const DataBaseNode* n) {
    // Fields without a bar stop here, so callers need not test for one.
    if (!(n->field.fieldFlags & fr::kFieldScrollBar)) return;
    win::HDC dc = win::GetDC(gPlayerWindow);
    if (!dc) return;
    win::HGDIOBJ pen = win::SelectObject(
        dc, win::GetStockObject((n->field.fieldFlags & fr::kFieldFrame) ? win::BLACK_PEN : win::NULL_PEN));
    DrawFieldArrows(dc, n);
    DrawFieldThumb(dc, n);
    win::SelectObject(dc, pen);
    win::ReleaseDC(gPlayerWindow, dc);
}

// Turns the engine's scroll position into the thumb's offset in pixels. The track is the height
// less two arrows and the thumb: 200 high with arrows of 17 leaves 149, so v = 10 of maxV = 40
// gives 37. With nothing to scroll the offset is 0, which also keeps the division from a zero
// maxV.
void ComputeThumb(DataBaseNode* n) {
    int16_t h = 0, v = 0, maxH = 0, maxV = 0;
    pgGetScrollValues(n->field.text, &h, &v, &maxH, &maxV);
    const int16_t track = int16_t(n->rect.bottom - n->rect.top - 3 * SystemArrowHeight());
    n->field.scroll = maxV < 1 ? 0 : int32_t(int32_t(track) * v / maxV);
}

void DrawOnWindow(const DataBaseNode* n, int down, int pressed) {
    win::HDC dc = win::GetDC(gPlayerWindow);
    if (!dc) return;
    DrawPressedArrow(dc, n, down, pressed);
    win::ReleaseDC(gPlayerWindow, dc);
}

// Inverting twice restores the pixels, so a second call with the same rectangle removes the
// outline. The rectangle must not change between the two.
void InvertOutline(const win::RECT& r) {
    win::HDC dc = win::GetDC(gPlayerWindow);
    if (!dc) return;
    int rop = win::SetROP2(dc, win::R2_NOT);
    win::HGDIOBJ brush = win::SelectObject(dc, win::GetStockObject(win::NULL_BRUSH));
    win::HGDIOBJ pen = win::SelectObject(dc, win::GetStockObject(win::BLACK_PEN));
    win::Rectangle(dc, r.left, r.top, r.right, r.bottom);
    win::SelectObject(dc, pen);
    win::SelectObject(dc, brush);
    win::SetROP2(dc, rop);
    win::ReleaseDC(gPlayerWindow, dc);
}

// Keeps the dragged thumb between the arrows: in a field from 100 to 300 with arrows of 17, top
// stays within 117 and 266.
int ClampOutlineTop(const DataBaseNode* n, int top) {
    const int a = ScrollArrowHeight(n);
    return std::max(int(n->rect.top) + a, std::min(top, int(n->rect.bottom) - 2 * a));
}

void RedrawInFront(DataBaseHandle handle, const win::RECT& rect) {
    win::HDC dc = win::GetDC(gPlayerWindow);
    if (!dc) return;
    DrawDataBaseRect(dc, &rect, handle, 0);
    win::ReleaseDC(gPlayerWindow, dc);
}

// After a change of the text: the caret scrolled into view, the bar kept
// up, and what lies in front of the field drawn over it again.
void AfterTextChange(DataBaseHandle handle) {
    win::RECT rect{};
    {
        FieldLock n(handle);
        if (!n) return;
        rect = n->rect;
        pg_ref pg = n->field.text;
        int16_t front = 0, back = 0;
        pgGetHiliteStates(pg, &front, &back);
        // A deactivated field is not scrolled to its caret, yet what lies in front of it is still
        // drawn again below.
        if (front != kPgDeactivate && back != kPgDeactivate) {
            if (pgNumSelections(pg) == 0) {
                int32_t begin = 0, end = 0;
                pgGetSelection(pg, &begin, &end);
                // With no selection there is just the caret. The text is laid out as far as the
                // caret before the engine is asked to bring it into view, and the bar is redrawn
                // only if the view moved.
                pgPaginateNow(pg, end, 0);
                if (pgScrollToView(pg, -1, 32, 32, 1, 1)) {
                    ComputeThumb(n.get());
                    RedrawScrollBar(n.get());
                }
            } else {
                ComputeThumb(n.get());
                RedrawScrollBar(n.get());
            }
        }
    }
    RedrawInFront(handle, rect);
}

bool IsArrowCharacter(int c) {
    return c == gPgGlobals.left_arrow_char || c == gPgGlobals.right_arrow_char || c == gPgGlobals.up_arrow_char ||
           c == gPgGlobals.down_arrow_char;
}

std::string ClipboardText() {
    std::string s;
    if (!win::OpenClipboard(gPlayerWindow)) return s;
    if (win::HGLOBAL g = win::GetClipboardData(win::CF_TEXT)) {
        const char* p = static_cast<const char*>(win::GlobalLock(g));
        // Bounded by the block's size, so text without a closing zero is not read past its end.
        if (p) s.assign(p, strnlen(p, win::GlobalSize(g)));
        win::GlobalUnlock(g);
    }
    win::CloseClipboard();
    return s;
}

}  // namespace

int FieldCursorOffset(uint16_t cursorId, int* dx, int* dy) {
    // Ids go up in steps of 16: 28048 gives k = 48 / 16 - 1 = 2 and so the offset {8, -1}. For an
    // id off the steps or past the 23 entries the result is 0, with *dx and *dy left alone.
    if (cursorId < 28016 || (cursorId - 28000) % 16 != 0) return 0;
    int k = (cursorId - 28000) / 16 - 1;
    if (k < 0 || k >= 23) return 0;
    *dx = kCursorOffsets[k][0];
    *dy = kCursorOffsets[k][1];
    return 1;
}

void DeactivateField() {
    if (FieldLock n(gActiveField); n) pgSetHiliteStates(n->field.text, kPgDeactivate, 0, 1);
    gActiveField = 0;
    // With no part tracked, later moves and the release are ignored.
    gFieldTrackPart = kPartNone;
}

DataBaseHandle GetActiveField() { return gActiveField; }

void SetActiveField(DataBaseHandle node) { gActiveField = node; }

uint16_t GetActiveFieldId() {
    FieldLock n(gActiveField);
    return n ? n->id : 0;
}

int GetFieldTrackPart() { return gFieldTrackPart; }

void HighlightActiveField() {
    FieldLock n(gActiveField);
    if (!n) return;
    pgSetHiliteStates(n->field.text, kPgActivate, 0, 0);
    pgIdle(n->field.text);
}

// Neither y nor the right edge is tested, so the point should already be known to lie in the
// field.
int PtInFieldScrollBar(int x, int, DataBaseHandle node) {
    FieldLock n(node);
    return n && (n->field.fieldFlags & fr::kFieldScrollBar) && x > n->rect.right - GetScrollBarWidth() ? 1 : 0;
}

void FieldScrollStep(DataBaseNode* n) {
    if (!n || !n->field.text) return;
    int16_t verb = 0;
    // Positive verbs scroll up and negative ones down; 1 is for the arrows and 2 for the page
    // areas.
    switch (gFieldTrackPart) {
    case kPartUp: verb = 1; break;
    case kPartDown: verb = -1; break;
    case kPartPageUp: verb = 2; break;
    case kPartPageDown: verb = -2; break;
    default: return;
    }
    pg_ref pg = n->field.text;
    int16_t front = 0, back = 0;
    pgGetHiliteStates(pg, &front, &back);
    // The highlight is off while the text moves, so no caret or selection is showing during the
    // scroll; the states read just before are then restored.
    pgSetHiliteStates(pg, kPgDeactivate, kPgDeactivate, 0);
    pgScroll(pg, 0, verb, 1);
    pgSetHiliteStates(pg, front, back, 0);
    ComputeThumb(n);
    RedrawScrollBar(n);
}

void UpdateFieldScrollBar(DataBaseHandle node) {
    FieldLock n(node);
    if (!n) return;
    ComputeThumb(n.get());
    RedrawScrollBar(n.get());
}

void UpdateActiveFieldScrollBar() { UpdateFieldScrollBar(gActiveField); }

void FieldMouseDown(DataBaseHandle node, int x, int y, win::UINT message, uint16_t keys) {
    if (gActiveField && gActiveField != node) DeactivateField();
    gFieldTrackPart = kPartNone;
    // Shift with a double click gives 3. The value goes with each step of the drag until
    // EndFieldTracking clears it.
    gDragModifiers = int16_t(((keys & win::MK_SHIFT) ? 1 : 0) + (message == win::WM_LBUTTONDBLCLK ? 2 : 0));
    FieldLock n(node);
    if (!n) return;
    gActiveField = node;
    win::SetCapture(gPlayerWindow);
    gAutoScroll = 0;
    const pg_ref pg = n->field.text;
    const win::RECT& r = n->rect;
    if (!PtInFieldScrollBar(x, y, node)) {
        NoteFieldName(n.get());
        // The name was noted first, so a field that takes no text still sets it and stays active.
        // No part is tracked, so the capture is given back at once.
        if (TakesNoText(n.get())) {
            win::ReleaseCapture();
            return;
        }
        int dx = 0, dy = 0;
        // The click is moved by the offset of the field's cursor: with cursor 28048 a press at
        // (100, 50) counts as (108, 49).
        if (GetWindowsKind() && n->field.cursorId > 0 && FieldCursorOffset(n->field.cursorId, &dx, &dy)) {
            x += dx;
            y += dy;
        }
        pgSetHiliteStates(pg, kPgActivate, 0, 1);
        pg_point p = EnginePoint(x, y);
        // The third argument is the stage of the drag: 0 starts it here, FieldMouseMove continues
        // with 1 and EndFieldTracking ends with 2.
        pgDragSelect(pg, &p, 0, gDragModifiers, 0, 1);
        gFieldTrackPart = kPartText;
        return;
    }
    const int a = ScrollArrowHeight(n.get());
    if (y < r.top + a) {
        gFieldTrackPart = kPartUp;
        // The step comes first because it redraws the bar with both arrows released; the pressed
        // arrow is then drawn over it.
        FieldScrollStep(n.get());
        DrawOnWindow(n.get(), 0, 1);
    } else if (y >= r.bottom - a) {
        gFieldTrackPart = kPartDown;
        FieldScrollStep(n.get());
        DrawOnWindow(n.get(), 1, 1);
    } else if (ScrollThumbShown(n.get())) {
        const int top = ThumbTop(n.get());
        if (y < top) {
            gFieldTrackPart = kPartPageUp;
            FieldScrollStep(n.get());
        } else if (y >= top + a) {
            gFieldTrackPart = kPartPageDown;
            FieldScrollStep(n.get());
        } else {
            gFieldTrackPart = kPartThumb;
            gLastThumbPoint = win::POINT{x, y};
            gThumbUnmoved = 1;
            gThumbOutline = win::RECT{r.right - GetScrollBarWidth() + 1, top, r.right - 1, top + a};
        }
    }
    gFieldPressed = 1;
}

// Repeats a held arrow or page scroll, and keeps a drag selection going outside the field. The
// pointer is asked for directly, since a mouse held still sends no moves.
void FieldScrollTick() {
    if (!gActiveField) return;
    win::POINT p{};
    win::GetCursorPos(&p);
    win::ScreenToClient(gPlayerWindow, &p);
    win::RECT r{};
    int a = 0, thumbTop = 0;
    {
        FieldLock n(gActiveField);
        if (!n) return;
        r = n->rect;
        a = ScrollArrowHeight(n.get());
        thumbTop = ThumbTop(n.get());
    }
    const bool inside = win::PtInRect(&r, p) != 0;
    // Outside the field the saved point is given to FieldMouseMove again, which extends the
    // selection once more. Coming back inside ends this.
    if (gAutoScroll) {
        if (inside)
            gAutoScroll = 0;
        else
            FieldMouseMove(gAutoScrollPoint.x, gAutoScrollPoint.y);
        return;
    }
    if (!gFieldPressed) return;
    FieldLock n(gActiveField);
    if (!n) return;
    switch (gFieldTrackPart) {
    case kPartUp:
    case kPartDown: FieldScrollStep(n.get()); break;
    case kPartPageUp:
        // Paging stops when the thumb reaches the pointer, because p.y is then no longer above
        // thumbTop. thumbTop is worked out anew on each call.
        if (p.y >= r.top + a && p.y < thumbTop) FieldScrollStep(n.get());
        break;
    case kPartPageDown:
        if (p.y >= thumbTop + a && p.y < r.bottom - a) FieldScrollStep(n.get());
        break;
    default: break;
    }
}

void FieldMouseMove(int x, int y) {
    if (!gActiveField || gFieldTrackPart == kPartNone) return;
    FieldLock n(gActiveField);
    if (!n) return;
    const win::RECT& r = n->rect;
    const int a = ScrollArrowHeight(n.get());
    const bool column = InColumn(n.get(), x) && y >= r.top && y < r.bottom;
    const bool onUp = column && y < r.top + a;
    const bool onDown = column && y >= r.bottom - a;
    const bool between = column && !onUp && !onDown;
    // This branch is for a pointer that has left the pressed part and may come back; the other is
    // for one still on it. A text drag takes the other branch whether or not gFieldPressed is set.
    if (!gFieldPressed && gFieldTrackPart != kPartText) {
        switch (gFieldTrackPart) {
        case kPartUp:
            if (onUp) {
                gFieldPressed = 1;
                DrawOnWindow(n.get(), 0, 1);
            }
            break;
        case kPartDown:
            if (onDown) {
                gFieldPressed = 1;
                DrawOnWindow(n.get(), 1, 1);
            }
            break;
        case kPartThumb:
            if (between) {
                gFieldPressed = 1;
                // On return the outline's top is put at the pointer itself, within the clamp, not
                // at the distance where the thumb was gripped.
                const int top = ClampOutlineTop(n.get(), y);
                gThumbOutline.top = top;
                gThumbOutline.bottom = top + a;
                gLastThumbPoint = win::POINT{x, y};
                gThumbUnmoved = 0;
                InvertOutline(gThumbOutline);
            }
            break;
        case kPartPageUp:
        case kPartPageDown:
            if (column) gFieldPressed = 1;
            break;
        default: break;
        }
    } else {
        switch (gFieldTrackPart) {
        case kPartUp:
        case kPartDown: {
            const bool on = gFieldTrackPart == kPartUp ? onUp : onDown;
            if (!on) {
                DrawOnWindow(n.get(), gFieldTrackPart == kPartDown, 0);
                gFieldPressed = 0;
            }
            break;
        }
        case kPartPageUp:
        case kPartPageDown:
            if (!between) gFieldPressed = 0;
            break;
        case kPartThumb:
            if (!InColumn(n.get(), x) || y < r.top || y >= r.bottom) {
                // Outside the bar the outline is taken away and the press dropped, so a release
                // there leaves the scroll position as it was.
                if (!gThumbUnmoved) InvertOutline(gThumbOutline);
                gFieldPressed = 0;
            } else {
                // The top moves by the pointer's travel since the last point: from 120, with y
                // going from 130 to 138, it becomes 128. The old outline is inverted away before
                // its rectangle is overwritten.
                const int top = ClampOutlineTop(n.get(), gThumbOutline.top + (y - gLastThumbPoint.y));
                if (!gThumbUnmoved) InvertOutline(gThumbOutline);
                gThumbOutline.top = top;
                gThumbOutline.bottom = top + a;
                gThumbUnmoved = 0;
                InvertOutline(gThumbOutline);
                gLastThumbPoint = win::POINT{x, y};
            }
            break;
        case kPartText: {
            pg_point p = EnginePoint(std::min(x, int(r.right)), y);
            pgDragSelect(n->field.text, &p, 1, gDragModifiers, 0, 1);
            // Outside the field the drag may have scrolled the text, so the thumb is placed again.
            if (gAutoScroll) {
                ComputeThumb(n.get());
                RedrawScrollBar(n.get());
            }
            win::POINT pt{x, y};
            win::MSG msg;
            // Auto-scroll starts only when no further move or release is waiting, as a waiting one
            // would bring newer news of the pointer. Both are only peeked at and stay in the
            // queue.
            if (!win::PtInRect(&r, pt) &&
                !win::PeekMessage(&msg, gPlayerWindow, win::WM_MOUSEMOVE, win::WM_MOUSEMOVE, win::PM_NOREMOVE) &&
                !win::PeekMessage(&msg, gPlayerWindow, win::WM_LBUTTONUP, win::WM_LBUTTONUP, win::PM_NOREMOVE)) {
                gAutoScroll = 1;
                gAutoScrollPoint = pt;
            }
            break;
        }
        default: break;
        }
    }
    if (gFieldPressed || gFieldTrackPart == kPartText)
        win::SetCursor(gFieldTrackPart == kPartText ? win::LoadCursor(0, win::IDC_IBEAM) : gBrowseCursor);
}

void EndFieldTracking(int x, int y, int ctrlKey) {
    if (!gActiveField || gFieldTrackPart == kPartNone) return;
    gAutoScroll = 0;
    const DataBaseHandle handle = gActiveField;
    bool tryLinks = false;
    // A release away from the pressed part does nothing to the field, but the tracked part and the
    // capture are cleared below all the same.
    if (gFieldTrackPart == kPartText || gFieldPressed) {
        FieldLock n(handle);
        if (n) {
            const pg_ref pg = n->field.text;
            const int a = ScrollArrowHeight(n.get());
            switch (gFieldTrackPart) {
            case kPartUp:
            case kPartDown: DrawOnWindow(n.get(), gFieldTrackPart == kPartDown, 0); break;
            case kPartThumb:
                if (!gThumbUnmoved) {
                    int16_t h = 0, v = 0, maxH = 0, maxV = 0;
                    pgGetScrollValues(pg, &h, &v, &maxH, &maxV);
                    n->field.scroll = std::max(0, int(gThumbOutline.top - n->rect.top - a));
                    if (maxV == 0) n->field.scroll = 0;
                    RedrawScrollBar(n.get());
                    const int track = n->rect.bottom - n->rect.top - 3 * a;
                    // The reverse of ComputeThumb: a thumb at 37 on a track of 149 is about 0.248,
                    // which with maxV = 40 gives 9. A track shorter than one pixel counts as fully
                    // scrolled.
                    const double fraction = track < 1 ? 1.0 : double(n->field.scroll) / track;
                    pgSetScrollValues(pg, h, int16_t(int32_t(maxV * fraction)), 0, 1);
                }
                break;
            case kPartText: {
                pg_point p = EnginePoint(x, y);
                pgDragSelect(pg, &p, 2, gDragModifiers, 0, 1);
                ComputeThumb(n.get());
                RedrawScrollBar(n.get());
                tryLinks = !ctrlKey && gTimersOn == 1;
                break;
            }
            default: break;
            }
        }
        gFieldPressed = 0;
        gDragModifiers = 0;
    }
    gFieldTrackPart = kPartNone;
    win::ReleaseCapture();
    // Links are tried last, after the node is unlocked and the tracking state and capture are
    // gone, and only for a release in text without Ctrl.
    if (tryLinks) {
        win::POINT pt{x, y};
        CheckHotLink(handle, &pt);
    }
}

// Arrow keys produce no WM_CHAR of their own, so the engine's arrow characters are posted in that
// form, which FieldKeyChar handles. While a field is active the result is 1 even for keys that
// post nothing.
int FieldKeyDown(win::HWND window, int virtualKey) {
    if (!gActiveField) return 0;
    int c = 0;
    switch (virtualKey) {
    case win::VK_LEFT: c = gPgGlobals.left_arrow_char; break;
    case win::VK_UP: c = gPgGlobals.up_arrow_char; break;
    case win::VK_RIGHT: c = gPgGlobals.right_arrow_char; break;
    case win::VK_DOWN: c = gPgGlobals.down_arrow_char; break;
    default: break;
    }
    if (c) win::PostMessage(window, win::WM_CHAR, win::WPARAM(c), 0);
    return 1;
}

int FieldKeyChar(int character) {
    if (!gActiveField || character == 6) return 0;
    const DataBaseHandle handle = gActiveField;
    {
        FieldLock n(handle);
        if (!n) return 0;
        NoteFieldName(n.get());
        // A locked or file-text field keeps its text.
        if (TakesNoText(n.get())) return 0;
        const uint8_t c = uint8_t(character);
        // Arrows go through pgInsert like other characters but only move the caret, so they do not
        // mark the stack changed. In a Mac stack a character that it cannot hold is refused before
        // anything is marked.
        if (!IsArrowCharacter(c)) {
            if (IsMacStack() && !MacCanHold(c)) return 0;
            SetStackChanged();
        }
        pgInsert(n->field.text, &c, 1, -1, 2, 0, DrawMode(n.get()));
        n->field.textChanged = 1;
    }
    AfterTextChange(handle);
    return 1;
}

// The CRs are counted first so that the block fits exactly: the three bytes a, CR, b need 3 + 1 +
// 1 = 5, the last for the closing zero of CF_TEXT. The caller must free the block unless the
// clipboard accepts it.
win::HGLOBAL CRToCRLF(const uint8_t* text, uint32_t length) {
    uint32_t crs = 0;
    for (uint32_t i = 0; i < length; ++i) crs += text[i] == 13;
    win::HGLOBAL g = win::GlobalAlloc(win::GMEM_MOVEABLE, size_t(length) + crs + 1);
    uint8_t* out = g ? static_cast<uint8_t*>(win::GlobalLock(g)) : nullptr;
    if (!out) {
        if (g) win::GlobalFree(g);
        return 0;
    }
    uint32_t o = 0;
    for (uint32_t i = 0; i < length; ++i) {
        out[o++] = text[i];
        if (text[i] == 13) out[o++] = 10;
    }
    out[o] = 0;
    win::GlobalUnlock(g);
    return g;
}

// Only CR followed by LF is kept as a line break; either one alone is dropped, so a, CR, LF, b,
// LF, c becomes a, CR, b, c. The caller disposes of *out, which is made even for an empty result.
int CRLFToCR(const uint8_t* text, uint32_t length, Handle* out, uint32_t* outLength) {
    std::string s;
    for (uint32_t i = 0; i < length; ++i) {
        if (text[i] == 13 && i + 1 < length && text[i + 1] == 10) {
            s.push_back(13);
            ++i;
        } else if (text[i] != 13 && text[i] != 10) {
            s.push_back(char(text[i]));
        }
    }
    Handle h = NewHandle(uint32_t(s.size()));
    if (!h) return 0;
    if (!s.empty()) {
        HandleLock l(h);
        if (l) std::memcpy(l.get(), s.data(), s.size());
    }
    *out = h;
    if (outLength) *outLength = uint32_t(s.size());
    return 1;
}

void DisposeStyledScrap() {
    if (gStyledScrap) pgDispose(gStyledScrap);
    gStyledScrap = 0;
    gScrapText.clear();
}

void FieldEditCommand(int menuId) {
    if (menuId != kEditCut && menuId != kEditCopy && menuId != kEditClear) return;
    const DataBaseHandle handle = gActiveField;
    {
        FieldLock n(handle);
        if (!n) return;
        const pg_ref pg = n->field.text;
        const bool changes = menuId != kEditCopy;
        if (changes && TakesNoText(n.get())) return;
        select_pair range;
        pgGetSelection(pg, &range.begin, &range.end);
        // With just a caret the command takes the character after it. At the end of the text there
        // is none, and the next test leaves.
        if (range.begin == range.end && range.end < pgTextSize(pg)) ++range.end;
        if (range.begin == range.end) return;
        if (menuId != kEditClear) {
            // The old contents go before the new ones are made, so a failure below leaves no
            // earlier copy to be pasted by mistake.
            DisposeStyledScrap();
            ClearPlayerClipboard();
            memory_ref m = pgCopyText(pg, &range, 1);
            if (m) {
                const uint8_t* text = static_cast<const uint8_t*>(UseMemory(m));
                win::HGLOBAL g = text ? CRToCRLF(text, uint32_t(GetMemorySize(m))) : 0;
                UnuseMemory(m);
                DisposeMemory(m);
                if (g) {
                    const char* p = static_cast<const char*>(win::GlobalLock(g));
                    // Copied now because the system owns the block once SetClipboardData accepts
                    // it. A refused block is still ours and is freed.
                    std::string put = p ? p : "";
                    win::GlobalUnlock(g);
                    if (win::OpenClipboard(gPlayerWindow)) {
                        win::EmptyClipboard();
                        if (win::SetClipboardData(win::CF_TEXT, g))
                            gScrapText = put;
                        else
                            win::GlobalFree(g);
                        win::CloseClipboard();
                    } else {
                        win::GlobalFree(g);
                    }
                }
            }
        }
        // The plain text had to be taken first, as pgCut removes the range. Clear cuts as well and
        // throws the result away.
        pg_ref scrap = menuId == kEditCopy ? pgCopy(pg, &range) : pgCut(pg, &range, DrawMode(n.get()));
        if (menuId == kEditClear) {
            if (scrap) pgDispose(scrap);
        } else {
            gStyledScrap = scrap;
        }
        if (!changes) return;
        SetStackChanged();
        n->field.textChanged = 1;
    }
    AfterTextChange(handle);
}

int FieldPaste(win::HWND window) {
    // An active text tool takes the paste before the field is looked at.
    if (IsTextToolActive()) return PasteTextIntoTool(window);
    const DataBaseHandle handle = gActiveField;
    {
        FieldLock n(handle);
        if (!n || TakesNoText(n.get())) return 0;
        const pg_ref pg = n->field.text;
        const std::string clip = ClipboardText();
        // The styled copy stands only while the clipboard still holds what
        // went with it.
        if (gStyledScrap && !clip.empty() && clip == gScrapText) {
            pgPaste(pg, gStyledScrap, -1, 0, 1);
            SetStackChanged();
        } else {
            Handle text = 0;
            uint32_t length = 0;
            // Nothing has been marked yet, so an empty clipboard or a lack of memory leaves the
            // field as it was and tells DoPaste that nothing went in.
            if (clip.empty() ||
                !CRLFToCR(reinterpret_cast<const uint8_t*>(clip.data()), uint32_t(clip.size()), &text, &length))
                return 0;
            {
                HandleLock l(text);
                // Characters are replaced one for one, so length still holds. Typing the same
                // character is refused instead.
                if (l && IsMacStack())
                    for (uint32_t i = 0; i < length; ++i)
                        if (!MacCanHold(l.get()[i])) l.get()[i] = '?';
                if (l && length == 1 && l.get()[0] < 32) {
                    // One character given at the insertion point would be
                    // taken as a key: it goes in by offset after the
                    // selection, keeping a replaced character's look, the
                    // caret after it, and the selection is removed.
                    select_pair range{0, 0};
                    // With 5 to 8 selected, the character goes in at 8 and 5 to 8 is then deleted,
                    // which leaves it at 5. Inserting behind the range keeps both its offsets
                    // right for the delete.
                    pgGetSelection(pg, &range.begin, &range.end);
                    pgSetSelection(pg, range.end, range.end, 0, 0);
                    pgInsert(pg, l.get(), 1, range.end, 2, 0, kPgDrawNone);
                    pgDelete(pg, &range, DrawMode(n.get()));
                } else if (l && length) {
                    pgInsert(pg, l.get(), int32_t(length), -1, 2, 0, DrawMode(n.get()));
                }
            }
            DisposeHandle(text);
        }
        n->field.textChanged = 1;
    }
    AfterTextChange(handle);
    return 1;
}

int HasFieldSelection() {
    FieldLock n(gActiveField);
    if (!n) return 0;
    int32_t begin = 0, end = 0;
    pgGetSelection(n->field.text, &begin, &end);
    return begin != end ? 1 : 0;
}

// A null buffer only asks the question; any other must hold 32 bytes, the size given to
// GetIndString.
int GetCopyMenuNoun(char* buffer) {
    if (!HasFieldSelection()) return 0;
    if (buffer) GetIndString(kStrTextNoun, buffer, 32);
    return 1;
}

int GetPasteMenuNoun(char* buffer) {
    // A styled scrap is enough by itself, even with no text on the clipboard, but an active field
    // is needed in both cases.
    if (!gActiveField || (!gStyledScrap && !win::IsClipboardFormatAvailable(win::CF_TEXT))) return 0;
    if (buffer) GetIndString(kStrTextNoun, buffer, 32);
    return 1;
}

// Forgets the active field without locking it or changing its highlight, which DeactivateField
// does. The system clipboard keeps its text, which would from then on be pasted plain.
void ResetFieldEditingState() {
    DisposeStyledScrap();
    gActiveField = 0;
    gScrapText.clear();
    gFieldTrackPart = kPartNone;
    gFieldPressed = gThumbUnmoved = gAutoScroll = 0;
    gThumbOutline = {};
    gLastThumbPoint = gAutoScrollPoint = {};
    gDragModifiers = 0;
    std::memset(CurrentFieldName, 0, sizeof CurrentFieldName);
}
