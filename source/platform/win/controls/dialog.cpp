// Dialogs built from the library's dialog templates: modal and modeless
// dialogs, the dialog manager's default procedure and dialog items. The
// backend's user acts on them once they are shown.
//
// A template (resource type "DIALOG", compiled by tools/rescomp.py from
// resources/DIALOG/<NAME>.txt) is little-endian:
//   "DLG1", u32 style, u32 exStyle, i16 x, y, cx, cy (dialog units; cx, cy
//   the client size), u16 font points, u16 control count, str caption,
//   str font face; then per control: u32 style, u32 exStyle, i16 x, y, cx,
//   cy, i32 id, str class, str text. A str is a u16 length and its bytes.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>
#include "platform/win/backend.h"
#include "platform/win/system/resources.h"
#include "platform/win/windows/window_internal.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"

namespace win {

namespace {

using detail::Window;

// DialogBoxParam sets this on each way out, so it describes the last modal dialog; modeless
// dialogs leave it alone.
bool gLastUnattended = false;

// The head shared by the dialog and each control: styles and placement.
struct ItemHead {
    // Placement is in dialog units as read from the template; MakeDialog turns it into pixels.
    DWORD style = 0, exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
};

struct ControlTemplate : ItemHead {
    int id = 0;
    std::string className, text;
};

struct DialogTemplate : ItemHead {
    std::string caption;
    std::vector<ControlTemplate> controls;
};

// A little-endian cursor whose failure sticks: after a read past the end, ok() stays false,
// numbers read as 0 and strings as empty. LoadTemplate can so read whole records and test once.
// at_ never passes n_, so n_ - at_ cannot wrap.
class Reader {
public:
    Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool ok() const { return ok_; }
    uint32_t U32() { return uint32_t(Take(4)); }
    // The narrowing to 16 bits comes before the widening to keep the sign: bytes F6 FF give
    // 0xFFF6, then -10.
    int I16() { return int(int16_t(uint16_t(Take(2)))); }
    uint16_t U16() { return uint16_t(Take(2)); }
    int I32() { return int(int32_t(uint32_t(Take(4)))); }
    std::string Str() {
        size_t len = U16();
        // The length is compared with the bytes left before it is used, so an overlong one fails
        // the reader instead of reading past the end.
        if (!ok_ || len > n_ - at_) {
            ok_ = false;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(p_ + at_), len);
        at_ += len;
        return s;
    }

private:
    // Joins k bytes, lowest first: 2C 01 gives 0x2C | 0x01 << 8 = 300. A read that doesn't fit
    // consumes nothing.
    uint64_t Take(size_t k) {
        if (!ok_ || k > n_ - at_) {
            ok_ = false;
            return 0;
        }
        uint64_t v = 0;
        for (size_t i = 0; i < k; ++i) v |= uint64_t(p_[at_ + i]) << (8 * i);
        at_ += k;
        return v;
    }
    // Borrowed: the bytes must outlive the reader. Str copies what it returns.
    const uint8_t* p_;
    size_t n_;
    size_t at_ = 0;
    bool ok_ = true;
};

// Writes *out only when the whole template was read; on false the caller's object is unchanged.
// Templates are found by text name, so integer names are refused.
bool LoadTemplate(const char* name, DialogTemplate* out) {
    if (!name || IS_INTRESOURCE(name)) return false;
    size_t size = 0;
    const uint8_t* data = FindResourceData("DIALOG", name, &size);
    // The size test comes first: it keeps memcmp inside the data and size - 4 below from wrapping.
    if (!data || size < 4 || std::memcmp(data, "DLG1", 4) != 0) return false;
    Reader r(data + 4, size - 4);
    auto head = [&r](ItemHead& h) {
        h.style = r.U32();
        h.exStyle = r.U32();
        h.x = r.I16();
        h.y = r.I16();
        h.cx = r.I16();
        h.cy = r.I16();
    };
    DialogTemplate t;
    head(t);
    r.U16();  // font points: the dialog font is the system's
    size_t count = r.U16();
    t.caption = r.Str();
    r.Str();  // font face
    // Testing ok() here stops a cut-off template at its first bad control instead of adding empty
    // ones up to count.
    for (size_t i = 0; i < count && r.ok(); ++i) {
        ControlTemplate c;
        head(c);
        c.id = r.I32();
        c.className = r.Str();
        c.text = r.Str();
        t.controls.push_back(std::move(c));
    }
    if (!r.ok()) return false;
    *out = std::move(t);
    return true;
}

// Converts the edges, not the size, so items that touch in dialog units also touch in pixels. With
// a base width of 6, x 3 and cx 5 give edges 4 and 12, a width of 8, where 5 * 6 / 4 alone would
// give 7.
RECT DialogUnitsToPixels(int x, int y, int cx, int cy) {
    RECT r{x, y, x + cx, y + cy};
    MapDialogRect(0, &r);
    return r;
}

int DefaultId(HWND dialog);

// The button type is a number held in the low style bits, not a set of flags, so it is masked out
// and compared whole.
bool IsButtonOfType(HWND hwnd, DWORD type) {
    char cls[16];
    return GetClassName(hwnd, cls, sizeof cls) > 0 && strcasecmp(cls, "BUTTON") == 0 &&
           (DWORD(GetWindowLongPtr(hwnd, GWL_STYLE)) & BS_TYPEMASK) == type;
}

bool IsRadio(HWND hwnd) { return IsButtonOfType(hwnd, BS_RADIOBUTTON) || IsButtonOfType(hwnd, BS_AUTORADIOBUTTON); }

bool TakesFocus(HWND c) {
    LONG_PTR st = GetWindowLongPtr(c, GWL_STYLE);
    return (st & WS_VISIBLE) && !(st & WS_DISABLED);
}

// Tab comes to a group of radio buttons at its checked one.
HWND CheckedRadioOf(HWND dialog, HWND stop) {
    // Other controls pass through unchanged. A group with no checked button, or whose checked one
    // is hidden or disabled, is entered at stop itself.
    if (!IsRadio(stop)) return stop;
    for (HWND c : detail::ControlGroup(stop))
        if (IsRadio(c) && TakesFocus(c) && SendMessage(c, BM_GETCHECK, 0, 0) == LRESULT(BST_CHECKED)) return c;
    return stop;
}

// The arrows move within the focus's group, round from its end to its
// start; an automatic radio button checks itself as it takes the focus.
void ArrowInGroup(HWND dialog, HWND focus, bool back) {
    std::vector<HWND> group = detail::ControlGroup(focus);
    const size_t n = group.size();
    size_t at = size_t(std::find(group.begin(), group.end(), focus) - group.begin());
    if (at == n) return;
    // Steps 1 to n - 1 try each other member once and never come back to the focus; if none can
    // take it, nothing moves.
    for (size_t step = 1; step < n; ++step) {
        // Adding n before subtracting keeps the unsigned index from wrapping: with n 4 and at 0,
        // one step back is (0 + 4 - 1) % 4 = 3.
        HWND c = group[back ? (at + n - step) % n : (at + step) % n];
        if (!TakesFocus(c) || IsButtonOfType(c, BS_GROUPBOX)) continue;
        const LRESULT code = SendMessage(c, WM_GETDLGCODE, 0, 0);
        if (code & DLGC_STATIC) continue;
        SetFocus(c);
        if (IsButtonOfType(c, BS_AUTORADIOBUTTON)) SendMessage(c, BM_CLICK, 0, 0);
        return;
    }
}

// What Escape and the close box answer: the dialog's Cancel; where it has
// none (an alert with its own buttons), the button labelled Cancel, else
// its default button.
int CancelId(HWND dialog) {
    if (GetDlgItem(dialog, IDCANCEL)) return IDCANCEL;
    // Tells a dialog with visible push buttons from one with none; the latter is still sent
    // IDCANCEL, though it has no such control.
    bool hasButtons = false;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!IsWindowVisible(c) || !(IsButtonOfType(c, BS_PUSHBUTTON) || IsButtonOfType(c, BS_DEFPUSHBUTTON))) continue;
        hasButtons = true;
        char label[64];
        GetWindowText(c, label, sizeof label);
        // The label is compared without its '&' marks, so "&Cancel" matches.
        std::string shown;
        for (const char* p = label; *p; ++p)
            if (*p != '&') shown += *p;
        if (strcasecmp(shown.c_str(), "Cancel") == 0) return GetDlgCtrlID(c);
    }
    return hasButtons ? DefaultId(dialog) : IDCANCEL;
}

