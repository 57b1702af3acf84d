/*
 * Lets the user drag draggable graphics, and select, move, stretch, recolour, cut and paste a
 * card's objects with the object tools. Both kinds of drag share selRect, outline and lastPoint in
 * gObjectEdit and show their feedback by inverting pixels, so the same inversion has to be
 * repeated to erase it. A node and its record in the card each hold the rectangle: PlaceNode
 * writes both, remakes the regions and repaints. ReadNode copies a node's fields out, so that
 * drawing and lookups need no lock. ObjectEditNodeGone clears the state when a node goes away.
 */
#include "objects/object_editing.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "display/clip_region.h"
#include "display/dib_gdi.h"
#include "display/palette.h"
#include "document/background_groups.h"
#include "document/card_list.h"
#include "document/card_navigation.h"
#include "document/object_lookup.h"
#include "document/object_record.h"
#include "document/stack_header.h"
#include "document/undo.h"
#include "host/alerts.h"
#include "host/mac_helpers.h"
#include "host/player_globals.h"
#include "host/player_startup.h"
#include "objects/button_actions.h"
#include "objects/button_draw.h"
#include "objects/button_record.h"
#include "objects/clipboard.h"
#include "objects/field_editing.h"
#include "objects/field_record.h"
#include "objects/field_text.h"
#include "objects/masked_selection.h"
#include "objects/picture_dcs.h"
#include "objects/rect_handles.h"
#include "objects/rect_tracker.h"
#include "objects/selection.h"
#include "objects/text_styles.h"
#include "objects/tool_state.h"
#include "platform/byte_order.h"
#include "platform/win/controls/cursors.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

// One state for both drags: dragging and dragNode belong to the graphic drag, handle and
// selectedNode to the object tools.
ObjectEditState gObjectEdit;
uint8_t CurrentGraphicName[32] = {};

