// Object editing and the draggable graphics: with an object tool (19 to 23)
// the user selects a button, graphic or text field of the card, moves or
// stretches it, deletes it, pastes one or recolours it; with the browse tool
// a graphic marked draggable follows the mouse and its drop runs a button
// that takes drops, or its own action on the bare card.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/display_list.h"
#include "host/handles.h"
#include "platform/win/win_types.h"

struct ObjectEditState {
    DataBaseHandle selectedNode = 0;
    win::RECT selRect{0, 0, 0, 0};    // the selected or dragged object's rect
    win::RECT startRect{0, 0, 0, 0};  // its rect when the drag began
    win::POINT lastPoint{0, 0};
    uint32_t constrain = 0;  // Shift was held at the mouse-down
    // The handle an object tool drags (1 to 8, 9 the whole object); 0 while
    // no such drag is going on.
    uint32_t handle = 0;
    // 0 a rectangle, 1 a graphic's outline from its mask, 2 a graphic's
    // rectangle, 3 a button's icon mask.
    uint32_t outlineMode = 0;
    win::HBITMAP outline = 0;
    uint32_t frameShown = 0, frameVisible = 0;
    uint32_t keyBusy = 0;
    DataBaseHandle dragNode = 0;  // the graphic the browse tool drags
    uint32_t dragging = 0;
};
extern ObjectEditState gObjectEdit;

// The counted name of the graphic clicked or dragged last.
extern uint8_t CurrentGraphicName[32];

// The browse tool's graphics. The mouse-down records the graphic's name and
// answers 1 when the graphic is draggable and its drag began; the move
// answers 1 while dragging; the up answers 1 when a drag ended there.
int StartGraphicDrag(win::HWND window, DataBaseHandle node, int x, int y);
int TrackGraphicDrag(win::HWND window, int x, int y);
int EndGraphicDrag(win::HWND window, int x, int y);
// 1 while a graphic is dragged: the automatic timers wait meanwhile.
int IsGraphicDragging();

void ObjectEditKeyDown(win::HWND window, int virtualKey, int shift);
void ObjectEditKeyUp();

// The object selected for editing; 0 when none.
DataBaseHandle GetSelectedObject();

// With an object tool current: the mouse in card coordinates. The down
// selects the front-most object the tool takes and starts its drag; the
// move answers 1 while dragging; the up puts the object where it was
// dragged and shows it selected, answering 1 when a drag ended.
void ObjectEditMouseDown(win::HWND window, int x, int y, win::WPARAM keys);
int ObjectEditMouseMove(win::HWND window, int x, int y);
int ObjectEditMouseUp(win::HWND window, int x, int y);
// The front-most node under the point that the current tool takes, with its
// rect; *onMask is 1 when the point lies on the object's mask.
DataBaseHandle ObjectAtForTool(win::HWND window, int x, int y, int* onMask, win::RECT* rect);
// The pointer over the card with an object tool; 1 when it set one.
int ObjectEditSetCursor(win::HWND window, int x, int y);
// Ends the object selection (and, away from the browse tool, the active
// field's).
void Deselect(win::HWND window);
void SelectNode(DataBaseHandle node);
// The frame of the selected object, for the clock to march it.
void DrawObjectSelection(win::HWND window);

// 151 cut, 152 copy, 154 clear of the selected object; 1 when one was
// selected. Objects are not put on the clipboard.
int EditCommand(win::HWND window, int command);
// An object record (taken as it is, the handle left to the caller) becomes
// a new object of the current card, selected; fromCardID is the card it was
// copied from, whose texts a background field brings along. 0.
int PasteObject(Handle record, uint16_t fromCardID);
// which 0: a graphic's frame colour or a button's text colour; a field
// takes the colour for all its text whatever which is.
void SetObjectColor(int colourIndex, int which);
// The selected object's kind ("graphic", "button", "text field"); empty
// when none.
void GetSelectedKindName(char* buffer, size_t size);
// "Edit this Object..." with the answer 1 when nothing is selected, else
// the text for the selected kind with 0.
int GetEditObjectMenuText(char* buffer, size_t size);
// The field's text engine areas from its rect: the page inset by 3, the
// visible area by 2.
void SetFieldAreas(DataBaseHandle node);

// The display list tells of a node that goes (0: every node): a drag or a
// selection of it ends, since its id may name another node next.
void ObjectEditNodeGone(DataBaseHandle node);
// The same at unload, without drawing.
void ForgetObjectEditNodes();

void ResetObjectEditState();
