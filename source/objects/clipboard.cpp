#include "objects/clipboard.h"

#include "objects/field_editing.h"

void InitClipboard() {}

// Pictures reach the clipboard with the clipboard code; until then none do.
win::HBITMAP DIBToBitmap(const uint8_t*) { return 0; }
int CopyPictureToClipboard(win::HBITMAP, int, int) { return 0; }
// The player keeps no clipboard record of its own yet.
void ClearPlayerClipboard() {}
// Pictures are pasted with the selection tools; until they are built the
// Paste command takes text into the active field.
void DoPaste(win::HWND window) { FieldPaste(window); }