namespace {

// IsObjectTool tests a range, so the object tools must stay consecutive, 19 to 23.
constexpr uint32_t kBrowseTool = 18, kButtonTool = 19, kObjectTool = 20, kGraphicTool = 21, kSoundTool = 22,
                   kTextTool = 23;
constexpr int kCut = 151, kCopy = 152, kClear = 154;
// Picks the feedback: the outline for a graphic, the icon mask for a button, and a dashed frame
// for the two rectangle modes.
enum : uint32_t { kModeRect = 0, kModeGraphicOutline = 1, kModeGraphicRect = 2, kModeButtonMask = 3 };
// What a graphic's name field can hold: its count and 15 characters.
constexpr uint32_t kGraphicNameEnd = graphic_record::kName + graphic_record::kNameSize;

ObjectEditState& E() { return gObjectEdit; }

// Where the drag feedback was drawn, for its erasing.
win::HWND gDragWindow = 0;

// A copy of the fields needed once the node is unlocked. The mask is still the node's own bitmap,
// so it is not deleted through here.
struct NodeInfo {
    uint16_t kind = 0, id = 0;
    win::RECT rect{0, 0, 0, 0};
    win::HBITMAP mask = 0;  // a graphic's mask or a button's icon mask
};

bool ReadNode(DataBaseHandle node, NodeInfo* out) {
    DataBaseNode* n = LockNode(node);
    if (!n) return false;
    out->kind = n->kind;
    out->id = n->id;
    out->rect = n->rect;
    out->mask = n->kind == kGraphicKind ? n->graphic.mask : n->kind == kButtonKind ? n->button.mask : 0;
    UnlockNode(node);
    return true;
}

// The object's record in its card, locked while f runs with it and its
// length; false when there is none or it ends before need.
template <typename F>
bool WithRecord(uint16_t kind, uint16_t id, uint32_t need, F f) {
    Handle card = 0;
    uint32_t offset = 0;
    if (!FindObject(kind, id, &card, &offset)) return false;
    HandleLock lock(card);
    if (!lock) return false;
    // The next object's offset gives the record's length: a record at 100 with the next at 180 has
    // 80 bytes and fails a need of 90. f gets a pointer into the locked card, so it must neither
    // keep it nor resize the card.
    const uint32_t next = NextObjectOffset(lock.get(), GetHandlSize(card), offset);
    if (!next || next - offset < need) return false;
    f(lock.get() + offset, next - offset);
    return true;
}

bool BitmapSize(win::HBITMAP bitmap, int* width, int* height) {
    win::BITMAP bm;
    if (!bitmap || !win::GetObject(bitmap, sizeof bm, &bm)) return false;
    *width = bm.bmWidth;
    *height = bm.bmHeight;
    return true;
}

void DeleteOutline() {
    SafeDeleteObject(E().outline);
    E().outline = 0;
}

// The drag's one-bit picture (outline or icon mask), or none for a frame.
win::HBITMAP FeedbackMask(DataBaseHandle node) {
    // The bitmap stays with the edit state or the node, so the caller must not delete it. 0 means
    // there is no mask to draw.
    if (E().outlineMode == kModeGraphicOutline) return E().outline;
    NodeInfo info;
    if (E().outlineMode == kModeButtonMask && ReadNode(node, &info)) return info.mask;
    return 0;
}

// What a drag that moves inverts at each step, drawn once into a bitmap of
// the window's kind (white where the window is inverted), so that a step
// is two blits: the outline or icon mask, or the dashed frame of the rect.
struct DragPicture {
    win::HBITMAP bitmap = 0;
    int width = 0, height = 0;
};
DragPicture gPicture;

void DisposeDragPicture() {
    SafeDeleteObject(gPicture.bitmap);
    gPicture = DragPicture{};
}

// Pictures larger than this are drawn directly at each step.
constexpr int64_t kMaxPicturePixels = 4 << 20;

// Leaves gPicture empty whenever a step fails; InvertFeedbackAt then draws directly. outlineMode,
// outline and selRect have to be set before the call, since they choose the picture and its size.
void MakeDragPicture(win::HWND window, DataBaseHandle node) {
    DisposeDragPicture();
    const win::HBITMAP mask = FeedbackMask(node);
    const win::RECT& r = E().selRect;
    // The frame includes its right and bottom edge: sides 10 and 50 make 41 pixels. A mask brings
    // its own size.
    int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
    if (mask && !BitmapSize(mask, &w, &h)) return;
    // The product is 64-bit so that large sides cannot overflow; 2048 x 2048 is the largest square
    // that fits.
    if (w <= 0 || h <= 0 || int64_t(w) * h > kMaxPicturePixels) return;
    if (E().outlineMode == kModeButtonMask && !mask) return;
    WindowPaletteDC dc(window);
    if (!dc) return;
    gPicture.bitmap = win::CreateCompatibleBitmap(dc.get(), w, h);
    if (!gPicture.bitmap) return;
    BitmapDC to(dc.get(), gPicture.bitmap);
    if (!to) {
        DisposeDragPicture();
        return;
    }
    if (mask) {
        BitmapDC from(dc.get(), mask);
        if (!from) {
            DisposeDragPicture();
            return;
        }
        // Set bits become white and clear ones black; under SRCINVERT white inverts the window and
        // black leaves it alone.
        win::SetBkColor(to.get(), win::RGB(255, 255, 255));
        win::SetTextColor(to.get(), win::RGB(0, 0, 0));
        win::BitBlt(to.get(), 0, 0, w, h, from.get(), 0, 0, win::SRCCOPY);
    } else {
        // Black between the dashes leaves the window as it is. The phase is fixed in the bitmap,
        // so a later inversion erases exactly the same dashes.
        win::PatBlt(to.get(), 0, 0, w, h, win::BLACKNESS);
        DrawDashedFrame(to.get(), 'X', 0, 0, w - 1, h - 1, int(gFloating.antsPhase));
    }
    gPicture.width = w;
    gPicture.height = h;
}

// The drag's feedback inverted at each place's top left; drawn again at a
// place it is gone there. Without a picture (a stretch) it is drawn at
// once: the frame, or the one-bit picture under white and black.
void InvertFeedbackAt(win::HWND window, DataBaseHandle node, const win::RECT* places, int count) {
    const bool clipped = E().outlineMode == kModeButtonMask;
    const win::HBITMAP mask = gPicture.bitmap ? 0 : FeedbackMask(node);
    if (!gPicture.bitmap && !mask) {
        for (int i = 0; i < count; ++i)
            DrawSelectionAnts(window, places[i].left, places[i].top, places[i].right, places[i].bottom, 0);
        return;
    }
    int w = gPicture.width, h = gPicture.height;
    if (mask && !BitmapSize(mask, &w, &h)) return;
    WindowPaletteDC dc(window);
    if (!dc) return;
    BitmapDC bits(dc.get(), gPicture.bitmap ? gPicture.bitmap : mask);
    if (!bits) return;
    if (clipped) win::SelectClipRgn(dc.get(), GetClipRegion());
    const win::COLORREF oldBk = win::SetBkColor(dc.get(), win::RGB(255, 255, 255));
    const win::COLORREF oldText = win::SetTextColor(dc.get(), win::RGB(0, 0, 0));
    for (int i = 0; i < count; ++i)
        win::BitBlt(dc.get(), places[i].left, places[i].top, w, h, bits.get(), 0, 0, win::SRCINVERT);
    win::SetBkColor(dc.get(), oldBk);
    win::SetTextColor(dc.get(), oldText);
    if (clipped) win::SelectClipRgn(dc.get(), 0);
}

// Called once to show and once to hide. selRect, outlineMode and the picture must be the same both
// times, or marks stay on the window.
void InvertFeedback(win::HWND window, DataBaseHandle node) { InvertFeedbackAt(window, node, &E().selRect, 1); }

// Erases the feedback at selRect and draws it at rect, which selRect
// becomes.
void MoveFeedback(win::HWND window, DataBaseHandle node, const win::RECT& rect) {
    const win::RECT places[2] = {E().selRect, rect};
    if (gPicture.bitmap) {
        InvertFeedbackAt(window, node, places, 2);
    } else {
        InvertFeedbackAt(window, node, &places[0], 1);
        InvertFeedbackAt(window, node, &places[1], 1);
    }
    E().selRect = rect;
}

// r is a copy, so growing it leaves the caller's rectangle alone. UpdateWindow paints before
// returning instead of waiting for the message loop.
void RepaintNow(win::HWND window, win::RECT r, int inflate) {
    if (!window) return;
    win::InflateRect(&r, inflate, inflate);
    win::InvalidateRect(window, &r, win::FALSE);
    win::UpdateWindow(window);
}

// The node's region for its rect, by kind.
void RemakeRegion(DataBaseHandle node) {
    // The old region is deleted before its slot is filled again. SetFieldAreas locks the node
    // itself, so it runs after the unlock.
    DataBaseNode* n = LockNode(node);
    if (!n) return;
    if (n->region) win::DeleteObject(n->region);
    n->region = n->kind == kButtonKind ? MakeButtonRegion(n) : win::CreateRectRgnIndirect(&n->rect);
    const bool field = n->kind == kFieldKind;
    UnlockNode(node);
    if (field) SetFieldAreas(node);
}

// Leaves the object without a region during a drag; ObjectEditMouseUp gives it one again, whether
// or not the object moved.
void DropRegion(DataBaseHandle node) {
    DataBaseNode* n = LockNode(node);
    if (!n) return;
    if (n->region) win::DeleteObject(n->region);
    n->region = 0;
    UnlockNode(node);
    CreateClipRegion();
}

// The node and its record take the rect; the card shows it there at once
// and the stack has changed.
void PlaceNode(win::HWND window, DataBaseHandle node, const win::RECT& to) {
    // The old rectangle is read before it is overwritten, for the repaint of both places.
    NodeInfo info;
    if (!ReadNode(node, &info)) return;
    if (DataBaseNode* n = LockNode(node)) {
        n->rect = to;
        UnlockNode(node);
    }
    // The record holds four 16-bit sides, left, top, right and bottom, hence the need of 8 bytes
    // from kRect. A missing or short record is skipped and the node alone moves.
    WithRecord(info.kind, info.id, object_record::kRect + 8, [&](uint8_t* record, uint32_t) {
        const int32_t sides[4] = {to.left, to.top, to.right, to.bottom};
        for (int i = 0; i < 4; ++i) PutNative16(record + object_record::kRect + 2 * i, uint16_t(int16_t(sides[i])));
    });
    RemakeRegion(node);
    CreateClipRegion();
    win::RECT both;
    win::UnionRect(&both, &info.rect, &to);
    RepaintNow(window, both, 2);
    SetStackChanged();
}

// A graphic with a mask is moved by its outline wherever it is hit; a button uses its icon mask
// just when the point was on it.
uint32_t OutlineModeOf(const NodeInfo& info, int onMask) {
    if (info.kind == kGraphicKind) return info.mask ? kModeGraphicOutline : kModeGraphicRect;
    if (info.kind == kButtonKind && onMask && info.mask) return kModeButtonMask;
    return kModeRect;
}

// A button that plays a sound (the sound tool's objects).
bool PlaysSound(uint16_t id) {
    bool plays = false;
    WithRecord(kButtonKind, id, button_record::kActionFlags + 2, [&](uint8_t* record, uint32_t) {
        const uint16_t flags = GetNative16(record + button_record::kActionFlags);
        plays = (flags & (button_record::kActSoundFile | button_record::kActSoundResource)) != 0;
    });
    return plays;
}

// kObjectTool takes all three kinds; the sound tool takes buttons, which ObjectAtForTool then
// narrows with PlaysSound.
bool TakesGraphics(uint32_t tool) { return tool == kGraphicTool || tool == kObjectTool; }
bool TakesButtons(uint32_t tool) { return tool == kButtonTool || tool == kSoundTool || tool == kObjectTool; }
bool TakesFields(uint32_t tool) { return tool == kTextTool || tool == kObjectTool; }
bool IsObjectTool(uint32_t tool) { return tool >= kButtonTool && tool <= kTextTool; }

void CountedToText(const uint8_t* counted, size_t fieldSize, char* out) {
    // out needs fieldSize bytes: with 32, a count of 40 is cut to 31 characters and the zero fits
    // behind them.
    const size_t n = std::min<size_t>(counted[0], fieldSize - 1);
    std::memcpy(out, counted + 1, n);
    out[n] = 0;
}

// The rect centred on the card when no part of it lies on the card.
void KeepOnCard(win::RECT* r) {
    int32_t width = 0, height = 0;
    {
        HandleLock l(gStackHeader);
        if (!l || GetHandlSize(gStackHeader) < stack_header::kSize) return;
        width = int16_t(GetNative16(l.get() + stack_header::kCardWidth));
        height = int16_t(GetNative16(l.get() + stack_header::kCardHeight));
    }
    const win::RECT card{0, 0, width, height};
    win::RECT common;
    // Any overlap keeps the place, even one pixel. On a 640 x 480 card a rectangle of 700, 100,
    // 800, 150 misses it and is moved to the middle. IntersectRect also answers false for an empty
    // rectangle, so that is centred too.
    if (win::IntersectRect(&common, r, &card)) return;
    win::RECT centred;
    CenterRectOnRect(r, &card, &centred);
    *r = centred;
}

// The card ids of a pasted field's texts: a card field's are the current
// card's; a background field keeps its texts of the card it came from for
// the current card and drops the current card's own.
void MoveFieldTexts(std::vector<uint8_t>& record, uint16_t fromCardID) {
    const bool background = (GetNative16(record.data() + object_record::kFlags) & object_record::kFlagBackground) != 0;
    const uint32_t end = uint32_t(record.size());
    for (uint32_t p = field_record::kFirstText; end - p >= field_text_record::kHeadSize;) {
        uint8_t* sub = record.data() + p;
        const uint32_t length = GetNative32(sub + field_text_record::kLength);
        // A length below the head could keep the walk from advancing, and one above end - p would
        // run past the record; either ends it.
        if (length < field_text_record::kHeadSize || length > end - p) break;
        const uint16_t card = GetNative16(sub + field_text_record::kCardID);
        uint16_t now = gCurCardID;
        // Pasting a background field from card 5 on card 7 turns text 5 into 7, text 7 into 0 and
        // leaves text 9. For a card field each text walked becomes 7.
        if (background && card != fromCardID) now = card == gCurCardID ? 0 : card;
        PutNative16(sub + field_text_record::kCardID, now);
        p += length;
    }
}

uint32_t HeadSizeOf(uint16_t kind) {
    switch (kind) {
    case kGraphicKind: return graphic_record::kHeadSize;
    case kButtonKind: return button_record::kHeadSize;
    case kFieldKind: return field_record::kHeadSize;
    default: return 0;
    }
}

}  // namespace

