// Video for Windows on the movie player: the MCI window class with the
// messages the system sends it, and the AVI file calls that read single
// frames. Positions and lengths count frames.
#pragma once

#include <cstdint>
#include "platform/win/win_types.h"

namespace win {

constexpr const char* MCIWND_WINDOW_CLASS = "MCIWndClass";
// Window styles of an MCI window (beside the window's own).
constexpr DWORD MCIWNDF_NOPLAYBAR = 0x0002;
constexpr DWORD MCIWNDF_NOMENU = 0x0008;
constexpr DWORD MCIWNDF_NOTIFYMODE = 0x0100;
constexpr DWORD MCIWNDF_NOTIFYPOS = 0x0200;
constexpr DWORD MCIWNDF_NOERRORDLG = 0x4000;
// Messages.
constexpr UINT MCIWNDM_GETPOSITION = 1126;
constexpr UINT MCIWNDM_GETLENGTH = 1129;
constexpr UINT MCIWNDM_SETVOLUME = 1134;
constexpr UINT MCIWNDM_SETPALETTE = 1151;
constexpr UINT MCIWNDM_CHANGESTYLES = 1159;  // wParam: the styles to change, lParam: their new values
constexpr UINT MCIWNDM_OPEN = 1177;          // lParam: the file's path
constexpr UINT MCIWNDM_NOTIFYMODE = 1224;    // to the parent: wParam the window, lParam the mode
constexpr UINT MCI_PLAY = 2054;
constexpr UINT MCI_SEEK = 2055;  // lParam: a frame, or -1 for the start
constexpr UINT MCI_STOP = 2056;
constexpr UINT MCI_STEP = 2062;  // lParam: frames to move (negative: back)
constexpr LPARAM MCI_MODE_STOP = 525;
constexpr LPARAM MCI_MODE_PLAY = 526;
constexpr LPARAM MCI_MODE_OPEN = 530;

// A child MCI window on the file (null: none yet); 0 when it cannot be made.
HWND MCIWndCreate(HWND parent, HINSTANCE inst, DWORD style, const char* windowsPath);

// ---- AVI files ----
using PAVIFILE = uint32_t;
using PAVISTREAM = uint32_t;
using PGETFRAME = uint32_t;
constexpr uint32_t streamtypeVIDEO = 0x73646976;  // 'vids' read as a little-endian number
constexpr long AVIERR_OK = 0;
constexpr long AVIERR_FILEOPEN = 16;
void AVIFileInit();
void AVIFileExit();
long AVIFileOpen(PAVIFILE* file, const char* windowsPath, UINT mode, void* handler);
long AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, uint32_t type, long index);
PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, const BITMAPINFOHEADER* wanted);
// A packed DIB (header, then 32-bit bottom-up rows) of the frame, valid
// until the next call on the same reader; null past the end.
const void* AVIStreamGetFrame(PGETFRAME reader, long frame);
long AVIStreamGetFrameClose(PGETFRAME reader);
long AVIStreamRelease(PAVISTREAM stream);
long AVIFileRelease(PAVIFILE file);

}  // namespace win
