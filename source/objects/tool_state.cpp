#include "objects/tool_state.h"

#include "platform/win/controls/cursors.h"

// No tool palette chooses another tool yet, so the browse tool stays current.
namespace {
uint32_t gCurrentTool = 18;
}
uint32_t GetCurrentTool() { return gCurrentTool; }
void SetCurrentTool(uint32_t tool) { gCurrentTool = tool; }

// No object tool can be chosen yet, so nothing turns frame mode on.
uint32_t gObjectFrameMode = 0;
uint32_t GetObjectFrameMode() { return gObjectFrameMode; }

win::HCURSOR gBrowseCursor = 0;

void LoadBrowseCursor(win::HINSTANCE module) {}

// Nothing makes the palette's ghost yet, so no click lands on it.
int ConsumeToolGhostClick() { return 0; }
// Until the browse cursor is loaded the arrow stands in for it, so that the
// pointer never vanishes over the card.
win::HCURSOR GetToolCursor() {
    if (GetCurrentTool() == 18 && gBrowseCursor) return gBrowseCursor;
    return win::LoadCursor(0, win::IDC_ARROW);
}
int ToolGhostMouseFilter(const win::MSG*) { return 0; }