// Looks at the controls' own style bits, as MakeDialog calls this while the dialog itself is still
// hidden.
HWND FirstTabStop(HWND dialog) {
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        LONG_PTR st = GetWindowLongPtr(c, GWL_STYLE);
        if ((st & WS_TABSTOP) && (st & WS_VISIBLE) && !(st & WS_DISABLED)) return c;
    }
    return 0;
}

// Collects the usable tab stops in child order and steps round them: of three, forward from index
// 2 is (2 + 1) % 3 = 0, back from 0 is (0 + 3 - 1) % 3 = 2. 0 when there are none.
HWND NextTabStop(HWND dialog, HWND from, bool back) {
    std::vector<HWND> stops;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        LONG_PTR st = GetWindowLongPtr(c, GWL_STYLE);
        if ((st & WS_TABSTOP) && (st & WS_VISIBLE) && !(st & WS_DISABLED)) stops.push_back(c);
    }
    if (stops.empty()) return 0;
    size_t i = 0;
    while (i < stops.size() && stops[i] != from) ++i;
    // A control without a tab stop of its own (a radio button arrowed to)
    // stands at its group's.
    if (i == stops.size())
        for (HWND c : detail::ControlGroup(from))
            for (size_t k = 0; k < stops.size(); ++k)
                if (stops[k] == c && i == stops.size()) i = k;
    // A focus that is no stop and shares no group with one starts at the first stop, in either
    // direction.
    if (i == stops.size()) return CheckedRadioOf(dialog, stops.front());
    return CheckedRadioOf(dialog, back ? stops[(i + stops.size() - 1) % stops.size()] : stops[(i + 1) % stops.size()]);
}

