// The presentation background: a window as large as the screen right
// behind the player's, filled with a colour of the stack's palette or tiled
// with the desktop's wallpaper; and the big message box.
#include "host/background_window.h"
#include "host/host_state.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>

#include "display/palette.h"
#include "display/picture_files.h"
#include "document/card_list.h"
#include "document/stack_header.h"
#include "host/alerts.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "host/standalone_shell.h"
#include "host/window_helpers.h"
#include "platform/byte_order.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/memory_dc.h"
#include "platform/win/system/files.h"
#include "platform/win/system/profile.h"
#include "platform/win/system/resources.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

uint16_t gBackgroundMode = 0;
// The player starts in its framed window.
uint16_t gBackgroundFlags = kPresentFramed;
// In colour mode this is a palette index plus 1, as PaintColour reads the header's value.
uint16_t gBackgroundValue = 0;

namespace {

constexpr int kBackgroundClassName = kStrBackgroundClass;
// Mode 0 means no background. Any other nonzero mode shows the window, but WM_PAINT draws nothing
// for it.
constexpr uint16_t kColourMode = 2, kWallpaperMode = 3;
win::HWND gBackgroundWindow = 0;

// The wallpaper, loaded once for its path (a path that does not load is
// not tried again).
struct Wallpaper {
    // Set even when the load fails, which is how a bad path is remembered: the path is filled in
    // and the bitmap stays 0.
    std::string path;
    win::HBITMAP bitmap = 0;
    int width = 0, height = 0;
};
Wallpaper gWallpaper;

// Clears the path as well, so the next wallpaper painting loads the file again.
void ForgetWallpaper() {
    if (gWallpaper.bitmap) win::DeleteObject(gWallpaper.bitmap);
    gWallpaper = Wallpaper{};
}

// The id is the first 16-bit word of the card's data; a card that cannot be locked or is too short
// answers 0.
uint16_t CardIdOf(Handle card) {
    HandleLock lock(card);
    return lock && GetHandlSize(card) >= 2 ? GetNative16(lock.get()) : 0;
}

// Reads a word of gStackHeader. A missing or short header answers 0, which callers take as no
// background. The size is checked against the whole header, so offset must name a field inside it.
uint16_t HeaderWord(uint32_t offset) {
    if (!gStackHeader || GetHandlSize(gStackHeader) < stack_header::kSize) return 0;
    HandleLock lock(gStackHeader);
    return lock ? GetNative16(lock.get() + offset) : 0;
}

// A player window that is missing or already destroyed counts as not minimized.
bool PlayerMinimized() {
    return gPlayerWindow && win::IsWindow(gPlayerWindow) &&
           (win::GetWindowLongPtr(gPlayerWindow, win::GWL_STYLE) & win::WS_MINIMIZE);
}

// WIN.INI's wallpaper as a Windows path, empty for none; a name without a
// folder lies in the Windows folder. The file must exist.
std::string WallpaperPath() {
    char value[win::MAX_PATH] = "";
    win::GetProfileString("Desktop", "Wallpaper", "", value, sizeof value);
    if (!*value || strcasecmp(value, "(None)") == 0) return {};
    std::string path = value;
    if (path.find('\\') == std::string::npos) {
        // The Windows folder is a host path, so the name is joined to it with "/" and the result
        // mapped back to a Windows path for the file calls that follow.
        std::string host = win::GetWindowsFolder();
        if (!host.empty() && host.back() != '/') host += '/';
        host += path;
        char windows[win::MAX_PATH];
        if (!win::MapFromHostPath(host.c_str(), windows, sizeof windows)) return {};
        path = windows;
    }
    const win::DWORD attributes = win::GetFileAttributes(path.c_str());
    if (attributes == win::INVALID_FILE_ATTRIBUTES || (attributes & win::FILE_ATTRIBUTE_DIRECTORY)) return {};
    return path;
}

// Header values 0 and 1 both give index 0, and 300 is held to 255, so the index stays within a
// palette of 256 entries.
void PaintColour(win::HDC dc, const win::RECT& client) {
    // The colour is palette index presentValue - 1, of the card's palette
    // or the main one.
    const int index = std::clamp(int(HeaderWord(stack_header::kPresentValue)) - 1, 0, 255);
    win::HPALETTE palette = CardPalette ? CardPalette : MainPalette;
    win::HPALETTE old = 0;
    win::COLORREF colour;
    // Above 8 bits a pixel the colour is used directly. Otherwise the palette has to be selected
    // and realized first, because PALETTEINDEX names an entry of the palette the device context
    // holds.
    if (win::GetDeviceCaps(dc, win::BITSPIXEL) > 8) {
        colour = IndexToPalRGB(index);
    } else {
        if (palette) old = SelectRealizePalette(dc, palette, win::FALSE);
        colour = win::PALETTEINDEX(win::WORD(index));
    }
    win::HBRUSH brush = win::CreateSolidBrush(colour);
    win::FillRect(dc, &client, brush);
    win::DeleteObject(brush);
    // The device context gets its former palette back before EndPaint; old is 0 when none was
    // selected here.
    if (old) win::SelectPalette(dc, old, win::FALSE);
}

void PaintWallpaper(win::HWND window, win::HDC dc, const win::RECT& client) {
    const std::string path = WallpaperPath();
    if (path.empty()) return;
    // The file is read when the path differs from the one kept; other paintings reuse the bitmap.
    if (path != gWallpaper.path) {
        ForgetWallpaper();
        gWallpaper.path = path;
        // With no current card, the first card becomes the current one, so painting the wallpaper
        // can change gCurCard and gCurCardID.
        if (!gCurCard && (gCurCard = GetCardByIndex(1))) gCurCardID = CardIdOf(gCurCard);
        win::HPALETTE palette = 0;
        gWallpaper.bitmap = LoadPictureFile(path.c_str(), window, &palette, 0);
        // Just the bitmap is kept; the palette that came with it is deleted at once.
        if (palette) win::DeleteObject(palette);
        win::BITMAP bm{};
        if (gWallpaper.bitmap && win::GetObject(gWallpaper.bitmap, sizeof bm, &bm)) {
            gWallpaper.width = bm.bmWidth;
            gWallpaper.height = bm.bmHeight;
        }
    }
    if (!gWallpaper.bitmap || gWallpaper.width <= 0 || gWallpaper.height <= 0) return;
    win::MemoryDC memory(dc, gWallpaper.bitmap);
    // The extra column and row cover the remainder: a client width of 800 with a 256-pixel picture
    // gives 3 + 1 = 4 columns, and what passes the edge is clipped.
    const int columns = client.right / gWallpaper.width + 1, rows = client.bottom / gWallpaper.height + 1;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            win::BitBlt(dc, column * gWallpaper.width, row * gWallpaper.height, gWallpaper.width, gWallpaper.height,
                        memory.get(), 0, 0, win::SRCCOPY);
}

}  // namespace

