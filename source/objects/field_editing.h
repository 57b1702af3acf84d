// The active text field: the mouse on its text and its scroll bar, typing,
// and Cut, Copy, Clear and Paste.
#pragma once

#include <cstdint>

#include "display/display_list.h"
#include "host/handles.h"

// The name of the field clicked or typed into last, counted.
extern uint8_t CurrentFieldName[32];

// Tracked parts.
enum : int {
    kPartNone = 0,
    kPartUp = 1,
    kPartDown = 2,
    kPartThumb = 3,
    kPartText = 4,
    kPartPageUp = 5,
    kPartPageDown = 6
};
// Edit commands.
enum : int { kEditCut = 151, kEditCopy = 152, kEditClear = 154 };

// The active field's selection is made inactive; no field is active.
void DeactivateField();
DataBaseHandle GetActiveField();
// Makes the node the active field; nothing is redrawn.
void SetActiveField(DataBaseHandle node);
uint16_t GetActiveFieldId();
int GetFieldTrackPart();
// Switches the active field's highlight on without drawing and gives the
// text engine one idle turn.
void HighlightActiveField();

// The field's text engine work on the mouse and the keys; each answers 1
// when it took the input.
void FieldMouseDown(DataBaseHandle node, int x, int y, win::UINT message, uint16_t keys);
void FieldMouseMove(int x, int y);
void EndFieldTracking(int x, int y, int ctrlKey);
int FieldKeyDown(win::HWND window, int virtualKey);
int FieldKeyChar(int character);
// 1 when the point lies on the node's scroll bar.
int PtInFieldScrollBar(int x, int y, DataBaseHandle node);
// Repeats the scroll of a field whose scroll arrow is held.
void FieldScrollTick();
void FieldScrollStep(DataBaseNode* node);
void UpdateFieldScrollBar(DataBaseHandle node);
void UpdateActiveFieldScrollBar();

void FieldEditCommand(int menuId);
int FieldPaste(win::HWND window);
// Each CR becomes CR LF, zero-ended; 0 when memory is short.
win::HGLOBAL CRToCRLF(const uint8_t* text, uint32_t length);
// CR LF becomes CR; a CR or LF on its own is dropped.
int CRLFToCR(const uint8_t* text, uint32_t length, Handle* out, uint32_t* outLength);
int GetCopyMenuNoun(char* buffer);
int GetPasteMenuNoun(char* buffer);
int HasFieldSelection();
void DisposeStyledScrap();

// The hot-spot offset of a field cursor; 0 for an id that has none.
int FieldCursorOffset(uint16_t cursorId, int* dx, int* dy);
void ResetFieldEditingState();
