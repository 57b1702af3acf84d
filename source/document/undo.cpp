/*
 * Keeps one undo record, gUndo, that describes the latest edit by a kind number together with the
 * image, GDI objects, rectangle or object copy that belong to it. A recorder calls Begin, which
 * frees the previous record and zeroes the block, then fills in its fields and as a rule ends with
 * Held, which marks the record as present. FreeUndoData decides by kind which fields own
 * something. InitUndo has to come first, since without the block Begin refuses and nothing is
 * recorded.
 */
#include "document/undo.h"

#include <cstring>

#include "display/dib_card_screen.h"
#include "display/display_list.h"
#include "document/card_list.h"
#include "document/card_purge.h"
#include "document/object_lookup.h"
#include "document/object_record.h"
#include "host/handles.h"
#include "objects/clipboard.h"
#include "objects/selection.h"
#include "objects/tool_state.h"
#include "platform/byte_order.h"
#include "host/player_globals.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/resources.h"
#include "string_ids.h"

Handle gUndo = 0;
// Set only to 0 or 1 here: it tells whether gUndo describes an edit, not how many steps there are.
uint16_t gUndoCount = 0;

namespace {

using namespace undo_record;

uint16_t U16(uint32_t at) {
    HandleLock l(gUndo);
    // A failed lock reads as 0, the same as a field that was never set.
    return l ? GetNative16(l.get() + at) : 0;
}

uint32_t U32(uint32_t at) {
    HandleLock l(gUndo);
    return l ? GetNative32(l.get() + at) : 0;
}

void Put16(uint32_t at, uint16_t v) {
    HandleLock l(gUndo);
    if (l) PutNative16(l.get() + at, v);
}

void Put32(uint32_t at, uint32_t v) {
    HandleLock l(gUndo);
    if (l) PutNative32(l.get() + at, v);
}

void PutRect(uint32_t at, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    Put32(at, uint32_t(left));
    Put32(at + 4, uint32_t(top));
    Put32(at + 8, uint32_t(right));
    Put32(at + 12, uint32_t(bottom));
}

void DeleteGdi(uint32_t at) {
    if (uint32_t object = U32(at)) win::DeleteObject(win::HGDIOBJ(object));
}

// Every recorder starts from an empty record naming the tool of the edit.
bool Begin(uint16_t kind) {
    // Must come before the block is zeroed, because freeing the old data depends on the old kind
    // and handles still being there.
    ClearUndo();
    if (!gUndo) return false;
    HandleLock l(gUndo);
    if (!l) return false;
    // Fields that a recorder leaves alone then read as 0, which the freeing code takes as nothing
    // to release.
    std::memset(l.get(), 0, kSize);
    PutNative16(l.get() + kKind, kind);
    PutNative32(l.get() + kTool, GetCurrentTool());
    return true;
}

// Called last, when all fields are in place, because ClearUndo frees a record only while the count
// is at least 1.
void Held() { gUndoCount = 1; }

void RecordImage(uint16_t kind) {
    if (!Begin(kind)) return;
    // The record owns this image from here on; FreeUndoData disposes of it.
    Put32(kData, CardImageToDIB());
    Held();
}

// The menu name of each kind; 0 for those shown without one.
uint32_t KindName(uint16_t kind) {
    // Indexed by kind, 0 to 25. Kind 12, set by SaveUndoObjectMove, gives 2708, and kinds 23 to 25
    // have no name.
    static const uint16_t names[kKindCount] = {
        2702, 2702, 2713, 2703, 2709, 2703, 2704, 2713, 2709, 2705, 2706, 2709, 2708,
        2715, 2716, 2717, 2718, 2719, 2719, 2720, 2721, 2721, 2721, 0,    0,    0,
    };
    return kind < kKindCount ? names[kind] : 0;
}

}  // namespace

void InitUndo() {
    if (!gUndo) gUndo = NewHandle(kSize);
    gUndoCount = 0;
}

void DisposeUndo() {
    // The data goes first, since its handles can be found only through the block released next.
    ClearUndo();
    if (gUndo) DisposeHandle(gUndo);
    gUndo = 0;
}