// Keeps the background passive: it hands the focus to the player, refuses activation by the mouse
// and paints from the stack header's current mode and value.
win::LRESULT BackgroundWndProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    switch (message) {
    case win::WM_ACTIVATE:
        if (win::LOWORD(wParam) != win::WA_ACTIVE) break;
        // The background never keeps the keyboard while there is a player window to take it.
        if (gPlayerWindow && win::IsWindow(gPlayerWindow)) win::SetFocus(gPlayerWindow);
        return 0;
    case win::WM_PAINT: {
        win::PAINTSTRUCT ps;
        // BeginPaint and EndPaint run in every mode, since otherwise the area would stay invalid
        // and WM_PAINT would keep coming.
        win::HDC dc = win::BeginPaint(window, &ps);
        win::RECT client;
        win::GetClientRect(window, &client);
        const uint16_t mode = HeaderWord(stack_header::kPresentMode);
        if (mode == kColourMode)
            PaintColour(dc, client);
        else if (mode == kWallpaperMode)
            PaintWallpaper(window, dc, client);
        win::EndPaint(window, &ps);
        return 0;
    }
    // Nothing is erased beforehand, so a repaint does not flash white under the colour or the
    // tiles.
    case win::WM_ERASEBKGND: return 0;
    // A click on the background neither activates it nor arrives as a mouse message.
    case win::WM_MOUSEACTIVATE: return win::MA_NOACTIVATEANDEAT;
    case win::WM_WINDOWPOSCHANGING: {
        auto* pos = reinterpret_cast<win::WINDOWPOS*>(lParam);
        // A request to show the window while the player is minimized is turned into one to hide
        // it, whoever made it, so the background does not stand alone on the screen.
        if (pos && (pos->flags & win::SWP_SHOWWINDOW) && PlayerMinimized())
            pos->flags = (pos->flags & ~win::SWP_SHOWWINDOW) | win::SWP_HIDEWINDOW;
        return 0;
    }
    case win::WM_DESTROY:
        // Another window of this class may be destroyed without touching the kept handle or the
        // wallpaper.
        if (window == gBackgroundWindow) {
            gBackgroundWindow = 0;
            ForgetWallpaper();
        }
        break;
    default: break;
    }
    return win::DefWindowProc(window, message, wParam, lParam);
}

