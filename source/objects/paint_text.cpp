#include "objects/paint_text.h"

void InitSampleText() {}

void EndTextTool() {}

// The text tool is never active yet.
void TextToolSetFocus() {}
void TextToolKillFocus() {}
int IsTextToolActive() { return 0; }
void TextToolKey(win::HWND, int) {}
int PasteTextIntoTool(win::HWND) { return 0; }
