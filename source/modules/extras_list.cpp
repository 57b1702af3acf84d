#include "modules/extras_list.h"

win::HGLOBAL LoadExtrasList(win::HINSTANCE module) { return 0; }
void DisposeExtrasList() {}
void DoExtrasCommand(win::HWND, int, win::HGLOBAL) {}
