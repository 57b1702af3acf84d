// Window, dialog and display conveniences of the player.
#pragma once

#include <cstddef>

#include "platform/win/win_types.h"
#include "platform/win/controls/cursors.h"

// The wait cursor for a scope; the previous one comes back on every exit.
struct WaitCursor {
    win::HCURSOR previous = win::SetCursor(win::LoadCursor(0, win::IDC_WAIT));
    ~WaitCursor() { win::SetCursor(previous); }
    WaitCursor() = default;
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Delete or destroy when not 0; TRUE for 0.
win::BOOL SafeDeleteObject(win::HGDIOBJ object);
win::BOOL SafeDestroyCursor(win::HCURSOR cursor);
win::BOOL SafeDestroyIcon(win::HICON icon);

// Both corners from screen to the window's client coordinates.
void ScreenRectToClient(win::HWND hwnd, win::RECT* r);

// Modal dialog from the library's resources; its result.
win::INT_PTR DoDialog(win::HWND owner, win::DLGPROC proc, const char* templateName);
win::INT_PTR DoDialogParam(win::HWND owner, win::DLGPROC proc, const char* templateName, win::LPARAM param);
void CenterWindowOnScreen(win::HWND hwnd);
// Centred over its parent (or owner), same size, z-order kept.
void CenterWindowOnParent(win::HWND hwnd);
// The folder of the library's own file, without the last backslash (260 bytes).
void GetModuleFolder(char* buffer);
// A unique file made in the system's temporary folder; out (260 bytes) gets
// its Windows-form path. 1, or 0 with out empty.
int GetTempFilePath(const char* prefix, char* out);

// The icon-title font is made, selected into the player window's context
// and taken out again, so that the context's own font is remembered; the
// made font is deleted.
void InitSystemFont();
// The remembered default font of the player window's context.
win::HFONT GetSystemFontHandle();
// A new font from the system's menu font settings; the caller deletes it.
win::HFONT CreateMenuFont();

// Registers a floating window's class, named by a string of the library,
// once: arrow cursor, white background. 1 when it is registered; on a
// failure the class-registration alert names failureName (the class's name
// when null) and the answer is 0.
int RegisterFloatingClass(int nameId, win::WNDPROC proc, win::UINT style, const char* failureName);
// The frame of the rect inverted on the screen itself; drawn twice it is gone.
void InvertFrameOnScreen(const win::RECT& rect);

// The small caption strip of palette windows.
int GetMiniCaptionHeight();
// Draws the strip at the top of the window's client area: the active or
// inactive caption colour, a line under it, and the close box at its left.
void DrawMiniCaption(win::HWND hwnd);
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
win::LRESULT NumberedListBoxProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);

// Bits per pixel of the display, asked once and cached.
int GetScreenDepth();
void SetScreenDepth(int bits);
// A new bitmap with a copy of the whole bitmap; 0 for 0.
win::HBITMAP CopyBitmap(win::HBITMAP bitmap);
// On an 8-bit display selects the palette (as a background palette when
// asked) and realizes it, answering the previous one; on other displays
// does nothing and answers the given palette.
win::HPALETTE SelectRealizePalette(win::HDC dc, win::HPALETTE palette, win::BOOL background);
void AnimatePaletteStub(int start, int count, const void* entries);
// 1 for the Windows 95 family, 2 for Windows NT 4, 0 for every other system.
int GetWindowsKind();
