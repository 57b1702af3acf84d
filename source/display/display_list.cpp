/*
 * Keeps the graphics, buttons and fields of a card as a linked list of global memory blocks,
 * joined by handles instead of pointers. AddCardObjects scans the card's records and hands the
 * ones to be shown to the three adding functions, which link a node, fill it from the record and
 * rebuild the clip region. List order is drawing order: painting runs from the head on, so a later
 * node lies on top, and hit testing takes the last node that matches. A node's data may be touched
 * only between LockNode and UnlockNode, and a walk reads the next handle before a node can be
 * freed. The regions, bitmaps, icons and text belong to the node and go through FreeDataBaseNode
 * before its block is freed.
 */
#include "display/display_list.h"

#include <cstring>
#include <initializer_list>

#include "display/card_picture.h"
#include "display/clip_region.h"
#include "display/dib_gdi.h"
#include "display/graphic_objects.h"
#include "display/graphic_pictures.h"
#include "display/graphic_record.h"
#include "display/icons.h"
#include "display/screen_bitmap.h"
#include "display/zoom_view.h"
#include "document/card_list.h"
#include "document/object_lookup.h"
#include "document/object_record.h"
#include "host/memory_helpers.h"
#include "host/player_globals.h"
#include "host/rects.h"
#include "objects/action_record.h"
#include "objects/button_actions.h"
#include "objects/button_draw.h"
#include "objects/button_record.h"
#include "objects/field_draw.h"
#include "objects/object_editing.h"
#include "objects/field_record.h"
#include "objects/tool_state.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/memory_dc.h"
#include "platform/win/system/memory.h"
#include "platform/win/windows/window.h"

// Non-zero lets AddCardObjects list objects of that kind whose hidden flag is set. The value
// counts when the list is built; changing it leaves existing nodes as they are.
uint32_t ShowHiddenButtons = 0;
uint32_t ShowHiddenFields = 0;
uint32_t ShowHiddenGraphics = 0;
// At 5, a hidden button is listed only if it also has a sound action, and only while
// ShowHiddenButtons is set.
int16_t ObjectShowMode = 1;
uint32_t OffscreenObjectDraw = 0;
uint32_t ButtonOutlinesShown = 0;
// The last field added by AddCardObjects that is not locked, or 0. It must be cleared whenever its
// node is freed.
DataBaseHandle FieldToHighlight = 0;

