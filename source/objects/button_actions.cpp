#include "objects/button_actions.h"

// No actions run yet, so nothing can fail: the answer is that of a button
// whose actions all finished.
int DoButtonById(win::HWND, uint16_t, int) { return 0; }
