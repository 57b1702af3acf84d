#include "media/capture_window.h"

// No capture window is ever opened yet.
void CloseCaptureWindow() {}

// No frame is ever frozen without a capture driver.
void ForgetCaptureFile() {}
