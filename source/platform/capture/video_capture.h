// Video capture windows: a child window that connects to a capture driver
// (capture_device.h) and is driven by the capture window messages. Its
// preview pulls one frame from the driver each time the preview rate falls
// due on the player's clock, so a headless run shows the same frames every
// time; it can hold a frame, save it as a BMP file, build a palette from
// frames and show the driver's dialogs.
#pragma once

#include "platform/win/drawing/gdi.h"
#include "platform/win/win_types.h"
#include "platform/win/windows/messages.h"

namespace win {

constexpr UINT WM_CAP_START = WM_USER;
constexpr UINT WM_CAP_FILE_SAVEDIB = WM_CAP_START + 25;    // lParam: the file's path
constexpr UINT WM_CAP_DRIVER_CONNECT = WM_CAP_START + 10;  // wParam: the driver's index
constexpr UINT WM_CAP_DRIVER_DISCONNECT = WM_CAP_START + 11;
constexpr UINT WM_CAP_DRIVER_GET_CAPS = WM_CAP_START + 14;  // wParam: size; lParam: CAPDRIVERCAPS*
constexpr UINT WM_CAP_DLG_VIDEOFORMAT = WM_CAP_START + 41;
constexpr UINT WM_CAP_DLG_VIDEOSOURCE = WM_CAP_START + 42;
constexpr UINT WM_CAP_DLG_VIDEODISPLAY = WM_CAP_START + 43;
constexpr UINT WM_CAP_GET_VIDEOFORMAT = WM_CAP_START + 44;  // wParam: size (0 asks it); lParam: BITMAPINFOHEADER*
constexpr UINT WM_CAP_SET_VIDEOFORMAT = WM_CAP_START + 45;  // the same
constexpr UINT WM_CAP_SET_PREVIEW = WM_CAP_START + 50;      // wParam: on
constexpr UINT WM_CAP_SET_PREVIEWRATE = WM_CAP_START + 52;  // wParam: milliseconds
constexpr UINT WM_CAP_SET_SCALE = WM_CAP_START + 53;        // wParam: on
constexpr UINT WM_CAP_GET_STATUS = WM_CAP_START + 54;       // wParam: size; lParam: CAPSTATUS*
constexpr UINT WM_CAP_SET_SCROLL = WM_CAP_START + 55;       // lParam: POINT*
constexpr UINT WM_CAP_GRAB_FRAME = WM_CAP_START + 60;
constexpr UINT WM_CAP_GRAB_FRAME_NOSTOP = WM_CAP_START + 61;
constexpr UINT WM_CAP_PAL_AUTOCREATE = WM_CAP_START + 83;  // wParam: frames; lParam: colours
// The window takes the palette (lParam) as its own and deletes it later;
// the clipboard is not used to hand it over.
constexpr UINT WM_CAP_PAL_SET = WM_CAP_START + 90;

struct CAPDRIVERCAPS {
    UINT wDeviceIndex = 0;
    BOOL fHasOverlay = FALSE;
    BOOL fHasDlgVideoSource = FALSE;
    BOOL fHasDlgVideoFormat = FALSE;
    BOOL fHasDlgVideoDisplay = FALSE;
    BOOL fCaptureInitialized = FALSE;
    BOOL fDriverSuppliesPalettes = FALSE;
};

struct CAPSTATUS {
    UINT uiImageWidth = 0;
    UINT uiImageHeight = 0;
    BOOL fLiveWindow = FALSE;  // previewing
    BOOL fOverlayWindow = FALSE;
    BOOL fScale = FALSE;
    POINT ptScroll;
    BOOL fUsingDefaultPalette = TRUE;
    HPALETTE hPalCurrent = 0;
    DWORD dwCurrentVideoFrame = 0;  // frames taken from the driver so far
};

// The window over x, y, w, h of parent (a child when style has WS_CHILD).
HWND capCreateCaptureWindow(const char* title, DWORD style, int x, int y, int w, int h, HWND parent, int id);
// The description of driver index (0 to 9) and its version; FALSE when
// there is no such driver.
BOOL capGetDriverDescription(UINT index, char* name, int nameSize, char* version, int versionSize);

namespace testing {
// Destroys every capture window (closing its driver) and forgets the class.
void ResetCaptureWindows();
// Capture windows that are connected to a driver.
int ConnectedCaptureWindows();
}  // namespace testing

}  // namespace win
