#include "display/screen_bitmap.h"

int InitDataBase(win::HWND window, int width, int height, int depth, int report) { return 0; }

void DeleteScreenBitmap() {}

int HasScreenBitmap() { return 0; }

win::HDC GetScreenDC(win::HDC hdc) { return 0; }

void ReleaseScreenDC() {}

void DrawDataBaseRect(win::HDC hdc, const win::RECT* rect, win::HANDLE start, int behind) {}

void ResetEraseColor() {}

void EraseBackground(int color) {}
