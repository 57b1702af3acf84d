// State shared by the files of the window core (not for other subsystems).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/controls/message_box.h"

namespace win::detail {

struct DialogState {
    DLGPROC proc = nullptr;
    std::string templateName;
    bool modal = false;
    bool ended = false;
    // Ended with no one to answer it (see LastDialogUnattended).
    bool unattended = false;
    INT_PTR result = 0;
    int defaultId = IDOK;
    LONG_PTR msgResult = 0;
    LONG_PTR user = 0;
};

// Control-specific state (edit and list boxes keep more than the window text).
struct ListItem {
    std::string text;
    LONG_PTR data = 0;
};
struct ControlState {
    int check = 0;        // buttons
    bool pushed = false;  // buttons
    HANDLE image = 0;     // statics: icon or bitmap
    WPARAM imageType = 0;
    int limit = 0;  // edits: 0 for no limit
    int selStart = 0, selEnd = 0;
    std::vector<ListItem> items;  // list boxes
    int current = -1;
    int top = 0;
    int itemHeight = 16;
    int scrollMin = 0, scrollMax = 100, scrollPos = 0;  // scroll bars
    bool scrollDragging = false;
};

struct Window {
    HWND id = 0;
    std::string className;
    WNDPROC proc = nullptr;
    UINT classStyle = 0;
    HCURSOR classCursor = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = 0;  // the desktop for top-level windows
    HWND owner = 0;
    std::vector<HWND> children;  // front first
    RECT rect;                   // window rectangle in the parent's client coordinates
    std::string text;
    LONG_PTR ctrlId = 0;
    HMENU menu = 0;
    HINSTANCE instance = 0;
    LONG_PTR userData = 0;
    HANDLE font = 0;
    std::vector<uint8_t> extra;
    bool hasUpdate = false;
    bool eraseUpdate = false;
    RECT update;               // client coordinates, bounding box of the damage
    unsigned paintSerial = 0;  // counts validations
    bool destroying = false;
    std::unique_ptr<DialogState> dialog;
    std::unique_ptr<ControlState> control;
};

// The window named by hwnd, null for 0, the desktop's id included.
Window* Find(HWND hwnd);
// Top-level or child windows in creation order (parents before children).
std::vector<HWND> AllWindows();
bool IsShown(HWND hwnd);  // visible with all its ancestors
void ClientRectOf(const Window& w, RECT* out);
// The non-client thickness of a window of this style.
void NonClientInsets(DWORD style, DWORD exStyle, bool menu, bool child, RECT* insets);
void ResetWindows();

// Queue side (message_queue.cpp).
void ForgetWindowInQueue(HWND hwnd);  // queued messages and timers of a destroyed window
void ResetQueue();
// Gets the next message for a modal loop or GetMessage; waits for outside
// input through the backend; false when nothing will ever come.
bool WaitMessage(MSG* msg, HWND filter);
void NoteWindowValidated(Window& w);

// How a modal loop stopped.
enum class PumpResult { Done, Idle, Quit };
// Runs the messages of a modal loop (offering them to dialog first, when it
// is one) until done() holds, nothing more can come (the headless user must
// act), or a quit message arrives (it stays queued for the outer loop).
PumpResult PumpUntil(const std::function<bool()>& done, HWND dialog);

// Dialog side.
void ResetDialogs();
void ForgetLastDialog();
// The index-th button (0 first) of a message box of this type; 0 past its last.
int MessageBoxButton(UINT type, int index);

// Cursors and system values (window.cpp).
void ResetSystemModel();
// Activation as SetActiveWindow, telling the window how it came
// (WA_ACTIVE or WA_CLICKACTIVE).
HWND ActivateWindow(HWND hwnd, WORD how);

// Menu bar side (menu_bar.cpp): what the default procedure does for a
// window's menu bar (the hit test of its strip, a click on it, Alt, F10 and
// Alt+letter); false for a message that is none of these.
bool MenuBarMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
void ResetMenuBar();

// Window pictures (window_pictures.cpp): a child with a caption has its
// frame drawn; the frame, caption (and a top-level window's menu bar) at the
// window's screen place moved by shift.
bool HasCaptionFrame(HWND hwnd);
void DrawNonClientArea(HWND hwnd, HDC dc, POINT shift);

inline bool RectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline RECT UnionRect(const RECT& a, const RECT& b) {
    if (RectEmpty(a)) return b;
    if (RectEmpty(b)) return a;
    RECT r;
    r.left = a.left < b.left ? a.left : b.left;
    r.top = a.top < b.top ? a.top : b.top;
    r.right = a.right > b.right ? a.right : b.right;
    r.bottom = a.bottom > b.bottom ? a.bottom : b.bottom;
    return r;
}
inline RECT IntersectRect(const RECT& a, const RECT& b) {
    RECT r;
    r.left = a.left > b.left ? a.left : b.left;
    r.top = a.top > b.top ? a.top : b.top;
    r.right = a.right < b.right ? a.right : b.right;
    r.bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
    if (RectEmpty(r)) r = RECT{};
    return r;
}

}  // namespace win::detail