// Makes the window hidden, at the size of the screen; ApplyBackgroundSettings shows it later.
// Answers 0 when the class name does not load, the class cannot be registered or the window is not
// made. A nonzero alreadyRegistered skips the registration.
win::HWND CreateBackgroundWindow(win::HINSTANCE module, int alreadyRegistered) {
    char className[64];
    if (!win::LoadString(module, kBackgroundClassName, className, sizeof className)) return 0;
    if (!alreadyRegistered) {
        win::WNDCLASS wc;
        wc.style = win::CS_HREDRAW | win::CS_VREDRAW;
        wc.lpfnWndProc = BackgroundWndProc;
        wc.hInstance = module;
        wc.hbrBackground = win::HBRUSH(win::GetStockObject(win::WHITE_BRUSH));
        wc.lpszClassName = className;
        if (!win::RegisterClass(&wc)) {
            AlertRegisterClass(module, className);
            return 0;
        }
    }
    gBackgroundWindow =
        win::CreateWindowEx(0, className, "", win::WS_POPUP, 0, 0, win::GetSystemMetrics(win::SM_CXSCREEN),
                            win::GetSystemMetrics(win::SM_CYSCREEN), 0, 0, module, nullptr);
    // A disabled window takes no mouse or keyboard input.
    if (gBackgroundWindow) win::EnableWindow(gBackgroundWindow, win::FALSE);
    return gBackgroundWindow;
}

win::HWND GetBackgroundWindow() { return gBackgroundWindow; }

// UpdateWindow paints before it returns, so the header must already hold the mode and value to be
// shown.
void RepaintBackground() {
    if (!gBackgroundWindow) return;
    win::InvalidateRect(gBackgroundWindow, nullptr, win::TRUE);
    win::UpdateWindow(gBackgroundWindow);
}

// Dropping the bitmap makes the next painting load the wallpaper file anew instead of reusing the
// one made earlier.
void RepaintBackgroundInNewPalette() {
    ForgetWallpaper();
    RepaintBackground();
}

namespace {

// The background right behind the player window.
void PlaceBehindPlayer(win::UINT extra) {
    // Passing the player as the window to insert after puts the background directly below it.
    // Size, position and activation stay as they are; extra adds flags such as SWP_SHOWWINDOW.
    if (!gBackgroundWindow || !gPlayerWindow) return;
    win::SetWindowPos(gBackgroundWindow, gPlayerWindow, 0, 0, 0, 0,
                      win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE | extra);
}

}  // namespace