int StartGraphicDrag(win::HWND window, DataBaseHandle node, int x, int y) {
    NodeInfo info;
    if (!ReadNode(node, &info) || info.kind != kGraphicKind) return 0;
    E().selRect = info.rect;
    uint16_t flags = 0;
    WithRecord(kGraphicKind, info.id, kGraphicNameEnd, [&](uint8_t* record, uint32_t) {
        const uint8_t* name = record + graphic_record::kName;
        const uint8_t n = std::min<uint8_t>(name[0], graphic_record::kNameSize - 1);
        std::memset(CurrentGraphicName, 0, sizeof CurrentGraphicName);
        CurrentGraphicName[0] = n;
        std::memcpy(CurrentGraphicName + 1, name + 1, n);
        flags = GetNative16(record + object_record::kFlags);
    });
    // flags is still 0 when the record was missing or too short, so such a graphic is not dragged.
    // selRect and the name may have been set by then.
    if (!(flags & graphic_record::kFlagDraggable)) return 0;
    E().dragging = 1;
    E().dragNode = node;
    E().lastPoint = win::POINT{x, y};
    gDragWindow = window;
    DeleteOutline();
    // The outline and its mode come before MakeDragPicture, which chooses the picture by them.
    // When no outline can be made the drag falls back to a frame.
    if (info.mask) E().outline = CreateOutlineMask(info.mask, 1);
    E().outlineMode = E().outline ? kModeGraphicOutline : kModeGraphicRect;
    MakeDragPicture(window, node);
    InvertFeedback(window, node);
    // With the capture, moves and the release outside the window still arrive here.
    win::SetCapture(window);
    return 1;
}