namespace {

// Head of the list that all walks, searches and drawing here use; 0 when the list is empty.
DataBaseHandle gDataBase = 0;
// Head of a list set aside. ClearDataBase leaves it alone; ReleaseDataBaseMemory frees its blocks
// too.
DataBaseHandle gSavedDataBase = 0;

// Reads in native byte order and checks no bounds, so callers first compare the record's length
// with the head size of its kind.
uint16_t Rd16(const uint8_t* p, uint32_t off) { return GetNative16(p + off); }

// The record's own length, or 0 when it is shorter than its kind's head.
uint32_t RecordLength(const uint8_t* record, uint32_t head) {
    uint32_t length = GetNative32(record + object_record::kLength);
    return length >= head ? length : 0;
}

// A zero-filled node linked in at position and locked; 0 when memory ran out.
DataBaseNode* NewNode(DataBaseHandle* handle, const uint8_t* record, int position) {
    *handle = GlobalAllocOrWarn(sizeof(DataBaseNode));
    // Null can mean two things to the caller: *handle is 0 when nothing was allocated, but
    // non-zero when the node is already linked and could not be locked.
    if (!*handle) return nullptr;
    InsertDataBaseNode(*handle, position);
    DataBaseNode* node = LockNode(*handle);
    if (!node) return nullptr;
    node->kind = Rd16(record, object_record::kKind);
    node->id = Rd16(record, object_record::kID);
    node->rect = GetHeldRect(record + object_record::kRect);
    return node;
}

// Ends what NewNode began: gives back its lock, then rebuilds the clip region now that the list
// holds one more node.
DataBaseHandle FinishNode(DataBaseHandle handle) {
    UnlockNode(handle);
    CreateClipRegion();
    return handle;
}

bool Meets(const win::RECT& a, const win::RECT* b) {
    return a.left < b->right && b->left < a.right && a.top < b->bottom && b->top < a.bottom;
}

// The data of the button's first action of a kind, within the record.
const uint8_t* FindButtonAction(const uint8_t* record, uint32_t length, uint16_t kind, uint32_t* dataLength) {
    // Actions follow the fixed head one after another, each starting with its kind and its own
    // length, head included.
    uint32_t p = button_record::kHeadSize;
    while (p + action_record::kHeadSize <= length) {
        uint32_t actionLength = GetNative32(record + p + action_record::kLength);
        // A length below the head size could leave p standing still and loop forever; one above
        // length - p would reach past the record. The subtraction cannot wrap, as the loop
        // condition keeps p within length.
        if (actionLength < action_record::kHeadSize || actionLength > length - p) return nullptr;
        if (Rd16(record, p) == kind) {
            *dataLength = actionLength - action_record::kHeadSize;
            return record + p + action_record::kHeadSize;
        }
        p += actionLength;
    }
    return nullptr;
}

// *rollOver tells of the button's flag whether or not the point hits, and stays false for graphics
// and fields.
bool HitNode(const DataBaseNode* node, int x, int y, bool* rollOver) {
    *rollOver = false;
    switch (node->kind) {
    case kGraphicKind:
        // Masks have their origin at the object's top left corner, so the point is made relative
        // to the rectangle. With left 100 and x 130, column 30 is tested.
        if (node->graphic.mask)
            return PtInMask(gPlayerWindow, node->graphic.mask, x - node->rect.left, y - node->rect.top) != 0;
        return node->region && win::PtInRegion(node->region, x, y);
    case kButtonKind: {
        *rollOver = (node->button.objectFlags & button_record::kFlagRollOver) != 0;
        uint16_t style = node->button.style;
        // Styles up to 3 are hit by their region, 4 by its plain rectangle and the rest by their
        // mask.
        if (style <= 3) return node->region && win::PtInRegion(node->region, x, y);
        if (style == 4) {
            win::POINT pt{x, y};
            return win::PtInRect(&node->rect, pt) != 0;
        }
        // A masked style whose mask could not be unpacked has no area and cannot be hit.
        if (!node->button.mask) return false;
        return PtInMask(gPlayerWindow, node->button.mask, x - node->rect.left, y - node->rect.top) != 0;
    }
    case kFieldKind: return node->region && win::PtInRegion(node->region, x, y);
    default: return false;
    }
}

}  // namespace

// Each non-null result needs one UnlockNode. The pointer is good only until then.
DataBaseNode* LockNode(DataBaseHandle node) {
    if (!node) return nullptr;
    // A block too small for a node is refused before anything is read through it.
    if (win::GlobalSize(node) < sizeof(DataBaseNode)) return nullptr;
    return static_cast<DataBaseNode*>(win::GlobalLock(node));
}

void UnlockNode(DataBaseHandle node) {
    if (node) win::GlobalUnlock(node);
}

namespace {
// Gives 0 at the end of the list and also for a node that cannot be locked, so a walk ends there
// in both cases.
DataBaseHandle NextOf(DataBaseHandle node) {
    DataBaseNode* n = LockNode(node);
    if (!n) return 0;
    DataBaseHandle next = n->next;
    UnlockNode(node);
    return next;
}

void SetNext(DataBaseHandle node, DataBaseHandle next) {
    DataBaseNode* n = LockNode(node);
    if (!n) return;
    n->next = next;
    UnlockNode(node);
}

// Calls f(handle, node*) for each node from the head, the node locked for
// the call; f answers false to stop.
template <typename F>
void ForEachNode(F f) {
    // The next handle is read before f runs, so the walk goes on from there even if f changes the
    // links. f must not free its node, which is unlocked after the call.
    DataBaseHandle h = gDataBase;
    while (h) {
        DataBaseNode* n = LockNode(h);
        if (!n) return;
        DataBaseHandle next = n->next;
        bool more = f(h, n);
        UnlockNode(h);
        if (!more) return;
        h = next;
    }
}
}  // namespace

DataBaseHandle GetDataBaseList() { return gDataBase; }
void SetDataBaseList(DataBaseHandle head) { gDataBase = head; }
void SetSavedDataBaseList(DataBaseHandle head) { gSavedDataBase = head; }
// Hands the saved list over: the head is cleared so that ReleaseDataBaseMemory does not free
// blocks the caller now owns.
void TakeSavedDataBaseList(DataBaseHandle* head) {
    if (head) *head = gSavedDataBase;
    gSavedDataBase = 0;
}