// Moves from the settings in *mode, *flags and *value to the new ones and then stores them. The
// old values choose the work, so they are overwritten last. Painting reads gStackHeader and not
// these variables, so the header must hold the new settings before the call.
void ApplyBackgroundSettings(uint16_t* mode, uint16_t newMode, uint16_t* flags, uint16_t newFlags, uint16_t* value,
                             uint16_t newValue) {
    const int frame = newFlags & kPresentFramed;
    if (*mode == newMode) {
        // A changed value shows in colour mode alone; the wallpaper does not depend on it.
        if (*value != newValue && newMode == kColourMode) RepaintBackground();
    } else if (*mode != 0 && newMode != 0) {
        // From one background to another the window is already up and needs just a new painting.
        RepaintBackground();
    } else if (*mode == 0) {
        // The swap comes before the windows are shown and ordered, so that the steps below use
        // gPlayerWindow as it stands after it. Storing the flags here keeps the later frame test
        // from swapping a second time.
        if (frame != (*flags & kPresentFramed)) {
            SwapPlayerWindow(frame);
            *flags = newFlags;
        }
        // Both windows are shown first and then ordered, so that the background ends up behind the
        // player whatever showing did to the order.
        if (gBackgroundWindow) win::ShowWindow(gBackgroundWindow, win::SW_SHOWNOACTIVATE);
        if (gPlayerWindow) win::ShowWindow(gPlayerWindow, win::SW_SHOW);
        PlaceBehindPlayer(0);
        RepaintBackground();
    } else if (gBackgroundWindow) {
        // Reached when a background was on and the new mode is 0: the window is hidden and kept
        // for later use.
        win::ShowWindow(gBackgroundWindow, win::SW_HIDE);
    }
    // Catches a frame change in the cases above that did not swap, such as the same mode with
    // other flags.
    if (frame != (*flags & kPresentFramed)) {
        SwapPlayerWindow(frame);
        RepaintBackground();
    }
    // A wallpaper chosen again is read again.
    if (newMode != *mode) ForgetWallpaper();
    *mode = newMode;
    *flags = newFlags;
    *value = newValue;
}

