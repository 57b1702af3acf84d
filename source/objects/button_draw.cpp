#include "objects/button_draw.h"

#include "platform/win/gdi.h"

// The button faces, frames and icons are drawn by the button code; until
// then a button is an invisible rectangle that still takes clicks.
void DrawButton(win::HDC, DataBaseNode*, win::HWND) {}

void DrawButtonMask(win::HDC, DataBaseNode*) {}

win::HRGN MakeButtonRegion(DataBaseNode* node) {
    if (!node) return 0;
    return win::CreateRectRgn(node->rect.left, node->rect.top, node->rect.right, node->rect.bottom);
}

void InvertButtonOutline(DataBaseNode*, win::HDC) {}

void InitButtons() {}
