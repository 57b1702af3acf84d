// Object editing and the draggable graphics.
#pragma once

#include <cstdint>

#include "display/display_list.h"
#include "platform/win/win_types.h"

// The counted name of the graphic clicked or dragged last.
extern uint8_t CurrentGraphicName[32];

// Each answers 1 when a drag started, moved or ended.
int StartGraphicDrag(win::HWND window, DataBaseHandle node, int x, int y);
int TrackGraphicDrag(win::HWND window, int x, int y);
int EndGraphicDrag(win::HWND window, int x, int y);
void ObjectEditKeyDown(win::HWND window, int virtualKey, int shift);
void ObjectEditKeyUp();
// Ends the object selection.
void Deselect(win::HWND window);
// The object selected for editing; 0 when none.
DataBaseHandle GetSelectedObject();