void InsertDataBaseNode(DataBaseHandle node, int position) {
    if (!node) return;
    // Positions count from 1: position 3 passes two nodes and links in before the third. -1 passes
    // up to 9998 nodes, in practice to the end. 0 and other negative values mean the front, and a
    // position beyond the end appends.
    int steps = position == -1 ? 9999 - 1 : position - 1;
    if (steps < 0) steps = 0;
    DataBaseHandle at = gDataBase;
    DataBaseHandle passed = 0;
    while (at && steps > 0) {
        passed = at;
        at = NextOf(at);
        --steps;
    }
    // The node gets its successor before the list points to it, so the rest of the list stays
    // reachable.
    SetNext(node, at);
    if (passed)
        SetNext(passed, node);
    else
        gDataBase = node;
}

DataBaseHandle AddButtonToDataBase(const uint8_t* record, int position) {
    if (!record || Rd16(record, object_record::kKind) != kButtonKind) return 0;
    uint32_t length = RecordLength(record, button_record::kHeadSize);
    if (!length) return 0;
    DataBaseHandle handle = 0;
    DataBaseNode* node = NewNode(&handle, record, position);
    if (!node) return handle ? FinishNode(handle) : 0;
    ButtonNodeData& b = node->button;
    uint16_t look = Rd16(record, button_record::kLook);
    b.style = Rd16(record, button_record::kShape);
    // Stored colours count from 1 and the node's from 0: a stored 1 becomes 0, and a stored 0
    // wraps to 65535.
    b.textColour = uint16_t(Rd16(record, button_record::kTextColour) - 1);
    b.fillColour = uint16_t(Rd16(record, button_record::kFillColour) - 1);
    b.showName = (look & button_record::kLookShowName) ? 1 : 0;
    // The record's bit switches highlighting off, so its sense is turned round here.
    b.autoHilite = (look & button_record::kLookNoAutoHilite) ? 0 : 1;
    b.objectFlags = Rd16(record, object_record::kFlags);
    b.hasIcon = (look & button_record::kLookHasIcon) ? 1 : 0;
    uint16_t iconId = Rd16(record, button_record::kIconID);
    b.icon = iconId ? GetIconResource(iconId) : 0;
    b.cursorId = Rd16(record, button_record::kCursorID);
    uint8_t nameLength = record[button_record::kName];
    // Clipped so that the copy, which starts after the length byte, stays within the kNameSize
    // bytes of the name.
    if (nameLength > button_record::kNameSize - 1) nameLength = button_record::kNameSize - 1;
    b.nameLength = record[button_record::kName];
    std::memcpy(b.name, record + button_record::kName + 1, nameLength);
    b.name[nameLength] = 0;
    // Made from the node, so it has to come after the rectangle and style are filled in.
    node->region = MakeButtonRegion(node);
    if (b.style >= 5 && b.style <= 7) {
        uint32_t maskLength = 0;
        const uint8_t* block = FindButtonAction(record, length, action_record::kButtonMask, &maskLength);
        uint16_t x = 0, y = 0;
        // The block is checked before it is unpacked. UnpackMask can also succeed with an empty
        // bitmap, hence the test of b.mask before the outline is made. The mask's own x and y are
        // not kept.
        if (block && MaskBlockIsWhole(block, maskLength) && UnpackMask(block, maskLength, &b.mask, &x, &y) == 0 &&
            b.mask)
            b.outline = CreateOutlineMask(b.mask, 1);
    }
    return FinishNode(handle);
}

DataBaseHandle AddFieldToDataBase(const uint8_t* record, int position) {
    if (!record || Rd16(record, object_record::kKind) != kFieldKind) return 0;
    if (!RecordLength(record, field_record::kHeadSize)) return 0;
    DataBaseHandle handle = 0;
    DataBaseNode* node = NewNode(&handle, record, position);
    if (!node) return handle ? FinishNode(handle) : 0;
    FieldNodeData& f = node->field;
    node->region = win::CreateRectRgnIndirect(&node->rect);
    f.fillColour = uint16_t(Rd16(record, field_record::kFillColour) - 1);
    f.justification = Rd16(record, field_record::kJustify);
    f.fieldFlags = Rd16(record, field_record::kFieldFlags);
    f.objectFlags = Rd16(record, object_record::kFlags);
    f.actionId = Rd16(record, field_record::kActionID);
    f.cursorId = Rd16(record, field_record::kCursorID);
    f.textChanged = 0;
    NewFieldText(record, node);
    return FinishNode(handle);
}

