#include "objects/button_stepping.h"

// Stepping does not run yet.
void StartButtonStepping(Handle) {}
int ButtonStepKey(win::HWND, win::UINT, win::WPARAM, win::LPARAM) { return 0; }
int StopButtonStepping(int moduleMessage) { return moduleMessage; }
