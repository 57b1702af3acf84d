#include "objects/object_editing.h"

uint8_t CurrentGraphicName[32] = {};

// No graphic is dragged yet: a click on one runs its action.
int StartGraphicDrag(win::HWND, DataBaseHandle, int, int) { return 0; }
int TrackGraphicDrag(win::HWND, int, int) { return 0; }
int EndGraphicDrag(win::HWND, int, int) { return 0; }
void ObjectEditKeyDown(win::HWND, int, int) {}
void ObjectEditKeyUp() {}
void Deselect(win::HWND) {}
DataBaseHandle GetSelectedObject() { return 0; }