DataBaseHandle AddGraphicToDataBase(const uint8_t* record, int position) {
    if (!record || Rd16(record, object_record::kKind) != kGraphicKind) return 0;
    if (!RecordLength(record, graphic_record::kHeadSize)) return 0;
    DataBaseHandle handle = 0;
    DataBaseNode* node = NewNode(&handle, record, position);
    if (!node) return handle ? FinishNode(handle) : 0;
    node->region = win::CreateRectRgnIndirect(&node->rect);
    SetUpGraphicNode(record, node);
    return FinishNode(handle);
}

// Nodes are appended in the order of the scan, so the record order on the card becomes the drawing
// order. Existing nodes stay in front of the new ones; call ClearDataBase first to start afresh.
void AddCardObjects(Handle card) {
    if (!card) return;
    ObjectScan scan;
    BeginObjectScan(&scan, card, 1);
    uint8_t* record = nullptr;
    while (NextObject(&scan, &record, 1)) {
        uint16_t kind = Rd16(record, object_record::kKind);
        bool hidden = (Rd16(record, object_record::kFlags) & object_record::kFlagHidden) != 0;
        if (kind == kGraphicKind) {
            if (hidden && !ShowHiddenGraphics) continue;
            AddGraphicToDataBase(record, -1);
        } else if (kind == kButtonKind) {
            if (hidden) {
                if (!ShowHiddenButtons) continue;
                uint16_t actions = Rd16(record, button_record::kActionFlags);
                if (ObjectShowMode == 5 && !(actions & button_record::kActSoundFile) &&
                    !(actions & button_record::kActSoundResource))
                    continue;
            }
            AddButtonToDataBase(record, -1);
        } else if (kind == kFieldKind) {
            if (hidden && !ShowHiddenFields) continue;
            uint16_t fieldFlags = Rd16(record, field_record::kFieldFlags);
            DataBaseHandle node = AddFieldToDataBase(record, -1);
            // Each unlocked field replaces the one before, so the last one on the card remains.
            if (node && !(fieldFlags & field_record::kFieldLocked)) FieldToHighlight = node;
        }
    }
    EndObjectScan(&scan, card);
}

// An id is matched together with its kind; the first match from the head is returned, else 0.
DataBaseHandle FindDataBaseObject(uint16_t kind, uint16_t id) {
    DataBaseHandle found = 0;
    ForEachNode([&](DataBaseHandle h, DataBaseNode* n) {
        if (n->kind == kind && n->id == id) {
            found = h;
            return false;
        }
        return true;
    });
    return found;
}

// Frees what the node holds, not the node's block, and leaves it linked; the caller unlinks it and
// calls GlobalFree. Handles to regions, bitmaps and icons are zeroed, so a second call does not
// free them twice.
void FreeDataBaseNode(DataBaseHandle* handle) {
    if (!handle || !*handle) return;
    DataBaseNode* n = LockNode(*handle);
    if (!n) return;
    if (n->region) win::DeleteObject(n->region);
    n->region = 0;
    switch (n->kind) {
    case kGraphicKind:
        if (n->graphic.picture) win::DeleteObject(n->graphic.picture);
        if (n->graphic.mask) win::DeleteObject(n->graphic.mask);
        if (n->graphic.outline) win::DeleteObject(n->graphic.outline);
        n->graphic.picture = n->graphic.mask = n->graphic.outline = 0;
        break;
    case kButtonKind:
        if (n->button.icon) DisposeHandle(n->button.icon);
        if (n->button.mask) win::DeleteObject(n->button.mask);
        if (n->button.outline) win::DeleteObject(n->button.outline);
        n->button.icon = 0;
        n->button.mask = n->button.outline = 0;
        break;
    case kFieldKind: DisposeFieldText(n); break;
    default: break;
    }
    UnlockNode(*handle);
}

