/*
 * Turns a message string into a modal box with a picture, a text and up to three buttons, and
 * returns the id of the button pressed. DoAlert first decides whether the box is shown at all,
 * then the dialog procedure parses the string, sizes the box and places its items. The picture
 * lives in globals from the set-up until WM_DESTROY, and string id 0 takes its text from
 * gAlertText. A handle of ids remembers which once-only alerts were shown.
 */
#include "host/alerts.h"
#include "host/host_state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "host/handles.h"
#include "host/player_globals.h"
#include "host/string_table.h"
#include "host/window_helpers.h"
#include "platform/byte_order.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/memory_dc.h"
#include "platform/win/system/resources.h"
#include "platform/win/drawing/system_look.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/cursors.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

// The pointer is borrowed, so the text must outlive the alert that shows it.
const char* gAlertText = nullptr;

namespace {

constexpr int kPicture = 50;
constexpr int kText = 51;
constexpr int kTextSize = 1000;
constexpr int kLabelSpacing = 15;

struct BoxSize {
    int width, height;
};
// Indexed by the size-class digit. The width is a minimum that SetUpAlert widens for long labels,
// while the height is used as it stands.
constexpr BoxSize kBoxSizes[10] = {{400, 130}, {250, 100}, {280, 120}, {320, 130}, {360, 130},
                                   {400, 180}, {480, 140}, {470, 120}, {490, 210}, {490, 220}};

// Static because ReportFileError leaves gAlertText pointing here after it returns.
char gAlertBuffer[256];
// Once-only alerts already shown: 500 ids of 32 bits in a handle; the count
// is kept beside it so that all 500 places hold ids.
Handle gOnceList = 0;
int gOnceCount = 0;
// The picture of the alert being shown.
int gAlertIconKind = 0;
// For kinds 1 and 3 a shared system icon, for kind 4 a bitmap that ForgetAlertPicture must delete.
win::HANDLE gAlertIcon = 0;

// Reaches WM_INITDIALOG by address. It lives on DoAlert's stack, which lasts as long as the modal
// box.
struct AlertRequest {
    int32_t stringId;
    int withIcon;
};

// Makes the list again when its handle is gone or has another size, and restarts the count with
// it, since the old ids are lost.
void MakeOnceList() {
    if (gOnceList && IsHandleValid(gOnceList) && GetHandlSize(gOnceList) == uint32_t(kOnceOnlyCapacity * 4)) return;
    gOnceList = NewHandle(kOnceOnlyCapacity * 4);
    gOnceCount = 0;
}

// Puts the two numbers in the first two "%d" of text; nothing else of the
// text is read as a format.
void FormatMinimumSize(char* text, size_t size, int width, int height) {
    // The result is built apart because text is both source and destination. With 136 and 39, "%d
    // by %d" becomes "136 by 39"; a third "%d" would stay as it is.
    char out[kTextSize];
    size_t o = 0;
    int used = 0;
    for (const char* p = text; *p && o + 1 < sizeof out; ++p) {
        if (used < 2 && p[0] == '%' && p[1] == 'd') {
            char num[16];
            snprintf(num, sizeof num, "%d", used == 0 ? width : height);
            for (const char* n = num; *n && o + 1 < sizeof out; ++n) out[o++] = *n;
            ++used;
            ++p;
            continue;
        }
        out[o++] = *p;
    }
    out[o] = 0;
    snprintf(text, size, "%s", out);
}

// A negative width or height, as a narrow box can give the text, becomes 0.
void PlaceItem(win::HWND dlg, int id, int x, int y, int w, int h) {
    win::SetWindowPos(win::GetDlgItem(dlg, id), 0, x, y, std::max(w, 0), std::max(h, 0),
                      win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

int ItemWidth(win::HWND dlg, int id, bool height) {
    win::RECT r;
    win::GetWindowRect(win::GetDlgItem(dlg, id), &r);
    return height ? r.bottom - r.top : r.right - r.left;
}

// Works in a fixed order: parse the message, measure the labels, size the box, then place the
// items. The places come from the client area, which is known once the box has its final size.
void SetUpAlert(win::HWND dlg, const AlertRequest& req) {
    using namespace win;
    int sizeClass = 0, icon = 0, count = 0;
    char text[kTextSize];
    // A message without a button could not be answered, so the box closes at once with the first
    // button's id.
    if (!ParseAlertText(gInstance, req.stringId, &sizeClass, &icon, &count, text, sizeof text)) {
        EndDialog(dlg, kAlertButton1);
        return;
    }
    if (req.stringId == kStrCardTooSmall || req.stringId == kStrConvertToMinimumSize) {
        int w = GetSystemMetrics(SM_CXMIN), h = GetSystemMetrics(SM_CYMIN);
        FormatMinimumSize(text, sizeof text, w < 41 ? 40 : w, h < 41 ? 40 : h);
    }

    // The text, then up to three labels.
    char* labels[3] = {nullptr, nullptr, nullptr};
    // The text is cut in place: each "~" becomes a zero and the labels point into the same buffer.
    // "Save?~Yes~^No" gives the text "Save?", the labels "Yes" and "No", and default index 1.
    char* tilde = std::strchr(text, '~');
    if (tilde) *tilde = 0;
    int shown = 0, defaultIndex = -1;
    for (char* p = tilde ? tilde + 1 : nullptr; p && shown < 3; ++shown) {
        char* next = std::strchr(p, '~');
        if (next) *next = 0;
        if (*p == '^') {
            // The first "^" wins; a later one is still skipped, so that it does not show in the
            // label.
            if (defaultIndex < 0) defaultIndex = shown;
            ++p;
        }
        labels[shown] = p;
        p = next ? next + 1 : nullptr;
    }
    if (defaultIndex < 0) defaultIndex = 0;

    // The template's button size is read before any button is moved; it is the least width and the
    // common height.
    const int templateButton = ItemWidth(dlg, kAlertButton1, false);
    const int buttonHeight = ItemWidth(dlg, kAlertButton1, true);
    const int unit = LOWORD(uint32_t(GetDialogBaseUnits()));
    int widths[3] = {0, 0, 0};
    int needed = 0;
    for (int i = 0; i < shown; ++i) {
        // The low word of the base units is an average character width. At 8 pixels, a label of 6
        // letters needs 6 * 8 + 24 = 72.
        widths[i] = std::max(templateButton, int(std::strlen(labels[i])) * unit + 24);
        needed += widths[i];
    }
    // Adds the gaps between the buttons and, on both sides, the dialog frame, the border and a
    // margin of 4 pixels.
    needed += (shown - 1) * kLabelSpacing + 2 * (GetSystemMetrics(SM_CXDLGFRAME) + GetSystemMetrics(SM_CXBORDER) + 4);
    const BoxSize box = kBoxSizes[sizeClass];
    SetWindowPos(dlg, 0, 0, 0, std::max(needed, box.width), box.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    // The picture.
    gAlertIconKind = req.withIcon && (icon == 1 || icon == 3 || icon == 4) ? icon : 0;
    gAlertIcon = 0;
    int picW = GetSystemMetrics(SM_CXICON), picH = GetSystemMetrics(SM_CYICON);
    if (gAlertIconKind == 1) gAlertIcon = LoadIcon(0, IDI_HAND);
    if (gAlertIconKind == 3) gAlertIcon = LoadIcon(0, IDI_EXCLAMATION);
    if (gAlertIconKind == 4) {
        gAlertIcon = LoadBitmap(gInstance, "DOGGIE");
        BITMAP bm;
        if (gAlertIcon && GetObject(gAlertIcon, sizeof bm, &bm)) {
            // The bitmap holds the picture and its mask side by side, so the picture is half as
            // wide.
            picW = bm.bmWidth / 2;
            picH = bm.bmHeight;
        }
    }

    RECT client;
    GetClientRect(dlg, &client);
    int textLeft = 4;
    if (gAlertIconKind) {
        PlaceItem(dlg, kPicture, 4, 4, picW, picH);
        // The "DOGGIE" bitmap is not an icon and is not handed to the control; PaintAlertPicture
        // draws it.
        if (gAlertIcon && gAlertIconKind != 4) SendDlgItemMessage(dlg, kPicture, STM_SETICON, WPARAM(gAlertIcon), 0);
        // The picture starts at 4 and a gap of 8 follows it: a 32-pixel icon puts the text at 44.
        textLeft = picW + 12;
    } else {
        ShowWindow(GetDlgItem(dlg, kPicture), SW_HIDE);
    }
    PlaceItem(dlg, kText, textLeft, 12, client.right - 4 - textLeft, client.bottom - (8 + buttonHeight) - 12);

    int right = client.right - 4;
    const int top = client.bottom - 4 - buttonHeight;
    // The buttons are placed from the right edge leftwards, so the first label stands rightmost.
    // Buttons without a label are hidden.
    for (int i = 0; i < 3; ++i) {
        HWND b = GetDlgItem(dlg, kAlertButton1 + i);
        if (i >= shown) {
            ShowWindow(b, SW_HIDE);
            continue;
        }
        PlaceItem(dlg, kAlertButton1 + i, right - widths[i], top, widths[i], buttonHeight);
        SetWindowText(b, labels[i]);
        right -= widths[i] + kLabelSpacing;
    }

    SetDlgItemText(dlg, kText, text);
    const int defaultId = kAlertButton1 + defaultIndex;
    // The focus and the default id are set together, so that Enter presses the marked button.
    // WM_INITDIALOG then returns FALSE to keep this focus.
    SetFocus(GetDlgItem(dlg, defaultId));
    SendMessage(dlg, DM_SETDEFID, WPARAM(defaultId), 0);
    CenterWindowOnScreen(dlg);
}

// The picture at (4, 4): a system icon, or the left half of "DOGGIE" through
// the mask in its right half, so that the mask's white keeps the box's
// background.
void PaintAlertPicture(win::HDC dc) {
    using namespace win;
    if (gAlertIconKind == 1 || gAlertIconKind == 3) {
        DrawIcon(dc, 4, 4, gAlertIcon);
        return;
    }
    BITMAP bm;
    if (gAlertIconKind != 4 || !gAlertIcon || !GetObject(gAlertIcon, sizeof bm, &bm)) return;
    const int w = bm.bmWidth / 2, h = bm.bmHeight;
    MemoryDC memory(dc, gAlertIcon);
    const HDC mem = memory.get();
    // If the bitmap is monochrome, BitBlt maps its set bits to the background colour and its clear
    // bits to the text colour, so white and black keep the mask usable.
    COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255));
    COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    // XOR, AND, XOR: where the mask is white the picture is XORed in twice and the background
    // comes back; where it is black the AND leaves 0 and the last XOR writes the picture. The
    // order matters.
    BitBlt(dc, 4, 4, w, h, mem, 0, 0, SRCINVERT);
    BitBlt(dc, 4, 4, w, h, mem, w, 0, SRCAND);
    BitBlt(dc, 4, 4, w, h, mem, 0, 0, SRCINVERT);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBk);
}

void ForgetAlertPicture() {
    // Icons loaded with a null instance are shared by the system and must not be destroyed; the
    // bitmap belongs to the alert.
    if (gAlertIconKind == 4 && gAlertIcon) win::DeleteObject(gAlertIcon);
    gAlertIcon = 0;
    gAlertIconKind = 0;
}

win::INT_PTR AlertDlgProc(win::HWND dlg, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
    using namespace win;
    switch (msg) {
    case WM_INITDIALOG: SetUpAlert(dlg, *reinterpret_cast<const AlertRequest*>(lp)); return FALSE;  // the focus is set
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(dlg, &ps);
        if (dc) PaintAlertPicture(dc);
        EndPaint(dlg, &ps);
        return TRUE;
    }
    case WM_DESTROY: ForgetAlertPicture(); return FALSE;
    case WM_COMMAND: {
        int id = LOWORD(wp);
        // Other ids, such as the IDCANCEL that Escape sends, are swallowed, so the user has to
        // press one of the buttons.
        if (id >= kAlertButton1 && id <= kAlertButton3) EndDialog(dlg, id);
        return TRUE;
    }
    default: return FALSE;
    }
}

}  // namespace

