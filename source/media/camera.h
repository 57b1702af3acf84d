// Digital cameras: the camera's thumbnails in the dialog "CAMERADLG", the
// user's pick downloaded under "CAMERAWAIT" into a 24-bit DIB. Two back ends
// reach the camera through driver modules loaded at run time: the Cm/Ip pair
// ("swqtcd32.dll", "swqtci32.dll") and the DC module ("swkdc32.dll").
#pragma once

#include <cstdint>
#include <vector>

#include "display/dib.h"
#include "host/handles.h"
#include "platform/win/win_types.h"

// 0 the Cm/Ip back end, 1 the DC back end.
extern int CameraBackEnd;
// Read from the camera at connection.
extern int32_t PictureCount;
extern int32_t ThumbWidth;
extern int32_t ThumbHeight;
// Thumbnail handles by picture number (from 1); slot 0 holds the chosen
// picture number while it downloads. A thumbnail is ThumbWidth x 3 x
// ThumbHeight bytes: bottom-up rows of blue, green, red, unpadded.
extern std::vector<Handle> ThumbTable;

// The player's own failures of each back end.
constexpr int kCmFailure = 15;
constexpr int kDCFailure = 0xFC08;

// 1 when a back end is usable: the Cm/Ip one first, else the DC one (then
// CameraBackEnd := 1).
int OpenCamera();
// Connects, lets the user pick a picture and downloads it: 0 with the DIB,
// else -1 (after alert 2324, 2323 or 2329).
int GetCameraPicture(win::HWND window, DIBHandle* dib);
win::INT_PTR CameraDlgProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
win::INT_PTR CameraWaitProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
// A 24-bit DIB of width x height whose stored rows are the width x 3-byte
// rows of rgb, in order; none when rgb holds fewer bytes than that or the
// DIB cannot be made. rgb is not freed.
DIBHandle CameraRowsToDIB(Handle rgb, int32_t width, int32_t height);
// A new handle of size bytes, locked; null (and no handle) when it cannot
// be had.
uint8_t* NewLockedHandle(Handle* handle, uint32_t size);
void KillCamHandle(Handle* handle);

void ResetCameraState();