// A handle that is not in the current list is ignored, so nothing is freed for it.
void RemoveDataBaseObject(DataBaseHandle node) {
    if (!node) return;
    DataBaseHandle prev = 0;
    DataBaseHandle at = gDataBase;
    while (at && at != node) {
        prev = at;
        at = NextOf(at);
    }
    if (!at) return;
    // Object editing is told while the node is still whole and linked.
    ObjectEditNodeGone(node);
    DataBaseHandle next = NextOf(node);
    FreeDataBaseNode(&node);
    if (prev)
        SetNext(prev, next);
    else
        gDataBase = next;
    // References to the node are dropped before its block is freed, so neither is left with a dead
    // handle.
    if (GetActiveField() == node) SetActiveField(0);
    if (FieldToHighlight == node) FieldToHighlight = 0;
    win::GlobalFree(node);
}

// Gives back only the node blocks, of both lists. What the nodes hold is not released here, unlike
// in ClearDataBase.
void ReleaseDataBaseMemory() {
    ForgetObjectEditNodes();
    for (DataBaseHandle* list : {&gDataBase, &gSavedDataBase}) {
        DataBaseHandle at = *list;
        while (at) {
            DataBaseHandle next = NextOf(at);
            win::GlobalFree(at);
            at = next;
        }
        *list = 0;
    }
}

// Empties the current list with everything its nodes hold, then sets the clip region back to the
// full screen size.
void ClearDataBase() {
    ObjectEditNodeGone(0);
    DataBaseHandle at = gDataBase;
    while (at) {
        DataBaseHandle next = NextOf(at);
        FreeDataBaseNode(&at);
        win::GlobalFree(at);
        at = next;
    }
    gDataBase = 0;
    SetActiveField(0);
    FieldToHighlight = 0;
    int width = 0, height = 0, depth = 0;
    GetScreenSize(&width, &height, &depth);
    ResetClipRegion(width, height);
}

// Only handles are compared, so a stale one can be passed: it is not found, gives 0 and is never
// locked.
int IsDataBaseNode(DataBaseHandle node, uint16_t kind) {
    int found = 0;
    ForEachNode([&](DataBaseHandle h, DataBaseNode* n) {
        if (h != node) return true;
        found = n->kind == kind;
        return false;
    });
    return found;
}

// 'C' moves the node one place later, nearer the top, and 'F' one place earlier; with all set it
// goes to the very end or the head. In A B C D, moving C with 'F' puts it after A, giving A C B D;
// with 'C' it goes after D, giving A B D C. Any other letter puts it back in its place.
void MoveDataBaseNode(DataBaseHandle node, char direction, int all) {
    if (!node) return;
    DataBaseHandle prev = 0, prevPrev = 0;
    DataBaseHandle at = gDataBase;
    while (at && at != node) {
        prevPrev = prev;
        prev = at;
        at = NextOf(at);
    }
    if (!at) return;
    DataBaseHandle next = NextOf(node);
    // Taken out before the new place is sought, so last() cannot return the node itself and link
    // it to itself.
    if (prev)
        SetNext(prev, next);
    else
        gDataBase = next;
    SetNext(node, 0);
    // A zero handle means the head of the list.
    auto insertAfter = [&](DataBaseHandle after) {
        if (!after) {
            SetNext(node, gDataBase);
            gDataBase = node;
            return;
        }
        SetNext(node, NextOf(after));
        SetNext(after, node);
    };
    auto last = [&]() {
        DataBaseHandle h = gDataBase, l = 0;
        while (h) {
            l = h;
            h = NextOf(h);
        }
        return l;
    };
    if (direction == 'C' && all)
        insertAfter(last());
    else if (direction == 'F' && all)
        insertAfter(0);
    else if (direction == 'F')
        insertAfter(prev ? prevPrev : 0);
    else if (direction == 'C')
        insertAfter(next ? next : last());
    else
        insertAfter(prev);
}

// Without node, everything that meets rect is drawn. With it, behind picks the nodes before it,
// otherwise those after it; the node itself is left out. In A B C with node B, behind draws A,
// else C. A node not in the list gives all objects when behind is set, else none.
void DrawDataBaseRect(win::HDC hdc, const win::RECT* rect, DataBaseHandle node, int behind) {
    if (!rect) return;
    int draw = node ? behind : 1;
    ForEachNode([&](DataBaseHandle h, DataBaseNode* n) {
        if (h == node) {
            draw = behind ? 0 : 1;
            return true;
        }
        if (!draw || !Meets(n->rect, rect)) return true;
        switch (n->kind) {
        case kGraphicKind: DrawGraphicObject(hdc, n); break;
        case kButtonKind: DrawButton(hdc, n, gPlayerWindow); break;
        case kFieldKind:
            // DrawField takes the handle, so the walk's lock is given up for the call and taken
            // again to balance the unlock in ForEachNode. Do not use n afterwards, as the new lock
            // may give another address.
            UnlockNode(h);
            DrawField(hdc, h);
            LockNode(h);
            break;
        default: break;
        }
        return true;
    });
}

