#include "objects/selection.h"

// Nothing is ever selected yet.
int SelectionKeyDown(win::HWND, int, int) { return 0; }
void SelectionKeyUp(win::HWND) {}
void InitSelectTool() {}
void SaveSelectionUndo(int) {}