// Tells the dialog that a button was clicked without touching the button; the control handle is 0
// when the dialog has no such id. The message is sent, not posted, so the dialog may have ended by
// the time this returns.
void PressCommand(HWND dialog, int id) {
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), LPARAM(GetDlgItem(dialog, id)));
}

// The control whose text marks key with '&' ("&All"), visible and enabled;
// 0 when none.
HWND MnemonicControl(HWND dialog, int key) {
    // key is an upper-case letter or a digit, as virtual key codes are, so the marked character is
    // raised to upper case before comparing.
    char text[256];
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (!IsWindowVisible(c) || !IsWindowEnabled(c) || GetWindowText(c, text, sizeof text) <= 0) continue;
        // Stepping by two passes over a doubled "&&", which is a literal sign: in "A&&B &C" only C
        // is a mark. The test of p[1] ends the search at a trailing '&'.
        for (const char* p = text; (p = std::strchr(p, '&')) && p[1]; p += 2)
            if (p[1] != '&' && std::toupper(static_cast<unsigned char>(p[1])) == key) return c;
    }
    return 0;
}

// Alt and a letter: a button marked so is pressed (a check box or radio
// button clicked), a label marked so gives the focus to the control after
// it, an entry with its text selected. True when a control was marked so.
bool PickMnemonic(HWND dialog, int key) {
    HWND c = MnemonicControl(dialog, key);
    if (!c) return false;
    char cls[16] = {};
    GetClassName(c, cls, sizeof cls);
    const DWORD type = DWORD(GetWindowLongPtr(c, GWL_STYLE)) & BS_TYPEMASK;
    // A group box is a button by class but acts as a label here, handing the focus on to what
    // follows it.
    if (std::strcmp(cls, "BUTTON") == 0 && type != BS_GROUPBOX) {
        // A push button's command is sent without moving the focus to it.
        if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
            PressCommand(dialog, GetDlgCtrlID(c));
        } else {
            SetFocus(c);
            SendMessage(c, BM_CLICK, 0, 0);
        }
        return true;
    }
    // Hidden, disabled and static controls are passed over, so two labels in a row still lead to
    // the entry after them.
    for (HWND next = GetWindow(c, GW_HWNDNEXT); next; next = GetWindow(next, GW_HWNDNEXT)) {
        GetClassName(next, cls, sizeof cls);
        if (!IsWindowVisible(next) || !IsWindowEnabled(next) || std::strcmp(cls, "STATIC") == 0) continue;
        SetFocus(next);
        if (std::strcmp(cls, "EDIT") == 0) SendMessage(next, EM_SETSEL, 0, -1);
        break;
    }
    // The key counts as used even when no control after the label could take the focus.
    return true;
}

