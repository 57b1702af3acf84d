#include "document/undo.h"

#include <cstring>
#include <iterator>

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
uint16_t gUndoCount = 0;

namespace {

using namespace undo_record;
using namespace undo_kind;

// Which recorder takes which code to which kind, and each kind's menu name
// (0: shown without one).
enum class Recorder { kOther, kEffect, kSelection, kFloating };
struct KindRow {
    uint16_t kind;
    Recorder recorder;
    int code;
    uint32_t name;
};
constexpr KindRow kKinds[] = {
    {kPaint, Recorder::kOther, 0, kStrUndoPainting},
    {kPainting, Recorder::kOther, 0, kStrUndoPainting},
    {kDeselect, Recorder::kSelection, 'd', kStrUndoDeselection},
    {kGraphicMove, Recorder::kOther, 0, kStrUndoGraphicMove},
    {kCut, Recorder::kSelection, 'c', kStrUndoDeletion},
    {kMove, Recorder::kOther, 0, kStrUndoGraphicMove},
    {kStretch, Recorder::kOther, 0, kStrUndoStretching},
    {kFloatDeselect, Recorder::kFloating, 'D', kStrUndoDeselection},
    {kFloatCut, Recorder::kFloating, 'C', kStrUndoDeletion},
    {kFlipUpsideDown, Recorder::kOther, 0, kStrUndoFlipUpsideDown},
    {kFlipSideways, Recorder::kOther, 0, kStrUndoFlipSideways},
    {kObjectDelete, Recorder::kOther, 0, kStrUndoDeletion},
    {kObjectMove, Recorder::kOther, 0, kStrUndoObjectMove},
    {kGraphicEdit, Recorder::kOther, 0, kStrUndoGraphicEdit},
    {kButtonEdit, Recorder::kOther, 0, kStrUndoButtonEdit},
    {kTextEdit, Recorder::kOther, 0, kStrUndoTextEdit},
    {kFloatRotate, Recorder::kFloating, 'R', kStrUndoScaleAndRotate},
    {kFloatCookieCutter, Recorder::kFloating, 'K', kStrUndoCookieCutter},
    {kCookieCutter, Recorder::kSelection, 'k', kStrUndoCookieCutter},
    {kScale, Recorder::kSelection, 's', kStrUndoScale},
    {kGradient, Recorder::kEffect, 'G', kStrUndoGradient},
    {kSelectionGradient, Recorder::kSelection, 'g', kStrUndoGradient},
    {kFloatGradient, Recorder::kFloating, 'G', kStrUndoGradient},
    {kFilter, Recorder::kEffect, 'F', 0},
    {kSelectionFilter, Recorder::kSelection, 'f', 0},
    {kFloatFilter, Recorder::kFloating, 'F', 0},
};
static_assert(std::size(kKinds) == kKindCount);

// The row of the recorder's code, or none.
const KindRow* KindOf(Recorder recorder, int code) {
    for (const KindRow& row : kKinds)
        if (row.recorder == recorder && row.code == code) return &row;
    return nullptr;
}

uint16_t U16(uint32_t at) {
    HandleLock l(gUndo);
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
    ClearUndo();
    if (!gUndo) return false;
    HandleLock l(gUndo);
    if (!l) return false;
    std::memset(l.get(), 0, kSize);
    PutNative16(l.get() + kKind, kind);
    PutNative32(l.get() + kTool, GetCurrentTool());
    return true;
}

void Held() { gUndoCount = 1; }

void RecordImage(uint16_t kind) {
    if (!Begin(kind)) return;
    Put32(kData, CardImageToDIB());
    Held();
}

uint32_t KindName(uint16_t kind) {
    for (const KindRow& row : kKinds)
        if (row.kind == kind) return row.name;
    return 0;
}

}  // namespace

void InitUndo() {
    if (!gUndo) gUndo = NewHandle(kSize);
    gUndoCount = 0;
}

void DisposeUndo() {
    ClearUndo();
    if (gUndo) DisposeHandle(gUndo);
    gUndo = 0;
}

void ClearUndo() {
    PurgeDeletedCards();
    if (gUndoCount >= 1) {
        FreeUndoData(gUndo);
        gUndoCount = 0;
    }
}

