/*
 * Helpers over the window system: placing windows, running dialogs, finding paths, the small
 * caption of floating windows, filtering file lists, and fonts and palettes. Some answers depend
 * on an earlier call: the message numbers are 0 until their Register function has run, and the
 * system font is 0 until InitSystemFont. The screen depth is asked for once and then remembered.
 * ResetWindowHelpersState puts this shared state back to its start.
 */
#include "host/window_helpers.h"
#include "host/host_state.h"

#include <cstring>

#include "display/dib_gdi.h"
#include "host/file_slots.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "platform/win/system/files.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/system_look.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/system/library.h"
#include "platform/win/system/resources.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"

// At 1, FilterNumberedFiles and NumberedListBoxProc hold back names without a digit before the
// extension; at other values they let every name through.
int gFileListFilterMode = 0;

namespace {

win::UINT gFileNameOKMsg = 0;
win::UINT gLBSelChangedMsg = 0;
// 0 means not yet known, and makes GetScreenDepth ask the display.
int gScreenDepth = 0;
win::HFONT gSystemFont = 0;

void CenterOn(win::HWND hwnd, const win::RECT& on) {
    using namespace win;
    RECT r;
    if (!GetWindowRect(hwnd, &r)) return;
    int w = r.right - r.left, h = r.bottom - r.top;
    // A 100-wide window on 0..640 lands at 270. One wider than its target hangs over on both
    // sides: 700 on 640 gives -30.
    POINT p{on.left + ((on.right - on.left) - w) / 2, on.top + ((on.bottom - on.top) - h) / 2};
    // A child is placed in its parent's client coordinates.
    if (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) ScreenToClient(GetParent(hwnd), &p);
    SetWindowPos(hwnd, 0, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A name whose character before its last "." is a digit.
bool IsNumberedName(const char* name) {
    if (!name) return false;
    const char* dot = std::strrchr(name, '.');
    // dot > name keeps dot[-1] inside the string for a name that starts with its dot. "page3.bmp"
    // passes; "page.bmp" and "page3" do not.
    return dot && dot > name && dot[-1] >= '0' && dot[-1] <= '9';
}

}  // namespace

win::INT_PTR DoDialog(win::HWND owner, win::DLGPROC proc, const char* templateName) {
    return DoDialogParam(owner, proc, templateName, 0);
}

win::INT_PTR DoDialogParam(win::HWND owner, win::DLGPROC proc, const char* templateName, win::LPARAM param) {
    return win::DialogBoxParam(gInstance, templateName, owner, proc, param);
}

void CenterWindowOnScreen(win::HWND hwnd) {
    using namespace win;
    CenterOn(hwnd, RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
}

void CenterWindowOnParent(win::HWND hwnd) {
    win::RECT on;
    // A window without a parent stays where it is, because GetWindowRect then fails.
    if (win::GetWindowRect(win::GetParent(hwnd), &on)) CenterOn(hwnd, on);
}

// The buffer must hold 260 characters. The folder comes without a closing backslash,
// "C:\APP\X.DLL" giving "C:\APP"; a failure or a name without a backslash gives an empty string.
void GetModuleFolder(char* buffer) {
    if (!buffer) return;
    buffer[0] = 0;
    if (!win::GetModuleFileName(gInstance, buffer, 260)) {
        buffer[0] = 0;
        return;
    }
    char* slash = std::strrchr(buffer, '\\');
    if (slash)
        *slash = 0;
    else
        buffer[0] = 0;
}

int GetTempFilePath(const char* prefix, char* out) {
    if (!out) return 0;
    out[0] = 0;
    char folder[win::MAX_PATH];
    win::DWORD n = win::GetTempPath(sizeof folder, folder);
    // GetTempPath returns the size it needs when the buffer is too small, so a count this large
    // means that folder was not filled.
    if (n == 0 || n >= sizeof folder) return 0;
    // With 0 as its number GetTempFileName also creates the file, so on success an empty file is
    // there for the caller to use and remove. out must have room for MAX_PATH characters.
    if (!win::GetTempFileName(folder, prefix ? prefix : "", 0, out)) {
        out[0] = 0;
        return 0;
    }
    return 1;
}

void InitSystemFont() {
    using namespace win;
    LOGFONT iconTitle;
    HFONT made = 0;
    if (SystemParametersInfo(SPI_GETICONTITLELOGFONT, sizeof iconTitle, &iconTitle, 0))
        made = CreateFontIndirect(&iconTitle);
    HDC dc = GetDC(gPlayerWindow);
    if (dc && made) {
        gSystemFont = HFONT(SelectObject(dc, made));
        // Puts back the font the device context had, so that made is no longer selected when it is
        // deleted below.
        SelectObject(dc, gSystemFont);
    } else if (dc) {
        gSystemFont = HFONT(GetCurrentObject(dc, OBJ_FONT));
    }
    if (dc) ReleaseDC(gPlayerWindow, dc);
    if (made) DeleteObject(made);
}

win::HFONT GetSystemFontHandle() { return gSystemFont; }

// Makes a new font at each call, which the caller has to delete; 0 when the metrics cannot be had.
win::HFONT CreateMenuFont() {
    win::NONCLIENTMETRICS metrics;
    if (!win::SystemParametersInfo(win::SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return 0;
    return win::CreateFontIndirect(&metrics.lfMenuFont);
}

int RegisterFloatingClass(int nameId, win::WNDPROC proc, win::UINT style, const char* failureName) {
    char name[64] = "";
    win::LoadString(gInstance, win::UINT(nameId), name, sizeof name);
    win::WNDCLASS existing;
    // A class that is already there counts as success, and proc and style are then not applied to
    // it.
    if (win::GetClassInfo(gInstance, name, &existing)) return 1;
    win::WNDCLASS wc;
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hInstance = gInstance;
    wc.hCursor = win::LoadCursor(0, win::IDC_ARROW);
    wc.hbrBackground = win::HBRUSH(win::GetStockObject(win::WHITE_BRUSH));
    wc.lpszClassName = name;
    if (win::RegisterClass(&wc)) return 1;
    AlertRegisterClass(gInstance, failureName ? failureName : name);
    return 0;
}

// Drawing with R2_NOT inverts the pixels, so a second call with the same rectangle takes the frame
// away again.
void InvertFrameOnScreen(const win::RECT& rect) {
    win::HDC screen = win::GetDC(0);
    if (!screen) return;
    const int oldRop = win::SetROP2(screen, win::R2_NOT);
    // The hollow brush leaves the inside alone; otherwise the whole rectangle would be inverted.
    win::HGDIOBJ oldBrush = win::SelectObject(screen, win::GetStockObject(win::HOLLOW_BRUSH));
    win::Rectangle(screen, rect.left, rect.top, rect.right, rect.bottom);
    win::SelectObject(screen, oldBrush);
    win::SetROP2(screen, oldRop);
    win::ReleaseDC(0, screen);
}

// A system caption of 19 gives 19 / 3 + 4 = 10.
int GetMiniCaptionHeight() { return win::GetSystemMetrics(win::SM_CYCAPTION) / 3 + 4; }

// The caption is painted in the top of the client area, so the window's own content must start
// below it. Its colour follows the focus, so it needs drawing again when the focus moves.
void DrawMiniCaption(win::HWND hwnd) {
    using namespace win;
    RECT client;
    if (!GetClientRect(hwnd, &client)) return;
    HDC dc = GetDC(hwnd);
    if (!dc) return;
    const int h = GetMiniCaptionHeight();
    // HitMiniCaption works out the same width; the two must change together, or clicks would miss
    // the drawn box.
    const int box = h * 3 / 2;
    auto fill = [dc](RECT r, COLORREF color) {
        HBRUSH brush = CreateSolidBrush(color);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    };
    auto line = [dc](int x0, int y0, int x1, int y1) {
        MoveToEx(dc, x0, y0, nullptr);
        LineTo(dc, x1, y1);
    };
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    fill(RECT{0, 0, client.right, h}, GetSysColor(GetFocus() == hwnd ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    line(0, h, client.right, h);
    // The close box, with its bar over a shadow one pixel down and right.
    fill(RECT{0, 0, box, h}, RGB(192, 192, 192));
    line(box, 0, box, h);
    const int barWidth = box / 2;
    // With h 10 and box 15 the bar is 7 wide and runs from (4, 3) to (11, 6).
    RECT bar{(box - barWidth) / 2, (h - 3) / 2, 0, 0};
    bar.right = bar.left + barWidth;
    bar.bottom = bar.top + 3;
    fill(RECT{bar.left + 1, bar.top + 1, bar.right + 1, bar.bottom + 1}, RGB(128, 128, 128));
    fill(bar, RGB(255, 255, 255));
    FrameRect(dc, &bar, HBRUSH(GetStockObject(BLACK_BRUSH)));
    // The old pen goes back before the device context is released.
    SelectObject(dc, oldPen);
    ReleaseDC(hwnd, dc);
}

int HitMiniCaption(win::HWND hwnd, win::LPARAM screenPoint, int closeBoxOnly) {
    using namespace win;
    RECT client;
    if (!GetClientRect(hwnd, &client)) return 0;
    // These macros keep the sign, which matters for points left of or above the main screen.
    POINT p{GET_X_LPARAM(screenPoint), GET_Y_LPARAM(screenPoint)};
    ScreenToClient(hwnd, &p);
    const int h = GetMiniCaptionHeight();
    const int right = closeBoxOnly ? h * 3 / 2 : client.right;
    return p.y >= 0 && p.y < h && p.x >= 0 && p.x < right;
}

// Windows gives every caller of the same text the same number, which is how the common dialogs'
// messages are recognised.
void RegisterFileNameOKMsg() { gFileNameOKMsg = win::RegisterWindowMessage("commdlg_FileNameOK"); }
void RegisterLBSelChangedMsg() { gLBSelChangedMsg = win::RegisterWindowMessage("commdlg_LBSelChangedNotify"); }
win::UINT GetFileNameOKMsg() { return gFileNameOKMsg; }
win::UINT GetLBSelChangedMsg() { return gLBSelChangedMsg; }

void FilterNumberedFiles(win::HWND listBox) {
    using namespace win;
    if (gFileListFilterMode != 1) return;
    LRESULT count = SendMessage(listBox, LB_GETCOUNT, 0, 0);
    // Runs from the end, since deleting an entry moves the later ones down; going forward would
    // skip the one after each deletion.
    for (LRESULT i = count - 1; i >= 0; --i) {
        LRESULT len = SendMessage(listBox, LB_GETTEXTLEN, WPARAM(i), 0);
        // Names over 1024 characters would not fit the buffer with their terminator, so those
        // entries stay in the list, as do ones whose length cannot be read.
        if (len < 0 || len > 1024) continue;
        char name[1025];
        SendMessage(listBox, LB_GETTEXT, WPARAM(i), LPARAM(name));
        if (!IsNumberedName(name)) SendMessage(listBox, LB_DELETESTRING, WPARAM(i), 0);
    }
}

// Stops unwanted names as they are added, where FilterNumberedFiles removes them afterwards. It
// reads lParam as text, so it suits list boxes that hold strings.
win::LRESULT NumberedListBoxProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
    using namespace win;
    if ((msg == LB_ADDSTRING || msg == LB_INSERTSTRING) && gFileListFilterMode == 1 &&
        !IsNumberedName(reinterpret_cast<const char*>(lParam)))
        return LB_ERR;
    // The standard list box procedure is looked up for each message, so none has to be stored per
    // window.
    WNDCLASS listBox;
    if (!GetClassInfo(0, "LISTBOX", &listBox)) return 0;
    return CallWindowProc(listBox.lpfnWndProc, hwnd, msg, wParam, lParam);
}

int GetScreenDepth() {
    if (gScreenDepth == 0) {
        // An information context is enough to ask about the display. If it cannot be made the
        // depth stays 0, and the next call tries again.
        win::HDC ic = win::CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        if (ic) {
            gScreenDepth = win::GetDeviceCaps(ic, win::BITSPIXEL);
            win::DeleteDC(ic);
        }
    }
    return gScreenDepth;
}

// Replaces the remembered depth; 0 makes the next GetScreenDepth ask the display again.
void SetScreenDepth(int bits) { gScreenDepth = bits; }

win::HBITMAP CopyBitmap(win::HBITMAP bitmap) {
    win::BITMAP bm;
    if (!bitmap || !win::GetObject(bitmap, sizeof bm, &bm)) return 0;
    win::RECT whole{0, 0, bm.bmWidth, bm.bmHeight};
    return CutOutBitmap(bitmap, &whole);
}

// Returns what a second call needs to undo this one: the former palette on 8-bit displays, the
// given one elsewhere, where nothing is selected.
win::HPALETTE SelectRealizePalette(win::HDC dc, win::HPALETTE palette, win::BOOL background) {
    if (GetScreenDepth() != 8) return palette;
    win::HPALETTE old = win::SelectPalette(dc, palette, background);
    win::RealizePalette(dc);
    return old;
}

void AnimatePaletteStub(int, int, const void*) {}

int GetWindowsKind() {
    win::DWORD v = win::GetVersion();
    int major = int(v & 0xFF), minor = int((v >> 8) & 0xFF);
    if (major != 4 && minor != 95) return 0;
    // The top bit is set on the Windows 95 line and clear on NT: 0x80000A04 has major 4 and minor
    // 10 and gives 1.
    return (v & 0x80000000u) ? 1 : 2;
}

void ResetWindowHelpersState() {
    gFileListFilterMode = 0;
    gFileNameOKMsg = gLBSelChangedMsg = 0;
    gScreenDepth = 0;
    // The font is forgotten here, not deleted.
    gSystemFont = 0;
}

// A null handle counts as success in these three, so callers can pass on handles that were never
// made.
win::BOOL SafeDeleteObject(win::HGDIOBJ object) { return object ? win::DeleteObject(object) : win::TRUE; }
win::BOOL SafeDestroyCursor(win::HCURSOR cursor) { return cursor ? win::DestroyCursor(cursor) : win::TRUE; }
win::BOOL SafeDestroyIcon(win::HICON icon) { return icon ? win::DestroyIcon(icon) : win::TRUE; }

// Both corners are converted, as a win::RECT holds two points and not a size. A null r is ignored.
void ScreenRectToClient(win::HWND hwnd, win::RECT* r) {
    if (!r) return;
    win::POINT a{r->left, r->top};
    win::POINT b{r->right, r->bottom};
    win::ScreenToClient(hwnd, &a);
    win::ScreenToClient(hwnd, &b);
    *r = win::RECT{a.x, a.y, b.x, b.y};
}
