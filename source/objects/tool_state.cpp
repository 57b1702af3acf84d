#include "objects/tool_state.h"

// No other tool can be chosen yet, so the browse tool is always current.
uint32_t GetCurrentTool() { return 18; }

win::HCURSOR gBrowseCursor = 0;

void LoadBrowseCursor(win::HINSTANCE module) {}