// The outputs are cleared first, so a failure leaves zeros and, if there is a buffer, an empty
// text. For "01Stop~OK" it gives size class 0, icon 1, one button and "Stop~OK"; the "~" marks
// stay for SetUpAlert to split.
int ParseAlertText(win::HINSTANCE module, int32_t stringId, int* sizeClass, int* icon, int* buttonCount, char* buffer,
                   int size) {
    if (sizeClass) *sizeClass = 0;
    if (icon) *icon = 0;
    if (buttonCount) *buttonCount = 0;
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    if (stringId == 0) {
        if (gAlertText) {
            size_t n = strnlen(gAlertText, 256);
            n = std::min(n, size_t(size - 1));
            std::memcpy(buffer, gAlertText, n);
            buffer[n] = 0;
        }
    } else {
        win::LoadString(module, win::UINT(stringId), buffer, size);
    }
    size_t len = std::strlen(buffer);
    // Anything shorter than the two leading digits is no alert message.
    if (len < 2) {
        buffer[0] = 0;
        return 0;
    }
    int s = buffer[0] - '0';
    int i = buffer[1] - '0';
    // The size class indexes kBoxSizes, so a character that is no digit falls back to 0.
    if (sizeClass) *sizeClass = (s >= 0 && s <= 9) ? s : 0;
    if (icon) *icon = i == 2 ? 4 : i;
    std::memmove(buffer, buffer + 2, len - 1);  // the zero too
    int count = 0;
    for (const char* p = buffer; *p && count < 3; ++p)
        if (*p == '~') ++count;
    if (buttonCount) *buttonCount = count;
    return count != 0;
}