// The result is a one-bit picture of the screen's size, background white (1), which the caller
// must delete; 0 on failure.
win::HBITMAP MakeObjectMask() {
    int width = 0, height = 0, depth = 0;
    GetScreenSize(&width, &height, &depth);
    if (width <= 0 || height <= 0) return 0;
    win::HBITMAP mask = win::CreateBitmap(width, height, 1, 1, nullptr);
    if (!mask) return 0;
    win::MemoryDC memory(0, mask);
    if (!memory) {
        win::DeleteObject(mask);
        return 0;
    }
    const win::HDC dc = memory.get();
    // A bitmap created without bits has undefined contents, so it must be cleared before the
    // objects are drawn.
    win::PatBlt(dc, 0, 0, width, height, win::WHITENESS);
    memory.Select(win::GetStockObject(win::BLACK_PEN));
    memory.Select(win::GetStockObject(win::BLACK_BRUSH));
    ForEachNode([&](DataBaseHandle, DataBaseNode* n) {
        if (n->kind == kGraphicKind)
            DrawGraphicMask(dc, n);
        else if (n->kind == kButtonKind)
            DrawButtonMask(dc, n);
        else if (n->kind == kFieldKind)
            win::Rectangle(dc, n->rect.left, n->rect.top, n->rect.right, n->rect.bottom);
        return true;
    });
    return mask;
}

// Finds nothing while the view is zoomed. With rollOverOnly set, only buttons with the roll-over
// flag can be returned.
DataBaseHandle FindObjectAt(int x, int y, int rollOverOnly, DataBaseHandle skipNode) {
    if (GetZoomFactor() != 1) return 0;
    DataBaseHandle result = 0;
    ForEachNode([&](DataBaseHandle h, DataBaseNode* n) {
        bool rollOver = false;
        // The walk goes on after a hit, so a later node, which lies on top, replaces an earlier
        // one.
        if (HitNode(n, x, y, &rollOver) && h != skipNode && (!rollOverOnly || rollOver)) result = h;
        return true;
    });
    return result;
}

// The default button is the first one of style 1. Returns 1 once it has been pressed, 0 if the
// tool, an active field or the lack of such a button prevents it.
int PressDefaultButton(win::HWND window) {
    if (GetCurrentTool() != 18 || GetActiveField()) return 0;
    uint16_t id = 0;
    bool found = false;
    ForEachNode([&](DataBaseHandle, DataBaseNode* n) {
        if (n->kind == kButtonKind && n->button.style == 1) {
            id = n->id;
            found = true;
            return false;
        }
        return true;
    });
    if (!found) return 0;
    // Run from the copied id after the walk, when no node is locked, so the action may change the
    // list.
    DoButtonById(window, id, 1);
    return 1;
}

void ShowButtonOutlines(win::HWND window, int on) {
    uint32_t want = on ? 1 : 0;
    // The outlines are inverted, so drawing them twice removes them; a repeated request for the
    // same state must do nothing.
    if (want == ButtonOutlinesShown) return;
    ButtonOutlinesShown = want;
    win::HDC dc = win::GetDC(window);
    if (!dc) return;
    ForEachNode([&](DataBaseHandle, DataBaseNode* n) {
        if (n->kind == kButtonKind) InvertButtonOutline(n, dc);
        return true;
    });
    win::ReleaseDC(window, dc);
}

void InvalidateButtonRects(win::HWND window) {
    ForEachNode([&](DataBaseHandle, DataBaseNode* n) {
        if (n->kind == kButtonKind && n->button.style >= 4 && n->button.style <= 7) {
            // A copy is grown by 2 pixels on each side, so the node keeps its own rectangle: 10,
            // 10, 50, 30 becomes 8, 8, 52, 32. The background is not erased.
            win::RECT r = n->rect;
            win::InflateRect(&r, 2, 2);
            win::InvalidateRect(window, &r, win::FALSE);
        }
        return true;
    });
}

void SaveCardFields() { SaveCardFieldText(gCurCard); }
