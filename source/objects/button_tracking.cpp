#include "objects/button_tracking.h"

void TrackButtonDown(win::HWND, DataBaseHandle) {}
int TrackButtonMove(win::HWND, int, int) { return 0; }
void TrackButtonUp(win::HWND) {}