void FreeUndoData(Handle record) {
    if (!record || record != gUndo || GetHandlSize(record) < kSize) return;
    auto freeData = [] {
        if (Handle data = U32(kData)) DisposeHandle(data);
        Put32(kData, 0);
    };
    switch (U16(kKind)) {
    case kPaint:
    case kPainting:
    case kGradient:
    case kFilter: freeData(); break;
    case kDeselect:
    case kCut:
    case kCookieCutter:
    case kScale:
    case kSelectionGradient:
    case kSelectionFilter:
        freeData();
        DeleteGdi(kGdi1);
        DeleteGdi(kGdi2);
        DeleteGdi(kGdi3);
        break;
    case kStretch: DeleteGdi(kGdi4); break;
    case kFloatDeselect:
    case kFloatCut:
    case kFloatRotate:
    case kFloatCookieCutter:
    case kFloatGradient:
    case kFloatFilter:
        freeData();
        DeleteGdi(kGdi4);
        break;
    case kGraphicEdit:
    case kButtonEdit:
    case kTextEdit:
        if (Handle copy = U32(kRecordCopy)) DisposeHandle(copy);
        break;
    default: break;
    }
    // What was freed is not freed twice.
    HandleLock l(record);
    uint16_t kind = GetNative16(l.get() + kKind);
    std::memset(l.get(), 0, kSize);
    PutNative16(l.get() + kKind, kind);
}

void SaveUndoPaint() { RecordImage(kPaint); }

void SaveUndoImage() {
    if (!Begin(kPaint)) return;
    Put32(kData, CardImageToDIB());
}

void SaveUndoEffect(int code) {
    if (const KindRow* row = KindOf(Recorder::kEffect, code)) RecordImage(row->kind);
}

void SaveUndoPainting(uint32_t value1, uint32_t value2) {
    if (!Begin(kPainting)) return;
    Put32(kData, CardImageToDIB());
    Put32(kValue1, value1);
    Put32(kValue2, value2);
    Held();
}

void SaveUndoSelection(int code, Handle data, uint32_t gdi1, uint32_t gdi2, uint32_t gdi3, uint32_t value3,
                       uint32_t value4) {
    const KindRow* row = KindOf(Recorder::kSelection, code);
    if (!row || !Begin(row->kind)) return;
    Put32(kData, data);
    Put32(kGdi1, gdi1);
    Put32(kGdi2, gdi2);
    Put32(kGdi3, gdi3);
    Put32(kValue3, value3);
    Put32(kValue4, value4);
    Held();
}

void SaveUndoGraphicMove(uint32_t value5, uint32_t value6) {
    if (!Begin(kGraphicMove)) return;
    Put32(kValue5, value5);
    Put32(kValue6, value6);
    Held();
}

void SaveUndoMove(int code, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t gdi4) {
    if (!Begin(code == 'M' ? kMove : kStretch)) return;
    PutRect(kRect, left, top, right, bottom);
    Put32(kGdi4, gdi4);
    Held();
}

void SaveUndoFloatSel(int code, Handle data, uint32_t gdi4, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const KindRow* row = KindOf(Recorder::kFloating, code);
    if (!row || !Begin(row->kind)) return;
    Put32(kData, data);
    Put32(kGdi4, gdi4);
    PutRect(kRect, left, top, right, bottom);
    Held();
}

void SaveUndoFlip(int code) {
    if (!Begin(code == 'U' ? kFlipUpsideDown : kFlipSideways)) return;
    Held();
}

void SaveUndoDelete(uint16_t objectKind, uint16_t objectID) {
    if (!Begin(kObjectDelete)) return;
    Put16(kObjectKind, objectKind);
    Put16(kObjectID, objectID);
    Held();
}

void SaveUndoObjectMove(uint32_t spec) {
    DataBaseNode* node = LockNode(spec);
    if (!node) return;
    win::RECT r = node->rect;
    UnlockNode(spec);
    if (!Begin(kObjectMove)) return;
    PutRect(kObjectRect, r.left, r.top, r.right, r.bottom);
    Put32(kSpec, spec);
    Held();
}

void SaveUndoObjectEdit(uint32_t spec) {
    DataBaseNode* node = LockNode(spec);
    if (!node) return;
    uint16_t kind = node->kind, id = node->id;
    UnlockNode(spec);
    uint16_t undoKind = kind == object_record::kGraphic  ? kGraphicEdit
                        : kind == object_record::kButton ? kButtonEdit
                        : kind == object_record::kText   ? kTextEdit
                                                         : 0;
    Handle card = 0;
    uint32_t offset = 0;
    if (!undoKind || !FindObject(kind, id, &card, &offset)) return;
    uint32_t length;
    {
        HandleLock l(card);
        uint32_t next = l ? NextObjectOffset(l.get(), GetHandlSize(card), offset) : 0;
        if (!next) return;
        length = next - offset;
    }
    Handle copy = CopyHandleRange(card, offset, length);
    if (!copy) return;
    if (!Begin(undoKind)) {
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
        if (n + 1 < length) {
            buffer[n++] = ' ';
            buffer[n] = 0;
        }
        if (uint32_t name = KindName(U16(kKind))) n += win::LoadString(gInstance, name, buffer + n, length - n);
    }
    if (withKey && n < length) win::LoadString(gInstance, kStrUndoKey, buffer + n, length - n);
    return held;
}

void DoUndo() {}

int CopyUndoImage() {
    if (!gUndo) return 0;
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
    win::DeleteObject(bitmap);
    return copied;
}
