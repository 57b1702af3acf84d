// The display list (the DataBase): one node per visible object of the shown
// card, back to front, with what drawing, hit testing and the object code
// need of each object.
#pragma once

#include <cstdint>

#include "document/object_record.h"
#include "host/handles.h"
#include "platform/win/win_types.h"

// A node is a block of global memory named by its id; 0 is no node.
using DataBaseHandle = win::HGLOBAL;

// The object kinds by the names the display code gives them.
constexpr uint16_t kGraphicKind = object_record::kGraphic;
constexpr uint16_t kButtonKind = object_record::kButton;
constexpr uint16_t kFieldKind = object_record::kText;

struct ButtonNodeData {
    uint16_t style;
    uint16_t textColour;  // 0-based palette index
    uint16_t fillColour;
    uint32_t showName;
    uint32_t autoHilite;
    uint16_t objectFlags;  // 0x80 roll-over, 0x100 drop target
    uint32_t hasIcon;
    Handle icon;
    win::HBITMAP mask;  // one bit per pixel, styles 5 to 7
    win::HBITMAP outline;
    uint32_t notDrawn;
    uint16_t cursorId;
    uint32_t nameLength;
    char name[32];
};

struct FieldNodeData {
    uint16_t fillColour;
    uint16_t textColour;
    uint16_t justification;
    uint16_t fieldFlags;  // 0x01 scroll bar, 0x02 locked
    uint16_t objectFlags;
    uint16_t actionId;
    uint32_t text;  // the text engine's record
    uint32_t hook;
    uint32_t textChanged;
    int32_t scroll;
    uint16_t cursorId;
};

struct GraphicNodeData {
    win::HBITMAP picture;
    win::HBITMAP mask;
    win::HBITMAP outline;
    uint16_t maskX, maskY;
    uint16_t colour;  // 0-based palette index of the frame
    uint16_t frameWidth;
    uint16_t actionId;
    uint16_t cursorId;
};

struct DataBaseNode {
    DataBaseHandle next;
    uint16_t kind;
    uint16_t id;
    win::HRGN region;
    win::RECT rect;  // card coordinates
    union {
        ButtonNodeData button;
        FieldNodeData field;
        GraphicNodeData graphic;
    };
};

// Flags of the tool change: hidden objects of a kind are listed while set.
extern uint32_t ShowHiddenButtons;
extern uint32_t ShowHiddenFields;
extern uint32_t ShowHiddenGraphics;
// 1 at start; 5 with tool 22, 6 after any other tool change.
extern int16_t ObjectShowMode;
// 1 while objects are drawn into the screen bitmap or a sprite backdrop.
extern uint32_t OffscreenObjectDraw;
extern uint32_t ButtonOutlinesShown;
// The unlocked text field that AddCardObjects chose for the highlight.
extern DataBaseHandle FieldToHighlight;

// Locking a node; null for an id that is not a live block.
DataBaseNode* LockNode(DataBaseHandle node);
void UnlockNode(DataBaseHandle node);

DataBaseHandle GetDataBaseList();
void SetDataBaseList(DataBaseHandle head);
void SetSavedDataBaseList(DataBaseHandle head);
void TakeSavedDataBaseList(DataBaseHandle* head);

// Puts the card's visible objects (background objects first) in the list.
void AddCardObjects(Handle card);
// Position is 1-based; 0 and 1 put the node at the back, -1 at the front.
// The record lies in a loaded card (its length checked by the load); what
// lies inside it is checked against that length.
DataBaseHandle AddButtonToDataBase(const uint8_t* record, int position);
DataBaseHandle AddFieldToDataBase(const uint8_t* record, int position);
DataBaseHandle AddGraphicToDataBase(const uint8_t* record, int position);
void InsertDataBaseNode(DataBaseHandle node, int position);

DataBaseHandle FindDataBaseObject(uint16_t kind, uint16_t id);
void RemoveDataBaseObject(DataBaseHandle node);
void ClearDataBase();
// At unload only: frees the nodes' own blocks and nothing they name, since
// the drawing layer may already be gone.
void ReleaseDataBaseMemory();
void FreeDataBaseNode(DataBaseHandle* node);
int IsDataBaseNode(DataBaseHandle node, uint16_t kind);
// 'F' moves towards the back, 'C' towards the front; all: to the end.
void MoveDataBaseNode(DataBaseHandle node, char direction, int all);

// Draws the nodes that meet rect: all of them without a node; with a node
// only those behind it (behind = 1) or in front of it (behind = 0).
void DrawDataBaseRect(win::HDC hdc, const win::RECT* rect, DataBaseHandle node, int behind);

// One-bit bitmap of the screen's size, objects in black.
win::HBITMAP MakeObjectMask();

// The front-most node under the point; 0 when zoomed or none.
DataBaseHandle FindObjectAt(int x, int y, int rollOverOnly, DataBaseHandle skipNode);

int PressDefaultButton(win::HWND window);
void ShowButtonOutlines(win::HWND window, int on);
void InvalidateButtonRects(win::HWND window);
void SaveCardFields();
