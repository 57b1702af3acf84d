// The undo record: what the last painting, selection, move or object edit
// changed, with what it takes to show it back. Taking an edit back is not
// part of the player; the record still owns the edit's data, and clearing it
// is when cards and objects marked deleted leave the stack.
#pragma once

#include <cstdint>

#include "host/handles.h"

// The record's fields, packed, from its start.
namespace undo_record {
constexpr uint32_t kKind = 0, kData = 2, kValue1 = 6, kValue2 = 10, kTool = 14;
constexpr uint32_t kGdi1 = 18, kGdi2 = 22, kGdi3 = 26, kObjectRect = 30;
constexpr uint32_t kValue3 = 46, kValue4 = 50, kValue5 = 54, kValue6 = 58, kRect = 62;
constexpr uint32_t kGdi4 = 78, kObjectKind = 82, kObjectID = 84, kSpec = 86, kRecordCopy = 90;
constexpr uint32_t kSize = 94;
constexpr uint16_t kKindCount = 26;
}  // namespace undo_record

// The kinds of edit the record holds, in its kKind field.
namespace undo_kind {
enum : uint16_t {
    kPaint = 0,
    kPainting = 1,
    kDeselect = 2,
    kGraphicMove = 3,
    kCut = 4,
    kMove = 5,
    kStretch = 6,
    kFloatDeselect = 7,
    kFloatCut = 8,
    kFlipUpsideDown = 9,
    kFlipSideways = 10,
    kObjectDelete = 11,
    kObjectMove = 12,
    kGraphicEdit = 13,
    kButtonEdit = 14,
    kTextEdit = 15,
    kFloatRotate = 16,
    kFloatCookieCutter = 17,
    kCookieCutter = 18,
    kScale = 19,
    kGradient = 20,
    kSelectionGradient = 21,
    kFloatGradient = 22,
    kFilter = 23,
    kSelectionFilter = 24,
    kFloatFilter = 25,
};
}  // namespace undo_kind

extern Handle gUndo;
// 1 while the record holds an edit.
extern uint16_t gUndoCount;

void InitUndo();
void DisposeUndo();
void ClearUndo();
void FreeUndoData(Handle record);

void SaveUndoPaint();
// The caller raises the count.
void SaveUndoImage();
// 'F' a filter, 'G' a gradient.
void SaveUndoEffect(int code);
void SaveUndoPainting(uint32_t value1, uint32_t value2);
// Codes 'c' 'd' 'f' 'g' 'k' 's'; any other records nothing.
void SaveUndoSelection(int code, Handle data, uint32_t gdi1, uint32_t gdi2, uint32_t gdi3, uint32_t value3,
                       uint32_t value4);
void SaveUndoGraphicMove(uint32_t value5, uint32_t value6);
// 'M' a move, any other code a stretch.
void SaveUndoMove(int code, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t gdi4);
// Codes 'C' 'D' 'F' 'G' 'K' 'R'; any other records nothing.
void SaveUndoFloatSel(int code, Handle data, uint32_t gdi4, int32_t left, int32_t top, int32_t right, int32_t bottom);
// 'U' upside down, any other sideways.
void SaveUndoFlip(int code);
void SaveUndoDelete(uint16_t objectKind, uint16_t objectID);
// spec: the object's display-list node.
void SaveUndoObjectMove(uint32_t spec);
void SaveUndoObjectEdit(uint32_t spec);

// "Undo", then a blank and the edit's name while one is held; the key's text
// after it with withKey. 1 when an undo is held.
int GetUndoMenuText(char* buffer, int length, int withKey);
void DoUndo();
int CopyUndoImage();
