/*
 * Turns mouse presses, moves and releases into a button's hilite and, in the end, a call of
 * DoButtonById. A press stores the button and captures the mouse, moves switch the hilite as the
 * pointer leaves and returns, and a release runs the button only when inside it. Roll-over buttons
 * run from moves alone. Because hiliting inverts, gButtonInside records whether it is on, and flag
 * and hilite must change together.
 */
#include "objects/button_tracking.h"

#include "display/dib_gdi.h"
#include "objects/button_actions.h"
#include "objects/button_draw.h"
#include "objects/button_record.h"
#include "objects/tool_state.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/window.h"

uint32_t gButtonTracking = 0;
DataBaseHandle gTrackedButton = 0;
uint32_t gButtonInside = 0;
uint16_t gLastRollOver = 65535;

namespace {

constexpr uint32_t kBrowseTool = 18;
constexpr uint16_t kNoRollOver = 65535;

// Inverts the tracked button when it follows presses.
void HiliteTracked(win::HWND window) {
    DataBaseNode* node = LockNode(gTrackedButton);
    if (!node) return;
    if (node->button.autoHilite) HiliteButton(node, window);
    UnlockNode(gTrackedButton);
}

// The mask is tested in coordinates relative to the button's corner. A button with neither mask
// nor style 4 needs a region, or each point counts as outside.
bool InsideTracked(win::HWND window, int x, int y) {
    DataBaseNode* node = LockNode(gTrackedButton);
    if (!node) return false;
    bool inside;
    if (node->button.mask) {
        inside = PtInMask(window, node->button.mask, x - node->rect.left, y - node->rect.top) != 0;
    } else if (node->button.style == 4) {
        inside = win::PtInRect(&node->rect, win::POINT{x, y}) != 0;
    } else {
        inside = node->region && win::PtInRegion(node->region, x, y);
    }
    UnlockNode(gTrackedButton);
    return inside;
}

}  // namespace

void TrackButtonDown(win::HWND window, DataBaseHandle handle) {
    DataBaseNode* node = LockNode(handle);
    if (!node) return;
    // Drop targets run when a dragged graphic lands on them, never by a press.
    bool dropTarget = (node->button.objectFlags & button_record::kFlagDropTarget) != 0;
    UnlockNode(handle);
    if (dropTarget) return;
    gTrackedButton = handle;
    gButtonTracking = 1;
    gButtonInside = 1;
    // With the capture, moves and the release still arrive here when the pointer is outside the
    // window.
    win::SetCapture(window);
    HiliteTracked(window);
}

int TrackButtonMove(win::HWND window, int x, int y) {
    if (GetCurrentTool() == kBrowseTool) {
        DataBaseHandle rollOver = FindObjectAt(x, y, 1, 0);
        if (DataBaseNode* node = LockNode(rollOver)) {
            uint16_t id = node->id;
            UnlockNode(rollOver);
            // Runs once on entry: resting on the button does not repeat it, but moving off to
            // where no roll-over button lies resets the id, so coming back runs it again.
            if (id != gLastRollOver) {
                gLastRollOver = id;
                // The held button is let go: it must not stay drawn pressed.
                if (gTrackedButton && gButtonInside) HiliteTracked(window);
                gButtonInside = 0;
                // gButtonTracking stays 1, so the later release still gives up the capture and
                // then finds no button to run.
                gTrackedButton = 0;
                DoButtonById(window, id, 1);
                return 1;
            }
        } else {
            gLastRollOver = kNoRollOver;
        }
    }
    if (!gButtonTracking || !gTrackedButton) return 0;
    bool inside = InsideTracked(window, x, y);
    if (inside && !gButtonInside) {
        HiliteTracked(window);
        gButtonInside = 1;
    } else if (!inside && gButtonInside) {
        HiliteTracked(window);
        gButtonInside = 0;
    }
    return 1;
}

void TrackButtonUp(win::HWND window) {
    if (gButtonTracking) {
        gButtonTracking = 0;
        win::ReleaseCapture();
    }
    if (!gTrackedButton || !gButtonInside) return;
    gButtonInside = 0;
    HiliteTracked(window);
    DataBaseHandle pressed = gTrackedButton;
    // Tracking state is cleared and the id copied out of the unlocked node before the actions run,
    // since they can move to another card.
    gTrackedButton = 0;
    DataBaseNode* node = LockNode(pressed);
    if (!node) return;
    uint16_t id = node->id;
    UnlockNode(pressed);
    DoButtonById(window, id, 1);
}