int TrackGraphicDrag(win::HWND window, int x, int y) {
    if (!E().dragging) return 0;
    // Moves are measured from the last point, so the graphic keeps its distance from the pointer.
    const int dx = x - E().lastPoint.x, dy = y - E().lastPoint.y;
    if (dx || dy) {
        win::RECT to = E().selRect;
        win::OffsetRect(&to, dx, dy);
        MoveFeedback(window, E().dragNode, to);
        E().lastPoint = win::POINT{x, y};
    }
    return 1;
}

int EndGraphicDrag(win::HWND window, int x, int y) {
    if (!E().dragging) return 0;
    const DataBaseHandle node = E().dragNode;
    win::ReleaseCapture();
    E().dragging = 0;
    // Erased before the outline and picture are disposed, since the erase draws with them.
    InvertFeedback(window, node);
    DeleteOutline();
    DisposeDragPicture();
    E().dragNode = 0;
    gDragWindow = 0;
    // The graphic lands at the last tracked place; x and y serve only to find what lies under the
    // pointer.
    PlaceNode(window, node, E().selRect);
    const DataBaseHandle under = FindObjectAt(x, y, 0, node);
    // Whatever is found under the pointer keeps the graphic's own action from running: a drop
    // target button runs, while another button, a field or a graphic does nothing.
    if (under) {
        uint16_t id = 0;
        bool target = false;
        if (DataBaseNode* n = LockNode(under)) {
            id = n->id;
            target = n->kind == kButtonKind && (n->button.objectFlags & button_record::kFlagDropTarget);
            UnlockNode(under);
        }
        if (target) DoButtonById(window, id, 1);
        return 1;
    }
    uint16_t actionId = 0;
    // The action id is read and the node unlocked before the action starts, and the label is a
    // local copy, so neither depends on what the action changes.
    if (DataBaseNode* n = LockNode(node)) {
        actionId = n->graphic.actionId;
        UnlockNode(node);
    }
    if (actionId) {
        char label[sizeof CurrentGraphicName];
        CountedToText(CurrentGraphicName, sizeof CurrentGraphicName, label);
        RunActionResource(actionId, 1, 0, label);
    }
    return 1;
}