void ClearUndo() {
    // Runs even when no edit is held, so every recorder that reaches Begin also purges the deleted
    // cards.
    PurgeDeletedCards();
    if (gUndoCount >= 1) {
        FreeUndoData(gUndo);
        gUndoCount = 0;
    }
}

void FreeUndoData(Handle record) {
    // The helpers below read through gUndo and not through the argument, so any other handle has
    // to be turned away.
    if (!record || record != gUndo || GetHandlSize(record) < kSize) return;
    auto freeData = [] {
        if (Handle data = U32(kData)) DisposeHandle(data);
        Put32(kData, 0);
    };
    switch (U16(kKind)) {
    case 0:
    case 1:
    case 20:
    case 23: freeData(); break;
    case 2:
    case 4:
    case 18:
    case 19:
    case 21:
    case 24:
        freeData();
        DeleteGdi(kGdi1);
        DeleteGdi(kGdi2);
        DeleteGdi(kGdi3);
        break;
    case 6: DeleteGdi(kGdi4); break;
    case 7:
    case 8:
    case 16:
    case 17:
    case 22:
    case 25:
        freeData();
        DeleteGdi(kGdi4);
        break;
    case 13:
    case 14:
    case 15:
        if (Handle copy = U32(kRecordCopy)) DisposeHandle(copy);
        break;
    // Kinds such as 3 and 9 to 12 store only numbers and have nothing to free.
    default: break;
    }
    // What was freed is not freed twice.
    HandleLock l(record);
    // The kind survives the wipe, so the record still names its edit after the data is gone.
    uint16_t kind = GetNative16(l.get() + kKind);
    std::memset(l.get(), 0, kSize);
    PutNative16(l.get() + kKind, kind);
}

void SaveUndoPaint() { RecordImage(0); }

void SaveUndoImage() {
    if (!Begin(0)) return;
    Put32(kData, CardImageToDIB());
}

void SaveUndoEffect(int code) {
    // Any other code records nothing and leaves the earlier undo in place.
    if (code == 'F')
        RecordImage(23);
    else if (code == 'G')
        RecordImage(20);
}

void SaveUndoPainting(uint32_t value1, uint32_t value2) {
    if (!Begin(1)) return;
    Put32(kData, CardImageToDIB());
    Put32(kValue1, value1);
    Put32(kValue2, value2);
    Held();
}

void SaveUndoSelection(int code, Handle data, uint32_t gdi1, uint32_t gdi2, uint32_t gdi3, uint32_t value3,
                       uint32_t value4) {
    uint16_t kind;
    switch (code) {
    case 'c': kind = 4; break;
    case 'd': kind = 2; break;
    case 'f': kind = 24; break;
    case 'g': kind = 21; break;
    case 'k': kind = 18; break;
    case 's': kind = 19; break;
    // Returns before Begin, so an unknown code does not cost the user the undo already held.
    default: return;
    }
    if (!Begin(kind)) return;
    Put32(kData, data);
    Put32(kGdi1, gdi1);
    Put32(kGdi2, gdi2);
    Put32(kGdi3, gdi3);
    Put32(kValue3, value3);
    Put32(kValue4, value4);
    Held();
}

void SaveUndoGraphicMove(uint32_t value5, uint32_t value6) {
    if (!Begin(3)) return;
    Put32(kValue5, value5);
    Put32(kValue6, value6);
    Held();
}

void SaveUndoMove(int code, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t gdi4) {
    // 'M' gives kind 5 and every other code kind 6.
    if (!Begin(code == 'M' ? 5 : 6)) return;
    PutRect(kRect, left, top, right, bottom);
    Put32(kGdi4, gdi4);
    Held();
}

void SaveUndoFloatSel(int code, Handle data, uint32_t gdi4, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    uint16_t kind;
    switch (code) {
    case 'C': kind = 8; break;
    case 'D': kind = 7; break;
    case 'F': kind = 25; break;
    case 'G': kind = 22; break;
    case 'K': kind = 17; break;
    case 'R': kind = 16; break;
    default: return;
    }
    if (!Begin(kind)) return;
    Put32(kData, data);
    Put32(kGdi4, gdi4);
    PutRect(kRect, left, top, right, bottom);
    Held();
}

