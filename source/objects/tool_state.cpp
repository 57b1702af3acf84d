#include "objects/tool_state.h"

// No other tool can be chosen yet, so the browse tool is always current.
uint32_t GetCurrentTool() { return 18; }

// No object tool can be chosen yet, so nothing turns frame mode on.
uint32_t gObjectFrameMode = 0;
uint32_t GetObjectFrameMode() { return gObjectFrameMode; }

win::HCURSOR gBrowseCursor = 0;

void LoadBrowseCursor(win::HINSTANCE module) {}
