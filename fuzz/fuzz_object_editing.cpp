// Any bytes opened as a stack, its graphics dragged and dropped and its
// objects selected, moved, pasted again and deleted: the names, flags and
// records the object editing reads from the cards.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/display_list.h"
#include "display/screen_bitmap.h"
#include "display/show_card.h"
#include "document/card_list.h"
#include "document/object_lookup.h"
#include "document/stack_open.h"
#include "document/stack_resources.h"
#include "document/undo.h"
#include "host/alerts.h"
#include "host/file_slots.h"
#include "host/handles.h"
#include "host/player_globals.h"
#include "objects/object_editing.h"
#include "objects/tool_state.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/headless/headless.h"
#include "alert_answers.h"
#include "player_window.h"
#include "stack_bytes.h"

namespace {

// The temporary file that each input overwrites. Its name is set once at start-up, when file slot
// 1 is pointed at it too.
std::string gPath;

// A copy of one display list node's fields. The walks below use these copies because their edits
// can change the list under them.
struct Seen {
    DataBaseHandle node;
    uint16_t kind, id;
    win::RECT rect;
};

std::vector<Seen> Nodes() {
    std::vector<Seen> seen;
    // At most 64 nodes are taken, which also ends the walk if the links form a loop.
    for (DataBaseHandle h = GetDataBaseList(); h && seen.size() < 64;) {
        DataBaseNode* n = LockNode(h);
        if (!n) break;
        seen.push_back({h, n->kind, n->id, n->rect});
        // Read while the node is still locked, since n must not be used after UnlockNode.
        const DataBaseHandle next = n->next;
        UnlockNode(h);
        h = next;
    }
    return seen;
}

// The sum is made in 64 bits because two int edges can overflow: 2147483647 and 2147483645 give
// 2147483646.
int Middle(int a, int b) { return int((int64_t(a) + b) / 2); }

// Each graphic dragged a little and dropped; a move that leaves the card
// ends the walk.
void DragGraphics(Handle card) {
    for (const Seen& s : Nodes()) {
        // An earlier drop may have changed the card or removed this node, so the saved handle is
        // checked again before use.
        if (s.kind != kGraphicKind || gCurCard != card || !IsDataBaseNode(s.node, kGraphicKind)) continue;
        const int x = Middle(s.rect.left, s.rect.right), y = Middle(s.rect.top, s.rect.bottom);
        if (StartGraphicDrag(gPlayerWindow, s.node, x, y)) {
            TrackGraphicDrag(gPlayerWindow, x + 7, y + 3);
            EndGraphicDrag(gPlayerWindow, x + 7, y + 3);
        }
    }
}

// With the object tool: each object selected, moved, copied onto the card
// and the copy deleted.
void EditObjects() {
    SetCurrentTool(20);
    int pasted = 0;
    for (const Seen& s : Nodes()) {
        const int x = Middle(s.rect.left, s.rect.right), y = Middle(s.rect.top, s.rect.bottom);
        ObjectEditMouseDown(gPlayerWindow, x, y, 0);
        ObjectEditMouseMove(gPlayerWindow, x + 4, y - 2);
        ObjectEditMouseUp(gPlayerWindow, x + 4, y - 2);
        Handle from = 0;
        uint32_t offset = 0;
        // Only finished pastes count towards the limit of four, so objects without a record don't
        // use it up.
        if (pasted < 4 && FindObject(s.kind, s.id, &from, &offset)) {
            const uint32_t size = GetHandlSize(from);
            Handle copy = 0;
            {
                HandleLock l(from);
                // The length is the four bytes at offset 12 of the record, so 16 bytes must
                // remain. With size 100 and offset 80, 20 remain: a length of 20 is copied, 24 is
                // not.
                const uint32_t length = l && size - offset >= 16 ? GetNative32(l.get() + offset + 12) : 0;
                if (length && length <= size - offset) copy = CopyHandleRange(from, offset, length);
            }
            if (copy) {
                PasteObject(copy, s.id);
                // The copy is still owned here after the paste.
                DisposeHandle(copy);
                EditCommand(gPlayerWindow, 154);
                ++pasted;
            }
        }
    }
    SetCurrentTool(18);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    win::SetScreenSize(160, 120);
    fuzz::MakePlayerWindow("FuzzObjectEditing", 256, 256);
    InitFileSlots();
    InitUndo();
    char pattern[] = "/tmp/fuzz_edit_XXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0) abort();
    close(fd);
    gPath = pattern;
    MapFromHostPath(gPath.c_str(), gFileSlots[1].path, sizeof gFileSlots[1].path);
    std::atexit([] { unlink(gPath.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Both early returns come before any stack state is made, so they need no clean-up.
    if (!fuzz::CardFitsTimeLimit(data, size)) return 0;
    if (!fuzz::WriteStackFile(gPath, data, size)) return 0;
    fuzz::AnswerAlerts(16);
    win::SetDisplayDepth(32);
    InitDataBase(gPlayerWindow, 64, 32, 32, 0);
    if (LoadStack() == 0) {
        // Cards count from 1, and CountCards is asked again on each pass.
        for (int i = 1; i <= CountCards() && i <= 4; ++i) {
            Handle card = GetCardByIndex(i);
            gCurCard = card;
            gCurCardID = GetCardID(card);
            ClearDataBase();
            ShowCard(card, 3, 8, 1);
            DragGraphics(card);
            // If a drop led to another card, the object edits are skipped.
            if (gCurCard == card) EditObjects();
        }
    }
    // These globals outlive the call, so they are emptied before the next input.
    ClearUndo();
    ClearDataBase();
    gCurCard = 0;
    DiscardStack();
    CloseStackResources(0);
    DisposeHandle(gCardList);
    gCardList = 0;
    FreeAlertList();
    win::headless::ClearScript();
    return 0;
}