int NoteAlertShown(int32_t stringId, int onceOnly) {
    if (!onceOnly) return 0;
    MakeOnceList();
    HandleLock lock(gOnceList);
    uint8_t* ids = lock.get();
    // When the list cannot be reached the alert counts as not shown, so it appears again rather
    // than being lost.
    if (!ids) return 0;
    for (int i = 0; i < gOnceCount; ++i)
        if (int32_t(GetNative32(ids + 4 * i)) == stringId) return 1;
    if (gOnceCount < kOnceOnlyCapacity) {
        PutNative32(ids + 4 * gOnceCount, uint32_t(stringId));
        ++gOnceCount;
    }
    return 0;
}

int DoAlert(win::HWND owner, int32_t stringId, int onceOnly, int force, int withIcon) {
    MakeOnceList();
    if (!force) {
        // Tested before the once-only list, so an alert skipped for an advanced user is not noted
        // as shown.
        if (gAdvancedUser) return kAlertButton1;
        if (onceOnly && NoteAlertShown(stringId, onceOnly)) return kAlertButton1;
    }
    AlertRequest req{stringId, withIcon};
    win::INT_PTR r =
        win::DialogBoxParam(gInstance, "DOGIEHELP", owner, AlertDlgProc, reinterpret_cast<win::LPARAM>(&req));
    // A box that could not be made answers as a box without buttons.
    if (r < kAlertButton1 || r > kAlertButton3) return kAlertButton1;
    return int(r);
}

