// The system's control classes: BUTTON, STATIC, EDIT and LISTBOX. They
// keep their state and notify their parent; drawing them belongs to the
// drawing half of the platform.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "platform/win/windows/window_internal.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/multiline_edit.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"

namespace win::detail {

namespace {

// Creates the state on first use, so a window that never needed any has a null control pointer,
// which the painting code has to allow for. The handle must belong to an existing window; the
// window procedures check that before they call this.
ControlState& State(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w->control) w->control = std::make_unique<ControlState>();
    return *w->control;
}

// The parent handles the message before SendMessage returns and may change or destroy the control
// meanwhile. Callers therefore finish their state changes first and touch no control state
// afterwards. The control's id travels in the low word of wParam and the code in the high word.
void Notify(HWND hwnd, WORD code) {
    Window* w = Find(hwnd);
    if (!w || !(w->style & WS_CHILD)) return;
    SendMessage(w->parent, WM_COMMAND, MAKEWPARAM(WORD(w->ctrlId), code), LPARAM(hwnd));
}

DWORD ButtonType(HWND hwnd) { return DWORD(GetWindowLongPtr(hwnd, GWL_STYLE)) & BS_TYPEMASK; }

// The class has to be checked as well, because style bits mean different things in each class:
// SS_BLACKRECT has the same value, 4, as BS_RADIOBUTTON.
bool IsRadioButton(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w || strcasecmp(w->className.c_str(), "BUTTON") != 0) return false;
    const DWORD type = w->style & BS_TYPEMASK;
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// The common end of a mouse click, the Space key and BM_CLICK. Only the two automatic types change
// their check here; plain check boxes and radio buttons leave that to the parent. The check
// changes before the notification, so a parent that asks for it in its handler gets the new value.
void Click(HWND hwnd) {
    if (!IsWindowEnabled(hwnd)) return;
    DWORD type = ButtonType(hwnd);
    if (type == BS_AUTOCHECKBOX) State(hwnd).check ^= 1;
    if (type == BS_AUTORADIOBUTTON) {
        // One radio button of a group is checked at a time.
        for (HWND other : ControlGroup(hwnd))
            if (other != hwnd && IsRadioButton(other) && State(other).check) {
                State(other).check = 0;
                InvalidateRect(other, nullptr, TRUE);
            }
        State(hwnd).check = 1;
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    Notify(hwnd, BN_CLICKED);
}

bool InClient(HWND hwnd, LPARAM lp) {
    RECT r;
    GetClientRect(hwnd, &r);
    // The coordinates are signed: with the mouse captured, a release to the left of or above the
    // control arrives with negative values.
    int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

std::vector<HWND> ControlGroup(HWND control) {
    Window* w = Find(control);
    Window* parent = w && (w->style & WS_CHILD) ? Find(w->parent) : nullptr;
    std::vector<HWND> group;
    if (!parent) return group;
    // Gathers siblings until a new WS_GROUP starts. With four siblings and the style on the first
    // and third, asking for the fourth collects two, drops them at the third and returns the last
    // two; asking for the second stops at the third and returns the first two.
    bool found = false;
    for (HWND c : parent->children) {
        Window* cw = Find(c);
        if (!cw) continue;
        if ((cw->style & WS_GROUP) && !group.empty()) {
            if (found) break;
            group.clear();
        }
        group.push_back(c);
        if (c == control) found = true;
    }
    // Reached without a match when the parent's list does not hold the control; the last group
    // gathered is then not its own.
    if (!found) group.clear();
    return group;
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (!Find(hwnd)) return 0;
    switch (msg) {
    case BM_CLICK: Click(hwnd); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // Capture brings the release here even if the pointer has left the button, so the press
        // always gets its end.
        SetCapture(hwnd);
        State(hwnd).pushed = true;
        return 0;
    case WM_LBUTTONUP: {
        // The press is remembered, then cleared, and the capture given up, all before Click,
        // because the parent's handler may open a dialog or destroy the button. A release outside
        // the client area cancels the click.
        bool was = State(hwnd).pushed;
        State(hwnd).pushed = false;
        if (GetCapture() == hwnd) ReleaseCapture();
        if (was && InClient(hwnd, lp)) Click(hwnd);
        return 0;
    }
    case WM_KEYDOWN:
        if (wp == WPARAM(VK_SPACE)) {
            State(hwnd).pushed = true;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case WM_KEYUP:
        // Space presses the button, as a click does: only after its press.
        if (wp == WPARAM(VK_SPACE) && State(hwnd).pushed) {
            State(hwnd).pushed = false;
            Click(hwnd);
        }
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Drops a press held by Space when the focus moves on, so a later key release cannot
        // click.
        if (msg == WM_KILLFOCUS) State(hwnd).pushed = false;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case BM_GETCHECK: return State(hwnd).check;
    case BM_SETCHECK:
        State(hwnd).check = int(wp & 3);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    // The check sits in the low two bits and the press in bit 2, so a checked button held down
    // answers 5.
    case BM_GETSTATE: return State(hwnd).check | (State(hwnd).pushed ? LRESULT(BST_PUSHED) : 0);
    case BM_SETSTATE: State(hwnd).pushed = wp != 0; return 0;
    case BM_SETSTYLE: {
        Window* w = Find(hwnd);
        // Replaces only the type bits. Changing a button between plain and default this way keeps
        // its WS_GROUP, WS_DISABLED and other styles.
        w->style = (w->style & ~BS_TYPEMASK) | (DWORD(wp) & BS_TYPEMASK);
        if (lp) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_GETDLGCODE: {
        DWORD type = ButtonType(hwnd);
        if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        return DLGC_BUTTON;
    }
    case WM_SETTEXT:
    // Invalidating before the default procedure stores the change is enough, as it only marks the
    // area; painting comes later and reads the new text.
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return DefWindowProc(hwnd, msg, wp, lp);
    default: return DefWindowProc(hwnd, msg, wp, lp);
    }
}

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (!Find(hwnd)) return 0;
    switch (msg) {
    case STM_SETICON:
    case STM_SETIMAGE: {
        ControlState& s = State(hwnd);
        HANDLE old = s.image;
        // The handle comes in wParam for STM_SETICON but in lParam for STM_SETIMAGE, whose wParam
        // holds the type. The old handle goes back to the caller and is not deleted here.
        s.image = HANDLE(msg == STM_SETICON ? wp : WPARAM(lp));
        s.imageType = msg == STM_SETICON ? IMAGE_ICON : wp;
        InvalidateRect(hwnd, nullptr, TRUE);
        return LRESULT(old);
    }
    case STM_GETICON: return LRESULT(State(hwnd).image);
    // Asking for a type other than the stored one answers 0, even if an image is set.
    case STM_GETIMAGE: return State(hwnd).imageType == wp ? LRESULT(State(hwnd).image) : 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_SETTEXT: InvalidateRect(hwnd, nullptr, TRUE); return DefWindowProc(hwnd, msg, wp, lp);
    default: return DefWindowProc(hwnd, msg, wp, lp);
    }
}

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    if (w->style & ES_MULTILINE) return MultiLineEditProc(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_SETTEXT: {
        DefWindowProc(hwnd, msg, wp, lp);
        ControlState& s = State(hwnd);
        // The default procedure has stored the text by now, so the window is looked up again and
        // the caret put behind the last character.
        s.selStart = s.selEnd = int(Find(hwnd)->text.size());
        InvalidateRect(hwnd, nullptr, TRUE);
        Notify(hwnd, EN_CHANGE);
        return TRUE;
    }
    case WM_CHAR: {
        if (w->style & ES_READONLY) return 0;
        ControlState& s = State(hwnd);
        std::string& t = w->text;
        int len = int(t.size());
        // The selection may run backwards, since EM_SETSEL accepts a start beyond the end, and may
        // lie past a text that has become shorter; sorting and clamping give a range that erase
        // and replace can take.
        int a = std::clamp(std::min(s.selStart, s.selEnd), 0, len);
        int b = std::clamp(std::max(s.selStart, s.selEnd), 0, len);
        unsigned char c = static_cast<unsigned char>(wp);
        if (c == VK_BACK) {
            // With nothing selected, Backspace widens the range by one to the left. At the start
            // of the text the range stays empty and the parent hears of no change.
            if (a == b && a > 0) --a;
            if (a == b) return 0;
            t.erase(size_t(a), size_t(b - a));
        } else if (c >= 32 || (c == '\r' && (w->style & ES_MULTILINE))) {
            if ((w->style & ES_NUMBER) && (c < '0' || c > '9')) return 0;
            // Counts what is left once the selection is replaced: at a limit of 10, a full text
            // with 3 characters selected still takes a key, as 7 remain. A limit of 0 means none.
            if (s.limit > 0 && len - (b - a) >= s.limit) return 0;
            t.replace(size_t(a), size_t(b - a), 1, char(c));
            ++a;
        } else {
            return 0;
        }
        s.selStart = s.selEnd = a;
        InvalidateRect(hwnd, nullptr, TRUE);
        Notify(hwnd, EN_CHANGE);
        return 0;
    }
    case EM_LIMITTEXT: State(hwnd).limit = int(std::min<WPARAM>(wp, 0x7FFFFFFE)); return 0;
    case EM_SETSEL: {
        ControlState& s = State(hwnd);
        int len = int(w->text.size());
        int a = int(intptr_t(wp)), b = int(lp);
        // A negative start drops the selection and puts the caret at the end. A negative or too
        // large end means the end of the text, so 0 and -1 on a text of 5 select 0 to 5.
        if (a < 0) {
            s.selStart = s.selEnd = len;  // no selection
            return 0;
        }
        if (b < 0 || b > len) b = len;
        s.selStart = std::min(a, len);
        s.selEnd = b;
        return 0;
    }
    case EM_GETSEL: {
        ControlState& s = State(hwnd);
        int a = std::min(s.selStart, s.selEnd), b = std::max(s.selStart, s.selEnd);
        // The pointers receive the full positions; the return value has room for only the low 16
        // bits of each.
        if (wp) *reinterpret_cast<DWORD*>(wp) = DWORD(a);
        if (lp) *reinterpret_cast<DWORD*>(lp) = DWORD(b);
        return MAKELONG(WORD(a), WORD(b));
    }
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL;
    default: return DefWindowProc(hwnd, msg, wp, lp);
    }
}

LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    ControlState& s = State(hwnd);
    auto& items = s.items;
    // Taken before the message changes anything, so it is the old count; LB_DELETESTRING asks the
    // list again for its answer.
    const int count = int(items.size());
    auto valid = [&](WPARAM i) { return intptr_t(wp) >= 0 && i < items.size(); };
    const char* text = reinterpret_cast<const char*>(lp);
    switch (msg) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
        if (count >= 32767) return LB_ERR;
        size_t at = items.size();
        if (msg == LB_INSERTSTRING) {
            // An index of -1 appends, and one equal to the count is accepted as the end. An
            // explicit insert ignores LBS_SORT.
            if (intptr_t(wp) >= 0 && wp > items.size()) return LB_ERR;
            if (intptr_t(wp) >= 0) at = wp;
        } else if (w->style & LBS_SORT) {
            // Stops at the first item that sorts after the new text, without regard to case, so
            // equal texts keep the order in which they were added.
            at = 0;
            while (at < items.size() && strcasecmp(items[at].text.c_str(), text ? text : "") <= 0) ++at;
        }
        items.insert(items.begin() + long(at), ListItem{text ? text : "", 0});
        // Keeps the same item selected: with item 2 current, inserting at 2 makes it 3. No
        // selection, -1, is never moved.
        if (s.current >= int(at)) ++s.current;
        InvalidateRect(hwnd, nullptr, TRUE);
        return LRESULT(at);
    }
    case LB_DELETESTRING:
        if (!valid(wp)) return LB_ERR;
        items.erase(items.begin() + long(wp));
        if (s.current == int(wp))
            s.current = -1;
        else if (s.current > int(wp))
            --s.current;
        InvalidateRect(hwnd, nullptr, TRUE);
        return LRESULT(items.size());
    case LB_RESETCONTENT:
        items.clear();
        s.current = -1;
        s.top = 0;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case LB_GETCOUNT: return count;
    case LB_SETCURSEL:
        // An index out of range, -1 included, clears the selection and still answers LB_ERR.
        if (!valid(wp)) {
            s.current = -1;
            return LB_ERR;
        }
        s.current = int(wp);
        InvalidateRect(hwnd, nullptr, TRUE);
        return s.current;
    case LB_GETCURSEL: return s.current;
    case LB_GETTEXTLEN: return valid(wp) ? LRESULT(items[wp].text.size()) : LB_ERR;
    case LB_GETTEXT: {
        // As the system: the buffer must hold LB_GETTEXTLEN + 1 bytes.
        if (!valid(wp) || !lp) return LB_ERR;
        const std::string& t = items[wp].text;
        std::memcpy(reinterpret_cast<char*>(lp), t.c_str(), t.size() + 1);
        return LRESULT(t.size());
    }
    case LB_GETITEMDATA: return valid(wp) ? items[wp].data : LB_ERR;
    case LB_SETITEMDATA:
        if (!valid(wp)) return LB_ERR;
        items[wp].data = lp;
        return 0;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT: {
        if (!text || count == 0) return LB_ERR;
        size_t n = std::strlen(text);
        // The search begins after the given item and wraps round, ending with that item itself:
        // from 3 in a list of 5 it tries 4, 0, 1, 2, 3. An index of -1 starts at the top.
        int start = (intptr_t(wp) >= 0 && int(wp) < count) ? int(wp) + 1 : 0;
        for (int k = 0; k < count; ++k) {
            int i = (start + k) % count;
            const std::string& t = items[size_t(i)].text;
            bool hit = msg == LB_FINDSTRING ? strncasecmp(t.c_str(), text, n) == 0 : strcasecmp(t.c_str(), text) == 0;
            if (hit) return i;
        }
        return LB_ERR;
    }
    case LB_GETTOPINDEX: return s.top;
    case LB_SETTOPINDEX:
        // An empty list has no valid index, yet resetting it to 0 is accepted.
        if (!valid(wp) && !(wp == 0 && count == 0)) return LB_ERR;
        s.top = int(wp);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case LB_GETITEMHEIGHT: return s.itemHeight;
    case LB_SETITEMHEIGHT:
        if (lp <= 0 || lp > 255) return LB_ERR;
        s.itemHeight = int(lp);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        int y = GET_Y_LPARAM(lp);
        // Without this, a y just above the client would divide to 0 and pick the top row.
        if (y < 0) return 0;
        // With top 3 and a height of 16, a click at y 40 picks item 5.
        int i = s.top + y / std::max(s.itemHeight, 1);
        if (i >= count) return 0;
        bool changed = i != s.current;
        s.current = i;
        InvalidateRect(hwnd, nullptr, TRUE);
        if (w->style & LBS_NOTIFY) {
            // A plain press notifies even on the item already selected. A double click reports a
            // selection change only if there was one, and then the double click.
            if (changed || msg == WM_LBUTTONDOWN) Notify(hwnd, LBN_SELCHANGE);
            if (msg == WM_LBUTTONDBLCLK) Notify(hwnd, LBN_DBLCLK);
        }
        return 0;
    }
    case WM_KEYDOWN: {
        if (count == 0) return 0;
        // May be -1 for no selection; both Down and Up then land on item 0.
        int i = s.current;
        if (wp == WPARAM(VK_DOWN))
            i = std::min(i + 1, count - 1);
        else if (wp == WPARAM(VK_UP))
            i = std::max(i - 1, 0);
        else if (wp == WPARAM(VK_HOME))
            i = 0;
        else if (wp == WPARAM(VK_END))
            i = count - 1;
        else
            return 0;
        // At either end of the list the index stays put, and the parent gets no notification.
        if (i != s.current) {
            s.current = i;
            InvalidateRect(hwnd, nullptr, TRUE);
            if (w->style & LBS_NOTIFY) Notify(hwnd, LBN_SELCHANGE);
        }
        return 0;
    }
    default: return DefWindowProc(hwnd, msg, wp, lp);
    }
}

}  // namespace win::detail
