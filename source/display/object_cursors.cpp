/*
 * Finds the cursor id that applies at a point, from a field, a graphic or button, the card or the
 * stack, and turns it into a handle through one cache filled on first use. Cached handles stay
 * owned by the cache, so callers must not destroy them or use them after DestroyCursorCache.
 */
#include "display/object_cursors.h"
#include "display/display_state.h"

#include "display/display_list.h"
#include "document/card_list.h"
#include "document/stack_file.h"
#include "host/player_globals.h"
#include "host/window_helpers.h"
#include "objects/field_draw.h"
#include "objects/field_record.h"
#include "objects/tool_state.h"
#include "platform/byte_order.h"
#include "platform/win/controls/cursors.h"

namespace {

constexpr int kCursorCount = 23;
constexpr uint16_t kFirstCursor = 28016;
constexpr uint16_t kCursorStep = 16;
win::HCURSOR ObjectCursorCache[kCursorCount] = {};

uint16_t Native16Of(Handle h, uint32_t offset) {
    // A missing or too short record reads as 0, which the callers take as no cursor.
    if (!h || GetHandlSize(h) < offset + 2) return 0;
    HandleLock l(h);
    return l ? GetNative16(l.get() + offset) : 0;
}

}  // namespace

win::HCURSOR LoadObjectCursor(uint16_t id) {
    if (id < kFirstCursor || (id - kFirstCursor) % kCursorStep != 0) return 0;
    // Id 28048 gives (28048 - 28016) / 16 = slot 2; the last slot, 22, is 28368.
    int slot = (id - kFirstCursor) / kCursorStep;
    if (slot >= kCursorCount) return 0;
    // Windows 95 and NT 4 take the icon form of the same picture.
    if (!ObjectCursorCache[slot])
        ObjectCursorCache[slot] = GetWindowsKind() != 0 ? win::LoadIcon(gInstance, win::MAKEINTRESOURCE(id))
                                                        : win::LoadCursor(gInstance, win::MAKEINTRESOURCE(id));
    return ObjectCursorCache[slot];
}

void DestroyCursorCache() {
    // Must be the same test as in LoadObjectCursor, so that each handle is destroyed as the kind
    // it was loaded as.
    bool icons = GetWindowsKind() != 0;
    for (win::HCURSOR& c : ObjectCursorCache) {
        if (icons)
            SafeDestroyIcon(c);
        else
            SafeDestroyCursor(c);
        c = 0;
    }
}

win::HCURSOR GetObjectCursor(int x, int y) {
    if (GetCurrentTool() != 18) return 0;
    DataBaseHandle h = FindObjectAt(x, y, 0, 0);
    if (DataBaseNode* node = LockNode(h)) {
        uint16_t id = node->kind == kGraphicKind  ? node->graphic.cursorId
                      : node->kind == kButtonKind ? node->button.cursorId
                                                  : 0;
        UnlockNode(h);
        // A nonzero id settles the search even when it loads nothing: card and stack are then not
        // asked.
        if (id) return LoadObjectCursor(id);
    }
    if (uint16_t id = Native16Of(gCurCard, card_record::kCursorID)) return LoadObjectCursor(id);
    if (uint16_t id = Native16Of(gStackHeader, stack_header::kCursorID)) return LoadObjectCursor(id);
    return 0;
}

win::HCURSOR GetFieldCursor(int x, int y) {
    uint32_t tool = GetCurrentTool();
    if (tool != 18 && tool != 3) return 0;
    for (DataBaseHandle h = GetDataBaseList(); h;) {
        DataBaseNode* node = LockNode(h);
        if (!node) break;
        // Everything needed is copied out under the lock, since the loop goes on after unlocking.
        DataBaseHandle next = node->next;
        const win::RECT r = node->rect;
        bool field = node->kind == kFieldKind;
        FieldNodeData f = field ? node->field : FieldNodeData{};
        UnlockNode(h);
        h = next;
        if (!field || !(r.left < x && x < r.right && r.top < y && y < r.bottom)) continue;
        // With right 200 and a bar 16 wide, x from 184 on is passed over.
        if ((f.fieldFlags & field_record::kFieldScrollBar) && x >= r.right - GetScrollBarWidth()) continue;
        if (f.cursorId) {
            if (win::HCURSOR c = LoadObjectCursor(f.cursorId)) return c;
            continue;
        }
        // A locked field without its own cursor gets no I-beam, and the search goes on.
        if (f.fieldFlags & field_record::kFieldLocked) continue;
        return win::LoadCursor(0, win::IDC_IBEAM);
    }
    return 0;
}

void ResetObjectCursorsState() {
    // Forgets the handles without destroying them, unlike DestroyCursorCache.
    for (win::HCURSOR& c : ObjectCursorCache) c = 0;
}