// Makes the background follow the player when it is minimized and restored. The handle passed in
// is merely tested for being there; the mode comes from gStackHeader. Other size types do nothing.
void HideBackgroundOnSize(win::HWND window, win::WPARAM sizeType, Handle stackHeader) {
    if (!gBackgroundWindow || !stackHeader || !HeaderWord(stack_header::kPresentMode)) return;
    if (sizeType == win::SIZE_MINIMIZED) {
        win::ShowWindow(gBackgroundWindow, win::SW_HIDE);
    } else if (sizeType == win::SIZE_RESTORED) {
        // The player goes to the top first and the background is then put behind it, which lifts
        // both over other windows.
        win::SetWindowPos(window, win::HWND_TOP, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
        // Hidden while the player was minimized, it comes back with it.
        PlaceBehindPlayer(win::SWP_SHOWWINDOW);
    }
}

// On activation with a background on, raises the player and brings the background up right behind
// it, then answers 0 without DefWindowProc. Deactivation, or no background, takes the default
// handling.
win::LRESULT RaiseBackgroundOnActivate(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam,
                                       Handle stackHeader) {
    if (win::LOWORD(wParam) == win::WA_INACTIVE || !gBackgroundWindow || !stackHeader ||
        !HeaderWord(stack_header::kPresentMode))
        return win::DefWindowProc(window, message, wParam, lParam);
    win::SetWindowPos(window, win::HWND_TOP, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
    PlaceBehindPlayer(0);
    return 0;
}

// Records in the stack header whether the window has a caption, changing that one flag and leaving
// the others. A missing or short header changes nothing, *flagsOut included.
void NoteWindowFrame(win::HWND window, uint16_t* flagsOut, Handle stackHeader) {
    if (!stackHeader || GetHandlSize(stackHeader) < stack_header::kSize) return;
    HandleLock lock(stackHeader);
    if (!lock) return;
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so both are compared; a window
    // with a plain border does not count as framed.
    const bool framed =
        (win::GetWindowLongPtr(window, win::GWL_STYLE) & win::WS_CAPTION) == win::LONG_PTR(win::WS_CAPTION);
    uint16_t flags = GetNative16(lock.get() + stack_header::kPresentFlags);
    flags = framed ? uint16_t(flags | kPresentFramed) : uint16_t(flags & ~kPresentFramed);
    PutNative16(lock.get() + stack_header::kPresentFlags, flags);
    if (flagsOut) *flagsOut = flags;
}

// ---- The big message ----

namespace {

constexpr int kFirstLine = 60;
// The dialog's text lines are the controls 60 to 71.
constexpr int kLineCount = 12;
constexpr int kEdge = 4, kBetweenButtons = 15;

// One string id per message line, counted up from firstId.
struct BigMessageRequest {
    int firstId = 0;
    int count = 0;
    int withCancel = 0;
};
// Points at the request on BigMessage's stack and is null outside that call.
const BigMessageRequest* gBigMessage = nullptr;

win::SIZE TextSize(win::HDC dc, const std::string& text) {
    win::SIZE size{};
    win::GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &size);
    return size;
}

// Fills the lines from the strings; false when one cannot be loaded.
bool FillLines(win::HWND dialog, const BigMessageRequest& r, int* width) {
    win::HDC dc = win::GetDC(dialog);
    // The text is measured in the dialog's own font, as the lines will be drawn with it.
    win::HGDIOBJ oldFont = win::SelectObject(dc, win::HGDIOBJ(win::SendMessage(dialog, win::WM_GETFONT, 0, 0)));
    const int blanks = int(TextSize(dc, "  ").cx);
    bool loaded = true;
    *width = 0;
    for (int i = 0, line = 0; i < r.count && line < kLineCount; ++i) {
        char text[512];
        // An empty string counts as a failure as well, which guarantees the alignment character
        // that the lines below skip.
        if (win::LoadString(gInstance, win::UINT(r.firstId + i), text, sizeof text) <= 0) {
            loaded = false;
            break;
        }
        const char* body = text + 1;
        std::string shown = body;
        // The line feeds tell how far to move down, at least one line. "1Hello\n\n" shows "Hello"
        // centred and moves two lines, leaving a blank one below it.
        const int feeds = int(std::count(shown.begin(), shown.end(), '\n'));
        shown = shown.substr(0, shown.find('\n'));
        const win::DWORD align = text[0] == '1' ? win::SS_CENTER : text[0] == '2' ? win::SS_RIGHT : win::SS_LEFT;
        win::HWND control = win::GetDlgItem(dialog, kFirstLine + line);
        // Replaces just the type bits of the style, and does so before the text is set, so that
        // the text is drawn with the new alignment.
        win::SetWindowLongPtr(
            control, win::GWL_STYLE,
            (win::GetWindowLongPtr(control, win::GWL_STYLE) & ~win::LONG_PTR(win::SS_TYPEMASK)) | win::LONG_PTR(align));
        win::SetWindowText(control, shown.c_str());
        *width = std::max(*width, int(TextSize(dc, shown).cx)) + blanks;
        line += std::max(feeds, 1);
    }
    // The font is put back before the device context is released, since the dialog still owns it.
    win::SelectObject(dc, oldFont);
    win::ReleaseDC(dialog, dc);
    return loaded;
}

void LayOutBigMessage(win::HWND dialog, const BigMessageRequest& r, int width) {
    for (int i = 0; i < kLineCount; ++i) {
        win::HWND control = win::GetDlgItem(dialog, kFirstLine + i);
        win::RECT at;
        win::GetWindowRect(control, &at);
        win::POINT corner{at.left, at.top};
        // GetWindowRect answers in screen coordinates, while a child window is placed in its
        // parent's client coordinates.
        win::ScreenToClient(dialog, &corner);
        // All lines get the same left edge and width, so centred and right-aligned lines agree;
        // each keeps its own height and vertical place.
        win::SetWindowPos(control, 0, kEdge, corner.y, width, at.bottom - at.top, win::SWP_NOZORDER);
    }
    win::RECT client;
    win::GetClientRect(dialog, &client);
    win::RECT outer;
    win::GetWindowRect(dialog, &outer);
    // What the frame adds to the client width, so that the outer width can be worked out from the
    // wanted one.
    const int frame = (outer.right - outer.left) - client.right;
    const int clientWidth = width + 2 * kEdge;
    const int outerWidth = clientWidth + frame, outerHeight = outer.bottom - outer.top;
    win::SetWindowPos(dialog, 0, (win::GetSystemMetrics(win::SM_CXSCREEN) - outerWidth) / 2,
                      (win::GetSystemMetrics(win::SM_CYSCREEN) - outerHeight) / 2, outerWidth, outerHeight,
                      win::SWP_NOZORDER);
    win::HWND ok = win::GetDlgItem(dialog, win::IDOK), cancel = win::GetDlgItem(dialog, win::IDCANCEL);
    auto size = [](win::HWND w) {
        win::RECT rr;
        win::GetWindowRect(w, &rr);
        return win::SIZE{rr.right - rr.left, rr.bottom - rr.top};
    };
    const win::SIZE okSize = size(ok), cancelSize = size(cancel);
    // Buttons go in from the right. With a width of 300 the client is 308 wide and right is 304; a
    // Cancel of 80 goes to 224, and an OK of 80 to 304 - 95 - 80 = 129. Without Cancel, OK takes
    // the right edge.
    int right = clientWidth - kEdge;
    if (r.withCancel) {
        win::SetWindowPos(cancel, 0, right - cancelSize.cx, client.bottom - kEdge - cancelSize.cy, 0, 0,
                          win::SWP_NOSIZE | win::SWP_NOZORDER);
        right -= cancelSize.cx + kBetweenButtons;
    } else {
        win::ShowWindow(cancel, win::SW_HIDE);
    }
    // The client height read before the resize still holds, because the dialog's height was not
    // changed.
    win::SetWindowPos(ok, 0, right - okSize.cx, client.bottom - kEdge - okSize.cy, 0, 0,
                      win::SWP_NOSIZE | win::SWP_NOZORDER);
    // WM_INITDIALOG answers FALSE after this, so the dialog manager leaves the focus on OK.
    win::SetFocus(ok);
}

win::INT_PTR BigMessageDlgProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) {
    const BigMessageRequest* r = gBigMessage;
    switch (message) {
    case win::WM_INITDIALOG: {
        int width = 0;
        if (!r || !FillLines(dialog, *r, &width)) {
            // Nothing can be shown: no consent is given where Cancel was offered.
            win::EndDialog(dialog, r && r->withCancel ? 2 : 1);
            return win::TRUE;
        }
        LayOutBigMessage(dialog, *r, width);
        return win::FALSE;
    }
    case win::WM_COMMAND:
        if (win::LOWORD(wParam) == win::IDOK) win::EndDialog(dialog, 1);
        // Escape is Cancel only where Cancel is offered.
        if (win::LOWORD(wParam) == win::IDCANCEL) win::EndDialog(dialog, r && r->withCancel ? 2 : 1);
        return win::TRUE;
    default: return win::FALSE;
    }
}

}  // namespace

// Answers 1 for OK and 2 for Cancel. Unless forced, an advanced user gets 1 without a box and
// without the id being noted. Once-only messages share their list with DoAlert, so firstId must
// not be the id of an unrelated once-only alert.
int BigMessage(win::HWND owner, int firstId, int count, int onceOnly, int force, int withCancel) {
    if (!force && (IsAdvancedUser() || NoteAlertShown(firstId, onceOnly))) return 1;
    BigMessageRequest request{firstId, count, withCancel};
    gBigMessage = &request;
    const win::INT_PTR answer = win::DialogBoxParam(gInstance, "BIGSWMSG", owner, BigMessageDlgProc, 0);
    gBigMessage = nullptr;
    return answer == 2 ? 2 : 1;
}

void ResetBackgroundWindowState() {
    // The window and the bitmap go with the platform's reset.
    gBackgroundWindow = 0;
    // Assigned directly and not through ForgetWallpaper, which would delete the bitmap here.
    gWallpaper = Wallpaper{};
    gBigMessage = nullptr;
}
