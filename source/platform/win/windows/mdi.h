// The multiple-document interface: a frame window holds an MDICLIENT window
// whose children are the documents. The client creates, activates,
// maximizes, restores, cascades and tiles them, keeps the list of them at the
// end of the frame's window menu (checked: the active one) and shows the
// maximized one's title in the frame's. The frame's procedure calls
// DefFrameProc, each child's DefMDIChildProc, and the message loop
// TranslateMDISysAccel (Ctrl+F4 closes the active child, Ctrl+F6 and
// Ctrl+Tab go to the next, with Shift the previous).
#pragma once

#include "platform/win/win_types.h"
#include "platform/win/windows/messages.h"

namespace win {

constexpr UINT WM_CHILDACTIVATE = 0x0022;
constexpr UINT WM_MDICREATE = 0x0220;
constexpr UINT WM_MDIDESTROY = 0x0221;
constexpr UINT WM_MDIACTIVATE = 0x0222;
constexpr UINT WM_MDIRESTORE = 0x0223;
constexpr UINT WM_MDINEXT = 0x0224;
constexpr UINT WM_MDIMAXIMIZE = 0x0225;
constexpr UINT WM_MDITILE = 0x0226;
constexpr UINT WM_MDICASCADE = 0x0227;
constexpr UINT WM_MDIGETACTIVE = 0x0229;
constexpr UINT WM_MDIREFRESHMENU = 0x0234;

constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_NEXTWINDOW = 0xF040;
constexpr WPARAM SC_PREVWINDOW = 0xF050;
constexpr WPARAM SC_RESTORE = 0xF120;

constexpr WPARAM MDITILE_VERTICAL = 0x0000;
constexpr WPARAM MDITILE_HORIZONTAL = 0x0001;

constexpr int kMaxWindowMenuItems = 9;

// lpCreateParams of the MDICLIENT window's creation.
struct CLIENTCREATESTRUCT {
    HMENU hWindowMenu = 0;  // the submenu the list of children ends
    UINT idFirstChild = 0;  // the first child's id and its menu command
};

// lParam of WM_MDICREATE; the child's CREATESTRUCT carries it as
// lpCreateParams.
struct MDICREATESTRUCT {
    const char* szClass = nullptr;
    const char* szTitle = nullptr;
    HINSTANCE hOwner = 0;
    int x = 0, y = 0, cx = 0, cy = 0;  // CW_USEDEFAULT: the next cascade place, three quarters of the client
    DWORD style = 0;                   // WS_MAXIMIZE makes it maximized
    LPARAM lParam = 0;
};

HWND CreateMDIWindow(const char* className, const char* title, DWORD style, int x, int y, int width, int height,
                     HWND client, HINSTANCE inst, LPARAM param);
LRESULT DefFrameProc(HWND frame, HWND client, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefMDIChildProc(HWND child, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL TranslateMDISysAccel(HWND client, MSG* msg);

namespace detail {
LRESULT MDIClientProc(HWND client, UINT msg, WPARAM wParam, LPARAM lParam);
// The child shows an active caption: its client's active child, in the
// active frame.
bool IsActiveMDIChild(HWND child);
void ResetMDI();
}  // namespace detail

}  // namespace win
