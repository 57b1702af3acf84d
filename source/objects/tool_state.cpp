#include "objects/tool_state.h"

win::HCURSOR gBrowseCursor = 0;

void LoadBrowseCursor(win::HINSTANCE module) {}