int IsGraphicDragging() { return E().dragging ? 1 : 0; }

void ObjectEditKeyDown(win::HWND, int, int) {}

void ObjectEditKeyUp() { E().keyBusy = 0; }

DataBaseHandle GetSelectedObject() { return E().selectedNode; }

DataBaseHandle ObjectAtForTool(win::HWND window, int x, int y, int* onMask, win::RECT* rect) {
    const uint32_t tool = GetCurrentTool();
    DataBaseHandle found = 0;
    int foundOnMask = 0;
    win::RECT foundRect{0, 0, 0, 0};
    // A list is walked no further than it could be long.
    DataBaseHandle at = GetDataBaseList();
    for (int steps = 0; at && steps < 0x10000; ++steps) {
        DataBaseNode* n = LockNode(at);
        if (!n) break;
        const DataBaseHandle next = n->next;
        const NodeInfo info{n->kind, n->id, n->rect,
                            n->kind == kGraphicKind  ? n->graphic.mask
                            : n->kind == kButtonKind ? n->button.mask
                                                     : win::HBITMAP(0)};
        UnlockNode(at);
        const win::RECT& r = info.rect;
        // All four edges count: a right side of 50 is hit at x = 50.
        if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) {
            bool counts = false;
            int masked = 0;
            if ((info.kind == kGraphicKind && TakesGraphics(tool)) ||
                (info.kind == kButtonKind && TakesButtons(tool))) {
                // A masked object is hit on its mask alone, an unmasked one anywhere in its
                // rectangle.
                if (info.mask) {
                    counts = PtInMask(window, info.mask, x - r.left, y - r.top) != 0;
                    masked = 1;
                } else {
                    counts = true;
                }
                if (counts && info.kind == kButtonKind && tool == kSoundTool) counts = PlaysSound(info.id);
            } else if (info.kind == kFieldKind && TakesFields(tool)) {
                counts = true;
            }
            // The walk goes on after a hit, so of several objects at the point the last in the
            // list wins.
            if (counts) {
                found = at;
                foundOnMask = masked;
                foundRect = r;
            }
        }
        at = next;
    }
    if (onMask) *onMask = found ? foundOnMask : 0;
    if (rect) *rect = foundRect;
    return found;
}

void ObjectEditMouseDown(win::HWND window, int x, int y, win::WPARAM keys) {
    if (E().keyBusy) return;
    // A drag whose release never came ends where it was.
    if (E().handle) ObjectEditMouseUp(window, E().lastPoint.x, E().lastPoint.y);
    // Repaints the old selection by selRect and drops its outline, so it must run before the new
    // object fills both.
    Deselect(window);
    int onMask = 0;
    win::RECT rect;
    const DataBaseHandle node = ObjectAtForTool(window, x, y, &onMask, &rect);
    NodeInfo info;
    if (!node || !ReadNode(node, &info)) return;
    SaveUndoObjectMove(node);
    E().selectedNode = node;
    E().lastPoint = win::POINT{x, y};
    // startRect stays put during the drag; ObjectEditMouseUp compares it with selRect to see
    // whether anything changed.
    E().selRect = E().startRect = rect;
    E().constrain = (keys & win::MK_SHIFT) ? 1 : 0;
    DropRegion(node);
    E().outlineMode = OutlineModeOf(info, onMask);
    // Handle 9 moves the whole object. A mask or outline can only be moved; a frame is stretched
    // when HitRectHandle finds a handle, and moved when it answers 0.
    switch (E().outlineMode) {
    case kModeGraphicOutline:
        E().handle = 9;
        E().outline = CreateOutlineMask(info.mask, 1);
        break;
    case kModeButtonMask: E().handle = 9; break;
    default:
        E().handle = uint32_t(HitRectHandle(rect.left, rect.top, rect.right, rect.bottom, x, y));
        if (!E().handle) E().handle = 9;
        E().frameVisible = 1;
        break;
    }
    gDragWindow = window;
    // A stretch changes the frame at every step; a move draws one picture.
    if (E().handle == 9) MakeDragPicture(window, node);
    InvertFeedback(window, node);
    win::SetCapture(window);
}

