// The live video window of a capture driver: it previews the driver's
// picture in a rectangle of a window, freezes a frame into the capture file
// for the picture loader, and offers the driver's own dialogs. The player
// never has capture (HasVideoCapture), so there only CloseCaptureWindow
// runs, emptying the laserdisc overlay. Beside it, the wave format helpers.
#pragma once

#include <cstdint>

#include "platform/win/win_types.h"

// 0: no capture window is ever opened in the player.
int HasVideoCapture();
// 1 when a capture window was made over the rectangle of parent's client
// area; any earlier one is closed first.
int OpenCaptureWindow(win::HWND parent, const win::RECT* rect, int copyPalette);
void CloseCaptureWindow();
// The capture window, 0 when none.
win::HWND GetCaptureWindow();
// The file of the frozen video frame, when it has one, is deleted.
void ForgetCaptureFile();

void ResetCaptureWindow();
