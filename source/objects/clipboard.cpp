#include "objects/clipboard.h"

void InitClipboard() {}

// Pictures reach the clipboard with the clipboard code; until then none do.
win::HBITMAP DIBToBitmap(const uint8_t*) { return 0; }
int CopyPictureToClipboard(win::HBITMAP, int, int) { return 0; }
void DoPaste(win::HWND) {}
