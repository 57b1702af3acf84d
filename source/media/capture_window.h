// The live video window of a capture driver: it previews the driver's
// picture in a rectangle of a window, freezes a frame into the capture file
// for the picture loader, and offers the driver's own dialogs. The player
// never has capture (HasVideoCapture), so there only CloseCaptureWindow
// runs, emptying the laserdisc overlay. Beside it, the wave format helpers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win/system/wave_format.h"
#include "platform/win/win_types.h"

// The capture dialogs' items.
namespace capture_dialog {
constexpr int kPreviewFrame = 1008, kFreeze = 1011, kNewPalette = 1007, kOptions = 1009;
constexpr int kDriverList = 1001, kVideoFormat = 1004, kVideoSource = 1006, kVideoDisplay = 1003;
}  // namespace capture_dialog

// The frozen frame's file, in the system's temporary folder; empty until
// made, then kept for the life of the player.
extern char gCaptureFilePath[260];

// 0: no capture window is ever opened in the player.
int HasVideoCapture();
// 1 when a capture window previewing driver 0 was made over the rectangle
// of parent's client area; any earlier one is closed first. With a capture
// depth of 8 and copyPalette the main palette goes with it.
int OpenCaptureWindow(win::HWND parent, const win::RECT* rect, int copyPalette);
// Hides and disconnects the capture window and destroys it; in every case
// the laserdisc overlay rectangle becomes empty.
void CloseCaptureWindow();
// The capture window, 0 when none.
win::HWND GetCaptureWindow();
// The file of the frozen video frame, when it has one, is deleted.
void ForgetCaptureFile();

// The "VIDEOCAPTURE" dialog over window: its result, 1 when a frame was
// saved to the capture file.
int RunVideoCaptureDialog(win::HWND window);
win::INT_PTR CaptureDlgProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
win::INT_PTR CaptureOptionsDlgProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
// The capture window takes the frame's size with scaling when the image is
// larger, else the image's without; then it is centred.
void RelayoutCapture();
void CentreInFrame(win::HWND frame, win::HWND child);
// A copy of the main palette becomes the capture window's own.
void CopyPaletteToCapture(win::HWND capture);
// Reads the driver's format; with setDepth writes it back at the capture
// depth. The capture depth becomes the format's. 1 or 0.
int CaptureVideoFormat(int setDepth);
void ShowVideoSourceDialog();
void ShowVideoDisplayDialog();
void ShowVideoFormatDialog();
// The descriptions of drivers 0 to 9 that exist into list 1001.
void FillDriverList(win::HWND dialog);

// Wave format helpers; each answers 0 for a format whose rate, average
// bytes a second or block size it divides by is 0.
int BytesToSamples(const win::WAVEFORMATEX* format, int bytes);
int SamplesToBytes(const win::WAVEFORMATEX* format, int samples);
int SamplesToMs(const win::WAVEFORMATEX* format, int samples);
int MsToSamples(const win::WAVEFORMATEX* format, int ms);
// The name of the format's tag, "<<Unknown Format>>" for a tag not known.
void WaveFormatName(const win::WAVEFORMATEX* format, char* buffer, size_t size);

void ResetCaptureWindow();