int AlertById(int32_t stringId) { return DoAlert(gPlayerWindow, stringId, 0, 1, 1) - (kAlertButton1 - 1); }

int AlertByText(const char* text) {
    // The previous text is put back afterwards, so that a call made while another text is set does
    // not lose it.
    const char* saved = gAlertText;
    gAlertText = text;
    int answer = AlertById(0);
    gAlertText = saved;
    return answer;
}

void ReportFileError(int32_t code) {
    static const int32_t kTable[] = {
        kStrIoError,   kStrResourceNotFound, kStrCannotAddResource,  kStrNotEnoughRam,    kStrDirectoryFull,
        kStrDiskFull,  kStrNameNotAllowed,   kStrDiskWriteProtected, kStrFileLocked,      kStrDiskLocked,
        kStrFileInUse, kStrNoAccessToFile,   kStrNotAMacintoshDisk,  kStrCannotChangeFile};
    if (code == 0 || code == kAlreadyReported) return;
    // The listed codes are string ids too and load their own message; any other code gets the
    // general one.
    if (std::find(std::begin(kTable), std::end(kTable), code) == std::end(kTable)) {
        AlertById(kStrSomeErrorOccurred);
        return;
    }
    gAlertBuffer[0] = 0;
    win::LoadString(gInstance, win::UINT(code) & 0xFFFFu, gAlertBuffer, sizeof gAlertBuffer);
    gAlertText = gAlertBuffer;
    AlertById(0);
}

// Disposes the list, unlike ResetAlertsState, which merely forgets a handle that is already gone.
void FreeAlertList() {
    if (gOnceList) DisposeHandle(gOnceList);
    gOnceList = 0;
    gOnceCount = 0;
}

int IsAdvancedUser() { return gAdvancedUser; }

void ResetAlertsState() {
    // The once-only list's handle goes with the handle table.
    gOnceList = 0;
    gOnceCount = 0;
    gAlertBuffer[0] = 0;
    gAlertText = nullptr;
    gAlertIconKind = 0;
    gAlertIcon = 0;
}

// Shows text as it stands, without the alert form's digits and labels, and does not consult the
// once-only list or the advanced-user setting.
void ErrorBox(const char* text) {
    char caption[128];
    GetIndString(kStrErrorCaption, caption, sizeof caption);
    win::MessageBox(gPlayerWindow, text, caption, win::MB_OK | win::MB_ICONSTOP);
}
