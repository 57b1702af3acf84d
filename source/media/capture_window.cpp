#include "media/capture_window.h"

// No capture window is ever opened yet.
void CloseCaptureWindow() {}