int ObjectEditMouseMove(win::HWND window, int x, int y) {
    if (!E().handle || !E().selectedNode) return 0;
    const int dx = x - E().lastPoint.x, dy = y - E().lastPoint.y;
    if (dx || dy) {
        const win::RECT r = E().selRect;
        win::RECT to;
        // The step applies to the present rectangle, not to startRect, so lastPoint has to follow
        // each step.
        ResizeRectByHandle(r.left, r.top, r.right, r.bottom, &to, int(E().handle), dx, dy);
        MoveFeedback(window, E().selectedNode, to);
        E().lastPoint = win::POINT{x, y};
    }
    return 1;
}

int ObjectEditMouseUp(win::HWND window, int x, int y) {
    if (!E().handle || !E().selectedNode) return 0;
    // Takes in the last stretch of movement up to the release point before anything is torn down.
    ObjectEditMouseMove(window, x, y);
    const DataBaseHandle node = E().selectedNode;
    win::ReleaseCapture();
    InvertFeedback(window, node);
    DisposeDragPicture();
    // Cleared before DrawObjectSelection, which draws nothing while a handle is set.
    E().handle = 0;
    E().frameVisible = 0;
    gDragWindow = 0;
    DeleteOutline();
    // A click without movement gives the region back but leaves the record and the stack's changed
    // mark alone.
    if (win::EqualRect(&E().startRect, &E().selRect)) {
        RemakeRegion(node);
        CreateClipRegion();
    } else {
        PlaceNode(window, node, E().selRect);
    }
    SelectNode(node);
    DrawObjectSelection(window);
    return 1;
}

int ObjectEditSetCursor(win::HWND window, int x, int y) {
    if (!IsObjectTool(GetCurrentTool())) return 0;
    int onMask = 0;
    win::RECT rect;
    const DataBaseHandle node = ObjectAtForTool(window, x, y, &onMask, &rect);
    if (node && onMask) {
        win::SetCursor(gClosedHandCursor);
    } else if (!node || !SetHandleCursor(&rect, x, y)) {
        win::SetCursor(win::LoadCursor(0, win::IDC_ARROW));
    }
    return 1;
}

void Deselect(win::HWND window) {
    if (GetCurrentTool() != kBrowseTool) DeactivateField();
    // Remembered before the flag is cleared: the repaint must find no frame to draw, or it would
    // come back.
    const bool shown = E().frameShown != 0;
    E().selectedNode = 0;
    E().frameShown = 0;
    if (shown) RepaintNow(window, E().selRect, 2);
    // A graphic drag under way still needs the outline for its feedback.
    if (!E().dragging) DeleteOutline();
}

void SelectNode(DataBaseHandle node) {
    NodeInfo info;
    if (!ReadNode(node, &info)) return;
    E().selectedNode = node;
    E().selRect = info.rect;
    DeleteOutline();
    if (info.mask) E().outline = CreateOutlineMask(info.mask, 1);
    E().frameShown = 1;
}

void DrawObjectSelection(win::HWND window) {
    // No dashes during a drag: drawn over the inverted feedback they would spoil its erasing.
    if (!E().frameShown || !E().selectedNode || E().handle) return;
    win::RECT tracked;
    // An active tracker in state 0 supplies the rectangle in place of selRect, and the outline is
    // then not drawn.
    if (IsRectTrackerActive() && GetTrackerState(&tracked, nullptr, nullptr, nullptr) == 0) {
        DrawSelectionDashes(window, tracked.left, tracked.top, tracked.right - 1, tracked.bottom - 1, 1);
        return;
    }
    const win::RECT& r = E().selRect;
    if (E().outline)
        DrawMaskedSelection(window, E().outline, r.left, r.top, 1);
    else
        DrawSelectionDashes(window, r.left, r.top, r.right - 1, r.bottom - 1, 1);
}

int EditCommand(win::HWND window, int command) {
    const DataBaseHandle node = E().selectedNode;
    NodeInfo info;
    if (!node || !ReadNode(node, &info)) return 0;
    if (command != kCut && command != kCopy && command != kClear) return 0;
    // Cut is a copy followed by the deletion that clear does; copy leaves before anything on the
    // card changes.
    if (command != kClear) CopyObjectToClipboard(uint32_t(node));
    if (command == kCopy) return 1;
    SaveCardFields();
    SaveUndoDelete(info.kind, info.id);
    // The record stays in the card with its deleted flag set; it is not cut out here.
    WithRecord(info.kind, info.id, object_record::kFlags + 2, [](uint8_t* record, uint32_t) {
        PutNative16(record + object_record::kFlags,
                    uint16_t(GetNative16(record + object_record::kFlags) | object_record::kFlagDeleted));
    });
    // Cleared before the node goes, so that no handle to it is left in the state. info still has
    // the rectangle for the repaint.
    E().selectedNode = 0;
    E().frameShown = 0;
    E().handle = 0;
    RemoveDataBaseObject(node);
    CreateClipRegion();
    DeleteOutline();
    RepaintNow(window, info.rect, 2);
    SetStackChanged();
    win::SetCursor(win::LoadCursor(0, win::IDC_ARROW));
    return 1;
}

