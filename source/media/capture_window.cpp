#include "media/capture_window.h"

#include "media/laser_player.h"

int HasVideoCapture() { return 0; }

int OpenCaptureWindow(win::HWND, const win::RECT*, int) { return 0; }

void CloseCaptureWindow() { SetOverlayRect(nullptr); }

win::HWND GetCaptureWindow() { return 0; }

void ForgetCaptureFile() {}

void ResetCaptureWindow() {}