// The answer holds the id in its low word and DC_HASDEFID in its high word; without that mark it
// is not an id, and IDOK stands in.
int DefaultId(HWND dialog) {
    LRESULT r = SendMessage(dialog, DM_GETDEFID, 0, 0);
    return HIWORD(uintptr_t(r)) == DC_HASDEFID ? int(LOWORD(uintptr_t(r))) : IDOK;
}

// Builds the window, its state and its controls, then sends WM_INITDIALOG, so the procedure finds
// its items in place. The dialog comes back hidden for the caller to show; 0 when it could not be
// made or was destroyed on the way.
HWND MakeDialog(HINSTANCE inst, const char* name, HWND owner, DLGPROC proc, LPARAM param, bool modal) {
    DialogTemplate t;
    if (!LoadTemplate(name, &t)) return 0;
    // Held back so that nothing appears before the controls exist and the procedure has set them
    // up.
    DWORD style = t.style & ~WS_VISIBLE;
    DWORD exStyle = t.exStyle;
    if (t.style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
    const bool child = (style & WS_CHILD) != 0;
    if (child && !IsWindow(owner)) return 0;

    RECT client = DialogUnitsToPixels(t.x, t.y, t.cx, t.cy);
    POINT origin{client.left, client.top};
    // A top-level dialog's position counts from its owner's client area and must become a screen
    // position; a child's stays relative to its parent.
    if (!child && IsWindow(owner)) ClientToScreen(owner, &origin);
    RECT wr{0, 0, client.right - client.left, client.bottom - client.top};
    // Grows a client rectangle at 0,0 by the frame, leaving left and top at or below zero. Adding
    // them to the origin puts the client area, not the frame, at the template's position: origin
    // 100 with wr.left -3 gives x 97.
    AdjustWindowRectEx(&wr, style, FALSE, exStyle);
    int w = wr.right - wr.left, h = wr.bottom - wr.top;
    int x = origin.x + wr.left, y = origin.y + wr.top;
    // Centring replaces the template's position and goes by the screen, not the owner.
    if (t.style & DS_CENTER) {
        x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
        y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    }
    HWND dlg = CreateWindowEx(exStyle, "#32770", t.caption.c_str(), style, x, y, w, h, owner, 0, inst, nullptr);
    Window* dw = detail::Find(dlg);
    if (!dw) return 0;
    // This state is what makes the window a dialog to Ended, EndDialog and DefDlgProc. Messages
    // that reach DefDlgProc before this point go to DefWindowProc, and the dialog procedure does
    // not see them.
    dw->dialog = std::make_unique<detail::DialogState>();
    dw->dialog->proc = proc;
    dw->dialog->modal = modal;
    dw->dialog->templateName = name;
    for (const auto& c : t.controls) {
        RECT r = DialogUnitsToPixels(c.x, c.y, c.cx, c.cy);
        // For a child window the menu argument carries the control id.
        HWND ctl = CreateWindowEx(c.exStyle, c.className.c_str(), c.text.c_str(), c.style | WS_CHILD, r.left, r.top,
                                  r.right - r.left, r.bottom - r.top, dlg, HMENU(uint32_t(c.id)), inst, nullptr);
        // The dialog is looked up again because creating a control can run window procedures. If
        // several controls are default buttons, the last one's id stays.
        if (ctl && c.className == "BUTTON" && (c.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            if (Window* d = detail::Find(dlg)) d->dialog->defaultId = c.id;
    }
    // A group box is a frame around its group, seen behind the controls
    // it holds.
    std::vector<HWND> groupBoxes;
    // Gathered first, since moving a box to the bottom changes the sibling order this loop walks.
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (IsButtonOfType(c, BS_GROUPBOX)) groupBoxes.push_back(c);
    for (HWND box : groupBoxes) SetWindowPos(box, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (!IsWindow(dlg)) return 0;
    HWND focus = FirstTabStop(dlg);
    // A nonzero answer asks for the focus on the first tab stop; zero leaves it where the
    // procedure put it. The procedure may have destroyed the control or the dialog, so both are
    // tested again.
    if (SendMessage(dlg, WM_INITDIALOG, WPARAM(focus), param) && focus && IsWindow(focus)) SetFocus(focus);
    if (!IsWindow(dlg)) return 0;
    return dlg;
}

// A destroyed window, or one that is no dialog, counts as ended, so a loop waiting on this cannot
// hang on a dead handle.
bool Ended(HWND dlg) {
    Window* w = detail::Find(dlg);
    return !w || !w->dialog || w->dialog->ended;
}

// The backend shows it and its user may act on it.
void Shown(HWND dlg, const char* name) {
    if (!Ended(dlg)) backend::Current().dialogShown(dlg, name);
}

}  // namespace

// Runs until the dialog has ended, then answers the value given to EndDialog; -1 when the dialog
// could not be made.
INT_PTR DialogBoxParam(HINSTANCE inst, const char* templateName, HWND owner, DLGPROC proc, LPARAM param) {
    if (owner && !IsWindow(owner)) owner = 0;
    // The owner is a top-level window; it takes no input while the dialog is up.
    while (owner && (GetWindowLongPtr(owner, GWL_STYLE) & WS_CHILD)) owner = GetParent(owner);
    HWND dlg = MakeDialog(inst, templateName, owner, proc, param, true);
    if (!dlg) {
        gLastUnattended = true;  // no one saw it
        return -1;
    }
    // Remembers whether this call disabled the owner. One already disabled, say by an outer
    // dialog, is left so at the end.
    const bool disabledOwner = owner && IsWindowEnabled(owner);
    if (disabledOwner) EnableWindow(owner, FALSE);
    // Looks the window up by handle each time, as it may be gone by then.
    auto unattended = [dlg] {
        if (Window* w = detail::Find(dlg); w && w->dialog) w->dialog->unattended = true;
    };
    if (!Ended(dlg)) {
        // Ended during its initialisation, a dialog is never seen.
        ShowWindow(dlg, SW_SHOW);
        Shown(dlg, templateName);
    } else {
        unattended();
    }
    // The loop dispatches everyone's messages; when nothing more can come
    // the headless user presses Escape, then Enter, then gives up.
    for (int step = 0; !Ended(dlg); ++step) {
        auto r = detail::PumpUntil([dlg] { return Ended(dlg); }, dlg);
        if (r == detail::PumpResult::Done) break;
        unattended();
        // Steps 0 and 1 each send a command and pump again so that it can take effect. On the
        // third round, or at once on a quit, the dialog is ended with IDCANCEL whatever its
        // procedure does.
        if (r == detail::PumpResult::Quit || step >= 2) {
            EndDialog(dlg, IDCANCEL);
            break;
        }
        PressCommand(dlg, step == 0 ? IDCANCEL : DefaultId(dlg));
    }
    // These stand when the window was destroyed before its result could be read.
    INT_PTR result = IDCANCEL;
    gLastUnattended = true;
    if (Window* w = detail::Find(dlg); w && w->dialog) {
        result = w->dialog->result;
        gLastUnattended = w->dialog->unattended;
    }
    // The owner is enabled before the dialog is destroyed, so that the system can activate it
    // again rather than some other window.
    if (disabledOwner && IsWindow(owner)) EnableWindow(owner, TRUE);
    if (IsWindow(dlg)) DestroyWindow(dlg);
    if (owner && IsWindow(owner)) SetActiveWindow(owner);
    return result;
}

INT_PTR DialogBox(HINSTANCE inst, const char* templateName, HWND owner, DLGPROC proc) {
    return DialogBoxParam(inst, templateName, owner, proc, 0);
}

HWND CreateDialogParam(HINSTANCE inst, const char* templateName, HWND owner, DLGPROC proc, LPARAM param) {
    if (owner && !IsWindow(owner)) owner = 0;
    // Read here as well for its WS_VISIBLE bit, which MakeDialog strips from the window.
    DialogTemplate t;
    if (!LoadTemplate(templateName, &t)) return 0;
    HWND dlg = MakeDialog(inst, templateName, owner, proc, param, false);
    if (!dlg) return 0;
    if ((t.style & WS_VISIBLE) && !Ended(dlg)) ShowWindow(dlg, SW_SHOW);
    Shown(dlg, templateName);
    // The procedure or the backend's user may have destroyed the dialog by now. One merely ended
    // is hidden but still exists, and its handle is returned.
    return IsWindow(dlg) ? dlg : 0;
}

BOOL LastDialogUnattended() { return gLastUnattended; }

namespace detail {
void ForgetLastDialog() { gLastUnattended = false; }
}  // namespace detail

// Only marks the dialog and stores the result; a second call replaces it. DialogBoxParam destroys
// a modal dialog once its loop sees the mark, while a modeless one is hidden and remains for its
// creator to destroy.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    Window* w = detail::Find(dialog);
    if (!w || !w->dialog) return FALSE;
    w->dialog->ended = true;
    w->dialog->result = result;
    if (!w->dialog->modal) ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

// The dialog procedure sees each message first; a nonzero return means it handled it, and zero
// leads to the defaults below.
LRESULT DefDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = detail::Find(dialog);
    if (!w || !w->dialog) return DefWindowProc(dialog, msg, wParam, lParam);
    if (DLGPROC proc = w->dialog->proc) {
        // Cleared for each message so that an answer left from an earlier one isn't returned
        // again.
        w->dialog->msgResult = 0;
        INT_PTR r = proc(dialog, msg, wParam, lParam);
        // The procedure may have destroyed the window, which would leave the old pointer dangling.
        w = detail::Find(dialog);
        if (!w || !w->dialog) return r;
        if (r) {
            // For these messages the procedure's return value is itself the answer; for others the
            // answer is msgResult.
            if (msg == WM_INITDIALOG || msg == WM_CTLCOLORDLG || msg == WM_CTLCOLORSTATIC) return r;
            return w->dialog->msgResult;
        }
    }
    switch (msg) {
    case DM_GETDEFID: return MAKELONG(WORD(w->dialog->defaultId), DC_HASDEFID);
    case DM_SETDEFID: {
        int old = w->dialog->defaultId;
        w->dialog->defaultId = int(wParam);
        // The old default button loses its frame before the new one gains it; setting the same id
        // again skips this step.
        if (HWND b = GetDlgItem(dialog, old); b && old != int(wParam)) SendMessage(b, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        if (HWND b = GetDlgItem(dialog, int(wParam))) SendMessage(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        return TRUE;
    }
    // Closing is sent as a command and destroys nothing here, so the procedure decides whether the
    // dialog ends.
    case WM_CLOSE: PressCommand(dialog, CancelId(dialog)); return 0;
    // With a nonzero low word in lParam, wParam is the control to focus; otherwise wParam gives
    // the direction, nonzero meaning back.
    case WM_NEXTDLGCTL:
        if (LOWORD(uintptr_t(lParam)))
            SetFocus(HWND(wParam));
        else
            SetFocus(NextTabStop(dialog, GetFocus(), wParam != 0));
        return 0;
    case WM_ERASEBKGND: return 1;
    case WM_INITDIALOG: return 0;
    default: return DefWindowProc(dialog, msg, wParam, lParam);
    }
}

// TRUE means the message has been dealt with, as a dialog key or by dispatching it here, so the
// caller must not dispatch it again.
BOOL IsDialogMessage(HWND dialog, MSG* msg) {
    if (!msg || !detail::Find(dialog)) return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
    // With Alt held a letter comes as a system key: the control it underlines.
    if (msg->message == WM_SYSKEYDOWN) {
        const int vk = int(msg->wParam);
        // A letter no control marks falls through to the normal dispatch.
        if (((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) && PickMnemonic(dialog, vk)) return TRUE;
    }
    if (msg->message == WM_KEYDOWN) {
        const int vk = int(msg->wParam);
        if (vk == VK_ESCAPE) {
            PressCommand(dialog, CancelId(dialog));
            return TRUE;
        }
        if (vk == VK_RETURN) {
            HWND f = GetFocus();
            LRESULT code = f ? SendMessage(f, WM_GETDLGCODE, 0, 0) : 0;
            // Enter presses the push button that has the focus, and the default button when the
            // focus is elsewhere.
            if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))
                PressCommand(dialog, GetDlgCtrlID(f));
            else
                PressCommand(dialog, DefaultId(dialog));
            return TRUE;
        }
        const bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
        if (alt && ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) && PickMnemonic(dialog, vk)) return TRUE;
        if (vk == VK_TAB) {
            HWND n = NextTabStop(dialog, GetFocus(), (GetKeyState(VK_SHIFT) & 0x8000) != 0);
            if (n) SetFocus(n);
            return TRUE;
        }
        const bool arrow = vk == VK_LEFT || vk == VK_UP || vk == VK_RIGHT || vk == VK_DOWN;
        HWND f = GetFocus();
        // Arrows move the focus only from a button; in other controls, such as an entry, they are
        // dispatched as usual.
        if (arrow && f && IsChild(dialog, f) && (SendMessage(f, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)) {
            ArrowInGroup(dialog, f, vk == VK_LEFT || vk == VK_UP);
            return TRUE;
        }
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}

// Searches direct children and answers the first match, so duplicate ids hide the later controls.
HWND GetDlgItem(HWND dialog, int id) {
    Window* w = detail::Find(dialog);
    if (!w) return 0;
    for (HWND c : w->children) {
        Window* cw = detail::Find(c);
        if (cw && int(cw->ctrlId) == id) return c;
    }
    return 0;
}

int GetDlgCtrlID(HWND hwnd) {
    Window* w = detail::Find(hwnd);
    // Only a child window's ctrlId counts as a control id; other windows answer 0.
    return w && (w->style & WS_CHILD) ? int(w->ctrlId) : 0;
}

BOOL SetDlgItemText(HWND dialog, int id, const char* text) { return SetWindowText(GetDlgItem(dialog, id), text); }

UINT GetDlgItemText(HWND dialog, int id, char* out, int size) {
    // Emptied first, so the caller has a valid string even when there is no such control.
    if (out && size > 0) out[0] = 0;
    return UINT(GetWindowText(GetDlgItem(dialog, id), out, size));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    // The longest text, "-2147483648", takes 12 bytes with its end mark.
    char buf[16];
    if (isSigned)
        snprintf(buf, sizeof buf, "%d", int(value));
    else
        snprintf(buf, sizeof buf, "%u", value);
    return SetDlgItemText(dialog, id, buf);
}

// Accepts spaces, a minus when signed, digits and spaces, nothing else. *ok tells a real 0 from a
// failure.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* ok, BOOL isSigned) {
    if (ok) *ok = FALSE;
    char buf[32];
    if (!GetDlgItemText(dialog, id, buf, sizeof buf)) return 0;
    const char* p = buf;
    while (*p == ' ') ++p;
    bool neg = false;
    if (isSigned && *p == '-') {
        neg = true;
        ++p;
    }
    if (*p < '0' || *p > '9') return 0;
    uint64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + uint64_t(*p - '0');
        // Checked at each digit, so v cannot overflow its 64 bits however long the text. The
        // signed limit is one above the largest positive value, to let -2147483648 through.
        if (v > (isSigned ? 0x80000000ull : 0xFFFFFFFFull)) return 0;
    }
    while (*p == ' ') ++p;
    if (*p) return 0;
    // Without a minus, 2147483648 passed the limit above but does not fit.
    if (isSigned && !neg && v > 0x7FFFFFFF) return 0;
    if (ok) *ok = TRUE;
    return neg ? UINT(-int64_t(v)) : UINT(v);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    return SendMessage(GetDlgItem(dialog, id), msg, wParam, lParam);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND b = GetDlgItem(dialog, id);
    if (!b) return FALSE;
    SendMessage(b, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) { return UINT(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0)); }

// The window is ignored: all dialogs share the system's base units. A horizontal unit is a quarter
// of the base width, a vertical one an eighth of the base height; with a base of 8 by 16, 10 units
// are 20 pixels either way.
BOOL MapDialogRect(HWND, RECT* rect) {
    if (!rect) return FALSE;
    LONG units = GetDialogBaseUnits();
    int bx = LOWORD(uint32_t(units)), by = HIWORD(uint32_t(units));
    // Multiplying before dividing keeps the fraction: 3 * 6 / 4 is 4, while 6 / 4 * 3 would be 3.
    rect->left = rect->left * bx / 4;
    rect->right = rect->right * bx / 4;
    rect->top = rect->top * by / 8;
    rect->bottom = rect->bottom * by / 8;
    return TRUE;
}

}  // namespace win
