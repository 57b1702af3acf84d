// Window, dialog and display conveniences of the player.
#pragma once

#include <cstddef>

#include "platform/win/win_types.h"

// Modal dialog from the library's resources; its result.
win::INT_PTR DoDialog(win::HWND owner, win::DLGPROC proc, const char* templateName);
win::INT_PTR DoDialogParam(win::HWND owner, win::DLGPROC proc, const char* templateName,
                           win::LPARAM param);
void CenterWindowOnScreen(win::HWND hwnd);
// Centred over its parent (or owner), same size, z-order kept.
void CenterWindowOnParent(win::HWND hwnd);
// The folder of the library's own file, without the last backslash (260 bytes).
void GetModuleFolder(char* buffer);

// The small caption strip of palette windows.
int GetMiniCaptionHeight();
// Whether the screen point (as a message parameter) lies in the strip, or
// with closeBoxOnly in its close box (the first 1.5 strip heights).
int HitMiniCaption(win::HWND hwnd, win::LPARAM screenPoint, int closeBoxOnly);

// The common dialogs' messages, registered at start-up.
void RegisterFileNameOKMsg();
void RegisterLBSelChangedMsg();
win::UINT GetFileNameOKMsg();
win::UINT GetLBSelChangedMsg();

// In mode 1 the file lists keep only numbered names (a digit before the
// last "."). 0 at start.
extern int gFileListFilterMode;
void FilterNumberedFiles(win::HWND listBox);
// A list-box subclass that refuses such names in mode 1.
win::LRESULT NumberedListBoxProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam,
                                 win::LPARAM lParam);

// Bits per pixel of the display, asked once and cached.
int GetScreenDepth();
void SetScreenDepth(int bits);
void AnimatePaletteStub(int start, int count, const void* entries);
// 1 for the Windows 95 family, 2 for Windows NT 4, 0 for every other system.
int GetWindowsKind();
