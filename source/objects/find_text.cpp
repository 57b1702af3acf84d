#include "objects/find_text.h"

int InitFindText(win::HWND window) { return 0; }