// Works on a copy of the record, so the one passed in stays as it was. Every path answers 0;
// gObjectPasted is set just when the paste went through.
int PasteObject(Handle record, uint16_t fromCardID) {
    if (!record || !gCurCard) return 0;
    std::vector<uint8_t> bytes;
    {
        HandleLock l(record);
        const uint32_t size = GetHandlSize(record);
        if (!l || size < object_record::kHeadSize) return 0;
        const uint32_t length = GetNative32(l.get() + object_record::kLength);
        const uint32_t head = HeadSizeOf(GetNative16(l.get() + object_record::kKind));
        // The length may be smaller than the handle but must cover the head of its kind, as the
        // fixed fields below are read without another check.
        if (!head || length < head || length > size) return 0;
        bytes.assign(l.get(), l.get() + length);
    }
    const uint16_t kind = GetNative16(bytes.data() + object_record::kKind);
    // Kept for PastedObjectActionId, which is asked by the id the object had when copied.
    const uint16_t oldId = GetNative16(bytes.data() + object_record::kID);
    const uint16_t id = NewObjectID();
    PutNative16(bytes.data() + object_record::kID, id);
    win::RECT r{int16_t(GetNative16(bytes.data() + object_record::kRect)),
                int16_t(GetNative16(bytes.data() + object_record::kRect + 2)),
                int16_t(GetNative16(bytes.data() + object_record::kRect + 4)),
                int16_t(GetNative16(bytes.data() + object_record::kRect + 6))};
    KeepOnCard(&r);
    const int32_t sides[4] = {r.left, r.top, r.right, r.bottom};
    for (int i = 0; i < 4; ++i) PutNative16(bytes.data() + object_record::kRect + 2 * i, uint16_t(int16_t(sides[i])));
    if (kind == kFieldKind) MoveFieldTexts(bytes, fromCardID);
    // The offset is taken before the insertion and the card locked only after it, since growing
    // the card may move it. at is then where the new record begins.
    const uint32_t at = GetObjListEnd(gCurCard);
    if (InsertIntoCard(gCurCard, bytes.data(), at, uint32_t(bytes.size())) != 0) {
        AlertById(kStrNotEnoughMemory);
        return 0;
    }
    DataBaseHandle node = 0;
    {
        HandleLock l(gCurCard);
        if (!l) return 0;
        const uint8_t* placed = l.get() + at;
        node = kind == kGraphicKind  ? AddGraphicToDataBase(placed, -1)
               : kind == kButtonKind ? AddButtonToDataBase(placed, -1)
                                     : AddFieldToDataBase(placed, -1);
    }
    if (DataBaseNode* n = LockNode(node)) {
        if (kind == kGraphicKind) n->graphic.actionId = PastedObjectActionId(kind, oldId);
        if (kind == kFieldKind) {
            n->field.actionId = PastedObjectActionId(kind, oldId);
            n->field.textChanged = 1;
        }
        UnlockNode(node);
    }
    // A background object lives on the card that owns the background.
    MoveObjectToBackground(kind, id);
    if (gPlayerWindow) {
        win::InvalidateRect(gPlayerWindow, nullptr, win::FALSE);
        win::UpdateWindow(gPlayerWindow);
    }
    NodeInfo info;
    if (node && ReadNode(node, &info)) {
        SelectNode(node);
        E().outlineMode = OutlineModeOf(info, 1);
    }
    gObjectPasted = 1;
    SetStackChanged();
    return 0;
}

void SetObjectColor(int colourIndex, int which) {
    const DataBaseHandle node = E().selectedNode;
    NodeInfo info;
    if (!node || !ReadNode(node, &info)) return;
    SetStackChanged();
    // The record counts colours from 1 and the node from 0: index 5 is stored as 6.
    const uint16_t stored = uint16_t(colourIndex + 1);
    if (DataBaseNode* n = LockNode(node)) {
        if (n->kind == kGraphicKind && which == 0) n->graphic.colour = uint16_t(colourIndex);
        if (n->kind == kButtonKind && which == 0) n->button.textColour = uint16_t(colourIndex);
        // which is not looked at for a field. The colour is set on the whole text, 0 to its size,
        // and textChanged is set; the record is not written here.
        if (n->kind == kFieldKind) {
            n->field.textColour = uint16_t(colourIndex);
            n->field.textChanged = 1;
            if (pg_ref pg = n->field.text) {
                const win::COLORREF colour = IndexToColorRef(colourIndex);
                select_pair whole{0, pgTextSize(pg)};
                SetPgTextColor(pg, &colour, &whole, 0);
            }
        }
        UnlockNode(node);
    }
    if (which == 0 && info.kind == kGraphicKind)
        WithRecord(kGraphicKind, info.id, graphic_record::kFrameColour + 2,
                   [&](uint8_t* record, uint32_t) { PutNative16(record + graphic_record::kFrameColour, stored); });
    if (which == 0 && info.kind == kButtonKind)
        WithRecord(kButtonKind, info.id, button_record::kTextColour + 2,
                   [&](uint8_t* record, uint32_t) { PutNative16(record + button_record::kTextColour, stored); });
    RepaintNow(gPlayerWindow, info.rect, 0);
}

