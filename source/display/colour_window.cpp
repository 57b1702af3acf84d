#include "display/colour_window.h"

// The colour window is never made in the player, so no colour is picked.
int TakeColorPicked() { return 0; }
int ColorWindowMsgHook(const win::MSG*) { return 0; }
win::HWND GetColorWindow() { return 0; }
