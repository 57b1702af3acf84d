// Drawing a text field of the display list: its fill, frame, scroll bar
// and its text through the engine; the engine's erase hook for transparent
// fields.
#pragma once

#include <cstdint>

#include "display/display_list.h"
#include "objects/field_editing.h"
#include "objects/field_text.h"
#include "platform/textengine/text_engine.h"
#include "platform/win/win_types.h"

// Set while a window repaint draws the objects over the card.
extern int gDrawingToWindow;

void DrawField(win::HDC hdc, DataBaseHandle node);
void DrawFieldArrows(win::HDC hdc, const DataBaseNode* node);
void DrawFieldThumb(win::HDC hdc, const DataBaseNode* node);
void DrawArrowBitmap(win::HDC hdc, int x, int y, int height, win::HBITMAP bitmap);
// Width of a field's vertical scroll bar.
int GetScrollBarWidth();
// The system's vertical scroll-arrow height.
int SystemArrowHeight();
// The field's arrow height: the system's, or half the field when it is
// less than two arrows tall.
int ScrollArrowHeight(const DataBaseNode* node);
int ScrollThumbShown(const DataBaseNode* node);
void DrawPressedArrow(win::HDC hdc, const DataBaseNode* node, int down, int pressed);

void TransparentFieldHook(pg_ref pg, const pg_rect* area, int32_t verb);
void ReinstallFieldHooks(DataBaseNode* node);