void GetSelectedKindName(char* buffer, size_t size) {
    if (!buffer || !size) return;
    // Leaves an empty string when nothing is selected or the kind has no name.
    buffer[0] = 0;
    NodeInfo info;
    if (!ReadNode(E().selectedNode, &info)) return;
    const unsigned id = info.kind == kGraphicKind  ? kStrSelectedGraphicKind
                        : info.kind == kButtonKind ? kStrSelectedButtonKind
                        : info.kind == kFieldKind  ? kStrSelectedFieldKind
                                                   : 0;
    if (id) GetIndString(id, buffer, size);
}

int GetEditObjectMenuText(char* buffer, size_t size) {
    NodeInfo info;
    const bool selected = ReadNode(E().selectedNode, &info);
    const unsigned id = !selected                   ? kStrEditObjectMenu
                        : info.kind == kButtonKind  ? kStrEditButtonMenu
                        : info.kind == kGraphicKind ? kStrEditGraphicMenu
                                                    : kStrEditTextMenu;
    if (buffer && size) GetIndString(id, buffer, size);
    return selected ? 0 : 1;
}

void SetFieldAreas(DataBaseHandle node) {
    DataBaseNode* n = LockNode(node);
    if (!n) return;
    if (n->kind != kFieldKind || !n->field.text) {
        UnlockNode(node);
        return;
    }
    win::RECT area;
    FieldTextRect(n, &area);
    const pg_ref pg = n->field.text;
    UnlockNode(node);
    pg_rect r;
    RectToPgRect(&area, &r);
    shape_ref page = pgRectToShape(&gPgMemGlobals, &r);
    shape_ref visible = pgRectToShape(&gPgMemGlobals, &r);
    // The page lies one pixel inside the visible area: an area of 100 x 50 gives 94 x 44 for the
    // text and 96 x 46 visible. Both shapes are this method's to dispose.
    pgInsetShape(page, 3, 3);
    pgInsetShape(visible, 2, 2);
    pgSetAreas(pg, visible, page, 0);
    pgDisposeShape(page);
    pgDisposeShape(visible);
}

// Ends whatever uses the node; node 0 stands for all of them. The feedback is erased first, while
// the node can still be read for its mask.
void ObjectEditNodeGone(DataBaseHandle node) {
    if (E().dragging && (!node || node == E().dragNode)) {
        if (gDragWindow && win::IsWindow(gDragWindow)) InvertFeedback(gDragWindow, E().dragNode);
        win::ReleaseCapture();
        E().dragging = 0;
        E().dragNode = 0;
        DeleteOutline();
        DisposeDragPicture();
        gDragWindow = 0;
    }
    if (E().selectedNode && (!node || node == E().selectedNode)) {
        if (E().handle) {
            if (gDragWindow && win::IsWindow(gDragWindow)) InvertFeedback(gDragWindow, E().selectedNode);
            win::ReleaseCapture();
            DisposeDragPicture();
            E().handle = 0;
            E().frameVisible = 0;
            gDragWindow = 0;
        }
        if (E().frameShown && gPlayerWindow) {
            win::RECT r = E().selRect;
            win::InflateRect(&r, 2, 2);
            win::InvalidateRect(gPlayerWindow, &r, win::FALSE);
        }
        E().selectedNode = 0;
        E().frameShown = 0;
        DeleteOutline();
    }
}

// Drops the state without erasing, releasing the capture or deleting, unlike ObjectEditNodeGone.
void ForgetObjectEditNodes() {
    E().dragging = 0;
    E().dragNode = 0;
    E().selectedNode = 0;
    E().frameShown = 0;
    E().handle = 0;
    // The drawing layer may be gone: the bitmaps are forgotten, not deleted.
    E().outline = 0;
    gPicture = DragPicture{};
    gDragWindow = 0;
}

void ResetObjectEditState() {
    // Freed before the assignment, which would lose the outline's handle.
    DeleteOutline();
    DisposeDragPicture();
    gObjectEdit = ObjectEditState{};
    gDragWindow = 0;
    std::memset(CurrentGraphicName, 0, sizeof CurrentGraphicName);
}
