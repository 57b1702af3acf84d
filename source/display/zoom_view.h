// The zoom view: the card's picture magnified 2, 4 or 8 times in the player
// window, the conversions between window, card and navigator points, and
// the navigator that shows the visible part at its real size.
#pragma once

#include "platform/win/win_types.h"

// The zoom menu items: 1x, 2x, 4x and 8x.
constexpr int kZoomMenu1x = 355, kZoomMenu2x = 356, kZoomMenu4x = 357, kZoomMenu8x = 358;

// 1, 2, 4 or 8.
int GetZoomFactor();
// The card point shown at the window's top left while zoomed.
void GetZoomOrigin(int* x, int* y);
// The navigator window, 0 when there is none.
win::HWND GetZoomWindow();
int IsZoomDragging();

// The next factor (8x goes back to 1x), centred on a card point.
void ZoomInAt(int x, int y);
void ZoomStepAtOrigin();
// 355 to 358.
void SetZoomByMenu(int menuId);
// Checks the item among 355 to 358 in the player window's menu, if any.
void CheckZoomMenu(int menuId);
// Keeps the visible part inside the card.
void ClampZoomOrigin();

// The Ctrl-drag of the zoomed view, in window pixels.
void BeginZoomDrag(int x, int y);
void ZoomDragTo(int x, int y);
void EndZoomDrag();
// 1 when the key (an arrow) moved the zoomed view.
int ZoomArrowKey(int virtualKey);

// Window to card, card to window, card to navigator. At factor 1 the first
// three leave the values alone.
void ZoomToCardPoint(win::POINT* point);
void CardToZoomPoint(win::POINT* point);
void CardToZoomRect(win::RECT* rect);
void CardToNavPoint(win::POINT* point);
void CardToNavRect(win::RECT* rect);

// The card rect of source (the screen bitmap's DC) magnified onto
// destination (the player window's) for a repaint.
void ZoomRectToDC(win::HDC destination, win::HDC source, const win::RECT* cardRect);
// The card rect (left, top, right, bottom) of source at (sourceX, sourceY)
// magnified onto hdc in zoom coordinates and, with a navigator, into it.
void BlitToZoomViews(win::HDC hdc, win::HDC source, int left, int top, int right, int bottom, int sourceX, int sourceY);

// Shows, sizes or (at 1x) removes the navigator.
void ShowZoomNav();
void PaintZoomNavRect(win::HDC source, const win::RECT* cardRect);
// Clips hdc to the navigator's client area below its caption.
void SetZoomNavClip(win::HDC hdc);
void InvalidateZoomNav();
win::LRESULT ZoomNavWndProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

void ResetZoomViewState();
