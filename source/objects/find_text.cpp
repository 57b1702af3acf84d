#include "objects/find_text.h"

int InitFindText(win::HWND window) { return 0; }

int DoFindText(win::HWND, int, int, int) { return 0; }
