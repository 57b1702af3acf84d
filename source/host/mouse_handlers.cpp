/*
 * Keeps one current mouse handler and a short row of saved ones, so nested takeovers of the mouse
 * unwind in reverse order. The row fills from the front and empties from the back, with null
 * marking a free place. A push that answered 1 needs one matching pop.
 */
#include "host/mouse_handlers.h"
#include "host/host_state.h"

namespace {

MouseHandler gCurrentMouseHandler = nullptr;
MouseHandler gSavedMouseHandlers[kSavedMouseHandlers] = {};

}  // namespace

int PushMouseHandler(MouseHandler handler) {
    // The first push has nothing to save and takes no place, so six handlers can be nested: one
    // current and five saved.
    if (gCurrentMouseHandler) {
        int place = 0;
        while (place < kSavedMouseHandlers && gSavedMouseHandlers[place]) ++place;
        if (place == kSavedMouseHandlers) return 0;
        gSavedMouseHandlers[place] = gCurrentMouseHandler;
    }
    gCurrentMouseHandler = handler;
    return 1;
}

MouseHandler PopMouseHandler() {
    gCurrentMouseHandler = nullptr;
    for (int place = kSavedMouseHandlers - 1; place >= 0; --place) {
        if (!gSavedMouseHandlers[place]) continue;
        gCurrentMouseHandler = gSavedMouseHandlers[place];
        gSavedMouseHandlers[place] = nullptr;
        break;
    }
    return gCurrentMouseHandler;
}

int32_t CallMouseHandler(win::UINT message, win::WPARAM wParam, win::LPARAM lParam, int32_t extra) {
    if (!gCurrentMouseHandler) return 0;
    return gCurrentMouseHandler(message, wParam, lParam, extra);
}

int HasMouseHandler() { return gCurrentMouseHandler ? 1 : 0; }

void ResetMouseHandlersState() {
    gCurrentMouseHandler = nullptr;
    for (MouseHandler& h : gSavedMouseHandlers) h = nullptr;
}