void SaveUndoFlip(int code) {
    if (!Begin(code == 'U' ? 9 : 10)) return;
    Held();
}

void SaveUndoDelete(uint16_t objectKind, uint16_t objectID) {
    if (!Begin(11)) return;
    Put16(kObjectKind, objectKind);
    Put16(kObjectID, objectID);
    Held();
}

void SaveUndoObjectMove(uint32_t spec) {
    DataBaseNode* node = LockNode(spec);
    if (!node) return;
    // Takes the rectangle as it is at the call, so the old place is kept only if this runs before
    // the object moves.
    win::RECT r = node->rect;
    UnlockNode(spec);
    if (!Begin(12)) return;
    PutRect(kObjectRect, r.left, r.top, r.right, r.bottom);
    Put32(kSpec, spec);
    Held();
}

void SaveUndoObjectEdit(uint32_t spec) {
    DataBaseNode* node = LockNode(spec);
    if (!node) return;
    uint16_t kind = node->kind, id = node->id;
    UnlockNode(spec);
    uint16_t undoKind = kind == object_record::kGraphic  ? 13
                        : kind == object_record::kButton ? 14
                        : kind == object_record::kText   ? 15
                                                         : 0;
    Handle card = 0;
    uint32_t offset = 0;
    if (!undoKind || !FindObject(kind, id, &card, &offset)) return;
    uint32_t length;
    {
        HandleLock l(card);
        uint32_t next = l ? NextObjectOffset(l.get(), GetHandlSize(card), offset) : 0;
        if (!next) return;
        // The object's length is the distance to the next one: with offset 400 and next 520, 120
        // bytes are copied.
        length = next - offset;
    }
    // Made before Begin, so that a failed copy leaves the earlier undo untouched.
    Handle copy = CopyHandleRange(card, offset, length);
    if (!copy) return;
    if (!Begin(undoKind)) {
        // The record has not taken the copy over, so it is released here.
        DisposeHandle(copy);
        return;
    }
    Put16(kObjectKind, kind);
    Put16(kObjectID, id);
    Put32(kRecordCopy, copy);
    Held();
}

int GetUndoMenuText(char* buffer, int length, int withKey) {
    if (!buffer || length <= 0) return 0;
    buffer[0] = 0;
    int n = win::LoadString(gInstance, kStrUndo, buffer, length);
    int held = gUndoCount >= 1 && gUndo;
    if (held) {
        // Needs room for the space and the closing NUL: with n at 4 and a length of 6 they take
        // bytes 4 and 5.
        if (n + 1 < length) {
            buffer[n++] = ' ';
            buffer[n] = 0;
        }
        if (uint32_t name = KindName(U16(kKind))) n += win::LoadString(gInstance, name, buffer + n, length - n);
    }
    // The key text is added whether or not an edit is held; the result alone tells the caller
    // which it is.
    if (withKey && n < length) win::LoadString(gInstance, kStrUndoKey, buffer + n, length - n);
    return held;
}

void DoUndo() {}

int CopyUndoImage() {
    if (!gUndo) return 0;
    // Without a held image the selection code is asked to record one. The field is then read
    // afresh, as the record may have been rebuilt.
    if (!U32(kData)) SaveSelectionUndo('c');
    Handle image = U32(kData);
    if (!image || !IsHandleValid(image)) return 0;
    win::HBITMAP bitmap;
    {
        HandleLock l(image);
        if (!l) return 0;
        bitmap = DIBToBitmap(l.get(), GetHandlSize(image));
    }
    if (!bitmap) return 0;
    int copied = CopyPictureToClipboard(bitmap, 0, 0);
    // The bitmap made here is released whether or not the copy succeeded; the image itself stays
    // in the undo record.
    win::DeleteObject(bitmap);
    return copied;
}
