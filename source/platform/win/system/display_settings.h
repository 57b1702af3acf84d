// The display's modes: listed as the backend has them, and changed for the
// whole screen. A change resizes the modelled screen and tells every
// top-level window with WM_DISPLAYCHANGE (wParam the bits per pixel, lParam
// the width and height).
#pragma once

#include "platform/win/win_types.h"

namespace win {

constexpr DWORD DM_BITSPERPEL = 0x00040000;
constexpr DWORD DM_PELSWIDTH = 0x00080000;
constexpr DWORD DM_PELSHEIGHT = 0x00100000;
constexpr DWORD DM_DISPLAYFLAGS = 0x00200000;
constexpr DWORD DM_DISPLAYFREQUENCY = 0x00400000;

struct DEVMODE {
    DWORD dmFields = 0;
    DWORD dmBitsPerPel = 0;
    DWORD dmPelsWidth = 0;
    DWORD dmPelsHeight = 0;
    DWORD dmDisplayFlags = 0;
    DWORD dmDisplayFrequency = 0;
};

// As the index of EnumDisplaySettings: the mode shown now.
constexpr DWORD ENUM_CURRENT_SETTINGS = 0xFFFFFFFFu;
// The device's mode at index (0 first); FALSE past the last one. The
// device name is not read: there is one display.
BOOL EnumDisplaySettings(const char* device, DWORD index, DEVMODE* out);

constexpr DWORD CDS_UPDATEREGISTRY = 0x00000001;
constexpr DWORD CDS_TEST = 0x00000002;
constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
constexpr LONG DISP_CHANGE_RESTART = 1;
constexpr LONG DISP_CHANGE_FAILED = -1;
constexpr LONG DISP_CHANGE_BADMODE = -2;
// Changes to the listed mode with the given bits, width and height (and
// frequency when its field is set); CDS_TEST only answers whether it
// could. DISP_CHANGE_BADMODE for a mode that is not listed (or null).
LONG ChangeDisplaySettings(const DEVMODE* mode, DWORD flags);

}  // namespace win
