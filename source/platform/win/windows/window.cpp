// Window classes, windows, geometry, z-order, focus, capture, text, cursors
// and the modelled system values.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "platform/win/backend.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/resources.h"
#include "platform/win/drawing/window_dc.h"
#include "platform/win/windows/window_internal.h"
#include "platform/win/windows/caret.h"
#include "platform/win/controls/cursors.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/menus.h"
#include "platform/win/controls/multiline_edit.h"
#include "platform/win/windows/accelerators.h"
#include "platform/win/windows/mdi.h"
#include "platform/win/system/library.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"

namespace win {

namespace detail {
// These procedures are declared here because RegisterSystemClasses stores their addresses in the
// class table. PaintControl is called by DefWindowProc between BeginPaint and EndPaint.
LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ScrollBarProc(HWND, UINT, WPARAM, LPARAM);
bool PaintControl(HWND, HDC);
}  // namespace detail

namespace {

using detail::Window;

// The desktop is an ordinary entry in the window map, so parent walks can end at it. Functions
// that destroy, move, show or give focus to a window refuse this handle explicitly.
constexpr HWND kDesktop = 0x00010000;
constexpr HWND kFirstWindow = 0x00010001;
// A system pointer's handle is this base plus its number: 32512 (0x7F00) becomes 0x00027F00.
// DescribePointer subtracts the base again, so both places must agree on it.
constexpr HCURSOR kSystemCursorBase = 0x00020000;  // + the IDC_/IDI_ number
constexpr HCURSOR kLibraryCursorBase = 0x00030000;

// A class as registered. The name is held in its own string and the name pointer inside wc is
// null, so nothing here depends on the caller's memory. The system flag makes UnregisterClass
// refuse the class.
struct ClassRec {
    std::string name;
    WNDCLASS wc;
    bool system = false;
};

struct SystemModel {
    int metrics[SM_CMETRICS] = {};
    DWORD version = 0;
    HCURSOR cursor = 0;
    // The cursor counts as shown while this is zero or more.
    int showCount = 0;
    // The position in this list is part of the handle given out, so entries must not be removed or
    // reordered while handles are in use. DefaultMetrics clears the list, after which the
    // numbering starts again.
    std::vector<std::string> loadedCursors;  // "TYPE/NAME", index + base = id
};

// The map owns the windows, and parent, owner, child, focus and capture links are handles rather
// than pointers. A Window keeps its address while others come and go, but a pointer to it dies
// when its entry is erased.
struct State {
    std::map<HWND, std::unique_ptr<Window>> windows;
    HWND nextId = kFirstWindow;
    std::vector<ClassRec> classes;
    HWND focus = 0, active = 0, capture = 0;
    SystemModel sys;
};

// Declared early for the helpers below. Those that run while the state is being built take it as a
// parameter instead, because calling S() from inside its own initializer would re-enter the
// static's construction.
State& S();

void DefaultMetrics(SystemModel& m) {
    // Metrics not set below read as 0, also after a reset that follows changes made by
    // SetSystemMetric.
    std::fill(std::begin(m.metrics), std::end(m.metrics), 0);
    auto set = [&](int i, int v) { m.metrics[i] = v; };
    set(SM_CXSCREEN, 1024);
    set(SM_CYSCREEN, 768);
    set(SM_CXVSCROLL, 16);
    set(SM_CYHSCROLL, 16);
    set(SM_CYVSCROLL, 16);
    set(SM_CYCAPTION, 19);
    set(SM_CXBORDER, 1);
    set(SM_CYBORDER, 1);
    set(SM_CXDLGFRAME, 3);
    set(SM_CYDLGFRAME, 3);
    set(9, 16);  // thumb sizes
    set(10, 16);
    set(SM_CXICON, 32);
    set(SM_CYICON, 32);
    set(SM_CXCURSOR, 32);
    set(SM_CYCURSOR, 32);
    set(SM_CYMENU, 19);
    set(SM_CXFULLSCREEN, 1024);
    set(SM_CYFULLSCREEN, 768 - 19);
    set(SM_CXMIN, 112);
    set(SM_CYMIN, 27);
    set(SM_CXSIZE, 18);
    set(SM_CYSIZE, 18);
    set(SM_CXFRAME, 4);
    set(SM_CYFRAME, 4);
    set(SM_CXMINTRACK, 112);
    set(SM_CYMINTRACK, 27);
    set(SM_CXDOUBLECLK, 4);
    set(SM_CYDOUBLECLK, 4);
    set(SM_CXEDGE, 2);
    set(SM_CYEDGE, 2);
    set(SM_CXSMICON, 16);
    set(SM_CYSMICON, 16);
    set(SM_CYSMCAPTION, 15);
    m.version = 5;  // 5.0, not the 95 family
    m.cursor = 0;
    m.showCount = 0;
    m.loadedCursors.clear();
    // The backend hears that no cursor is set and that the pointer is shown. On first use this
    // call happens inside the initializer of S(), so a backend must not call back into the window
    // functions from it.
    backend::Current().cursorChanged(0, true);
}

// Needs the metrics to be filled in first, since the desktop takes its size from them. Replaces an
// existing desktop entry, and with it the list of top-level windows.
void MakeDesktop(State& s) {
    auto d = std::make_unique<Window>();
    d->id = kDesktop;
    d->className = "#32769";
    d->proc = DefWindowProc;
    d->style = WS_VISIBLE | WS_POPUP;
    d->rect = RECT{0, 0, s.sys.metrics[SM_CXSCREEN], s.sys.metrics[SM_CYSCREEN]};
    s.windows[kDesktop] = std::move(d);
}

void RegisterSystemClasses(State& s) {
    // System classes go straight into the list, so RegisterClass finds them as duplicates: a
    // program cannot register its own "button", as names compare without regard to case.
    auto add = [&](const char* name, WNDPROC proc, UINT style) {
        ClassRec c;
        c.name = name;
        c.wc.lpszClassName = nullptr;
        c.wc.lpfnWndProc = proc;
        c.wc.style = style;
        c.system = true;
        s.classes.push_back(c);
    };
    add("BUTTON", detail::ButtonProc, CS_DBLCLKS);
    add("STATIC", detail::StaticProc, 0);
    add("EDIT", detail::EditProc, CS_DBLCLKS);
    add("LISTBOX", detail::ListBoxProc, CS_DBLCLKS);
    add("SCROLLBAR", detail::ScrollBarProc, 0);
    add("#32770", DefDlgProc, 0);
    add("MDICLIENT", detail::MDIClientProc, 0);
}

State& S() {
    // Built on first use and never deleted, so calls made during static construction or
    // destruction elsewhere still find it. The metrics come first because the desktop's rectangle
    // is read from them.
    static State* s = [] {
        auto* st = new State;
        DefaultMetrics(st->sys);
        MakeDesktop(*st);
        RegisterSystemClasses(*st);
        return st;
    }();
    return *s;
}

// Points into the class vector, so the result is valid only until a class is added or removed.
// CreateWindowEx finishes with it before sending its first message, whose handler could register
// classes.
ClassRec* FindClass(const char* name) {
    if (!name) return nullptr;
    for (auto& c : S().classes)
        if (strcasecmp(c.name.c_str(), name) == 0) return &c;
    return nullptr;
}

Window* Parent(const Window& w) { return detail::Find(w.parent); }
bool IsChildStyle(const Window& w) { return (w.style & WS_CHILD) != 0; }

// A child's menu value never adds a menu strip; NonClientInsets leaves it out for child windows.
void Insets(const Window& w, RECT* r) { detail::NonClientInsets(w.style, w.exStyle, w.menu != 0, IsChildStyle(w), r); }

// Screen position of a window's top-left corner and of its client origin.
POINT WindowOrigin(const Window& w) {
    // A window's rect is relative to its parent's client area, so each step up adds the parent's
    // position and its frame. A child at (10,20) in a top-level window at (100,50) with thick
    // frame and caption gets (10+100+4, 20+50+23), that is (114,93).
    POINT p{w.rect.left, w.rect.top};
    const Window* cur = &w;
    while (cur->id != kDesktop) {
        const Window* par = Parent(*cur);
        if (!par || par->id == kDesktop) break;
        RECT in;
        Insets(*par, &in);
        p.x += par->rect.left + in.left;
        p.y += par->rect.top + in.top;
        cur = par;
    }
    return p;
}

POINT ClientOrigin(const Window& w) {
    if (w.id == kDesktop) return POINT{0, 0};
    POINT p = WindowOrigin(w);
    RECT in;
    Insets(w, &in);
    p.x += in.left;
    p.y += in.top;
    return p;
}

// The right and bottom edges are outside, so two rectangles that touch never both contain the same
// point.
bool PtIn(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Climbs while the child style is set, so an owned popup is its own top-level window. Gives 0 for
// the desktop and for an unknown handle.
HWND TopLevelOf(HWND hwnd) {
    Window* w = detail::Find(hwnd);
    while (w && IsChildStyle(*w)) {
        Window* p = Parent(*w);
        if (!p || p->id == kDesktop) break;
        w = p;
    }
    return w && w->id != kDesktop ? w->id : 0;
}

void RemoveFromParent(Window& w) {
    if (Window* p = Parent(w)) {
        auto& c = p->children;
        c.erase(std::remove(c.begin(), c.end(), w.id), c.end());
    }
}

// Puts w among its siblings: at the front, or after `after` (a sibling).
void PlaceInZOrder(Window& w, HWND after) {
    Window* p = Parent(w);
    if (!p) return;
    auto& c = p->children;
    // The front of the list is the top of the z-order. Taking w out first keeps it in the list
    // once, wherever it lands.
    c.erase(std::remove(c.begin(), c.end(), w.id), c.end());
    if (after == HWND_BOTTOM) {
        c.push_back(w.id);
        return;
    }
    if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        // Skips the leading topmost siblings. With A and B topmost and C not, a plain window D
        // placed at the top gives A, B, D, C; a topmost D would go ahead of A.
        size_t at = 0;
        // Windows that are not topmost stay behind the topmost ones.
        if (!(w.exStyle & WS_EX_TOPMOST))
            while (at < c.size()) {
                Window* s = detail::Find(c[at]);
                if (!s || !(s->exStyle & WS_EX_TOPMOST)) break;
                ++at;
            }
        c.insert(c.begin() + long(at), w.id);
        return;
    }
    auto it = std::find(c.begin(), c.end(), after);
    // An `after` that is not a sibling puts the window at the very front, ahead of topmost ones
    // too.
    if (it == c.end())
        c.insert(c.begin(), w.id);
    else
        c.insert(it + 1, w.id);
}

// Marks the window and its visible descendants for repainting. The children are walked from a copy
// and looked up again one by one, so a change to the list on the way cannot upset the loop.
void InvalidateTree(HWND hwnd) {
    Window* w = detail::Find(hwnd);
    if (!w) return;
    InvalidateRect(hwnd, nullptr, TRUE);
    std::vector<HWND> kids = w->children;
    for (HWND k : kids) {
        Window* c = detail::Find(k);
        if (c && (c->style & WS_VISIBLE)) InvalidateTree(k);
    }
}

// The parent's client area under w (in the parent's client coordinates)
// needs repainting after w moved away or was hidden.
void ExposeBeneath(const Window& w, const RECT& area) {
    // Nothing is invalidated beneath a top-level window: the desktop has no content of its own to
    // repaint here.
    if (!IsChildStyle(w)) return;
    Window* p = Parent(w);
    if (p && p->id != kDesktop) InvalidateRect(p->id, &area, TRUE);
}

void Changed(HWND hwnd) { backend::Current().windowChanged(hwnd); }

bool ContainsFocus(HWND root) {
    HWND f = S().focus;
    return f && (f == root || IsChild(root, f));
}

}  // namespace

// ---- Internal ----
namespace detail {

// The pointer is good only until the window is destroyed. A window procedure may destroy any
// window, so callers look the handle up again after SendMessage instead of keeping the pointer.
Window* Find(HWND hwnd) {
    if (!hwnd) return nullptr;
    auto& m = S().windows;
    auto it = m.find(hwnd);
    return it == m.end() ? nullptr : it->second.get();
}

// The handles come in rising order, which is the order of creation and not the z-order.
std::vector<HWND> AllWindows() {
    std::vector<HWND> out;
    for (auto& [id, w] : S().windows)
        if (id != kDesktop) out.push_back(id);
    return out;
}

// A child is shown only if it and its ancestors up to the top-level window have WS_VISIBLE. The
// walk ends at the first window without the child style; an unknown handle or a broken parent
// chain gives false.
bool IsShown(HWND hwnd) {
    Window* w = Find(hwnd);
    while (w && w->id != kDesktop) {
        if (!(w->style & WS_VISIBLE)) return false;
        if (!IsChildStyle(*w)) return true;
        w = Parent(*w);
    }
    return w != nullptr;
}

void NonClientInsets(DWORD style, DWORD exStyle, bool menu, bool child, RECT* r) {
    const int* m = S().sys.metrics;
    *r = RECT{};
    // One frame applies, the widest first. The order matters because WS_CAPTION contains the bits
    // of both WS_BORDER and WS_DLGFRAME: a captioned window without a thick frame must get the
    // dialog frame of 3, not the border of 1.
    int fx = 0, fy = 0;
    if (style & WS_THICKFRAME) {
        fx = m[SM_CXFRAME];
        fy = m[SM_CYFRAME];
    } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
        fx = m[SM_CXDLGFRAME];
        fy = m[SM_CYDLGFRAME];
    } else if (style & WS_BORDER) {
        fx = m[SM_CXBORDER];
        fy = m[SM_CYBORDER];
    }
    r->left = r->right = fx;
    r->top = r->bottom = fy;
    // The whole mask is compared since WS_CAPTION is two bits, and a plain border must not count
    // as a caption. With the default metrics a thick frame, caption and menu give a top inset of 4
    // + 19 + 19 = 42.
    if ((style & WS_CAPTION) == WS_CAPTION) r->top += m[SM_CYCAPTION];
    if (menu && !child) r->top += m[SM_CYMENU];
}

// The result starts at (0,0) and is never negative, even when the frame is larger than the window.
// A 200 by 100 window with thick frame and caption has a client area of 192 by 73.
void ClientRectOf(const Window& w, RECT* out) {
    RECT in;
    Insets(w, &in);
    LONG cw = (w.rect.right - w.rect.left) - in.left - in.right;
    LONG ch = (w.rect.bottom - w.rect.top) - in.top - in.bottom;
    if (w.id == kDesktop) {
        cw = w.rect.right - w.rect.left;
        ch = w.rect.bottom - w.rect.top;
    }
    *out = RECT{0, 0, std::max<LONG>(cw, 0), std::max<LONG>(ch, 0)};
}

void ResetWindows() {
    State& s = S();
    // Destroy top-level windows front to back; children go with them.
    for (int guard = 0; guard < 100000; ++guard) {
        Window* d = Find(kDesktop);
        if (!d || d->children.empty()) break;
        HWND first = d->children.front();
        // A destroyed window removes itself from the desktop's list. One that refuses, being
        // already under destruction or unknown, is dropped by hand so the loop moves on. The guard
        // bounds the loop when procedures create new windows as others die.
        if (!DestroyWindow(first)) d->children.erase(d->children.begin());
    }
    // Handles start again from the first number, so a handle kept from before the reset may name a
    // new window. Registered classes stay.
    s.windows.clear();
    s.nextId = kFirstWindow;
    s.focus = s.active = s.capture = 0;
    DefaultMetrics(s.sys);
    MakeDesktop(s);
}

void ResetSystemModel() { DefaultMetrics(S().sys); }

}  // namespace detail

// ---- System values ----
int GetSystemMetrics(int index) {
    if (index < 0 || index >= SM_CMETRICS) return 0;
    return S().sys.metrics[index];
}

LONG GetDialogBaseUnits() { return MAKELONG(8, 16); }
UINT GetDoubleClickTime() { return 500; }

DWORD GetVersion() { return S().sys.version; }

// ---- Classes ----
ATOM RegisterClass(const WNDCLASS* wc) {
    // Fails on a missing name or procedure. CreateWindowEx can therefore take the procedure from a
    // class without checking it.
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) return 0;
    // A negative size would turn into an enormous one when CreateWindowEx converts it to size_t
    // for the extra bytes.
    if (wc->cbWndExtra < 0 || wc->cbWndExtra > 4096) return 0;
    if (ClassRec* c = FindClass(wc->lpszClassName)) {
        (void)c;
        return 0;  // already registered
    }
    ClassRec c;
    c.name = wc->lpszClassName;
    c.wc = *wc;
    // The record outlives the caller's strings, so the pointers copied with the structure are
    // dropped; the name lives in c.name.
    c.wc.lpszClassName = nullptr;
    c.wc.lpszMenuName = nullptr;
    S().classes.push_back(c);
    // The value is non-zero on success and comes from the number of classes. With the seven system
    // classes present, the first class registered gives 0xC000 + 8 = 0xC008.
    return ATOM(0xC000 + S().classes.size());
}

BOOL UnregisterClass(const char* className, HINSTANCE) {
    auto& v = S().classes;
    for (auto it = v.begin(); it != v.end(); ++it)
        if (!it->system && className && strcasecmp(it->name.c_str(), className) == 0) {
            // A class with a living window cannot go: SetClassLongPtr and GetClassLongPtr look the
            // class up by the window's class name. Returning right after the erase matters, as it
            // invalidates the iterator.
            for (auto& [id, w] : S().windows)
                if (strcasecmp(w->className.c_str(), className) == 0) return FALSE;
            v.erase(it);
            return TRUE;
        }
    return FALSE;
}

BOOL GetClassInfo(HINSTANCE, const char* className, WNDCLASS* out) {
    ClassRec* c = FindClass(className);
    if (!c || !out) return FALSE;
    *out = c->wc;
    // The stored record has no name pointer, so the caller gets its own string back and that
    // string must outlive its use of the structure.
    out->lpszClassName = className;
    return TRUE;
}

int GetClassName(HWND hwnd, char* out, int size) {
    Window* w = detail::Find(hwnd);
    if (!out || size <= 0) return 0;
    out[0] = 0;
    if (!w) return 0;
    // The size includes the ending zero: with room for 4, "BUTTON" becomes "BUT" and the result is
    // 3.
    int n = int(std::min<size_t>(w->className.size(), size_t(size - 1)));
    std::memcpy(out, w->className.data(), size_t(n));
    out[n] = 0;
    return n;
}

// Only the cursor of a class is read or changed; it changes for every
// window of the class.
LONG_PTR GetClassLongPtr(HWND hwnd, int index) {
    Window* w = detail::Find(hwnd);
    ClassRec* c = w ? FindClass(w->className.c_str()) : nullptr;
    return c && index == GCLP_HCURSOR ? LONG_PTR(c->wc.hCursor) : 0;
}

LONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value) {
    Window* w = detail::Find(hwnd);
    ClassRec* c = w ? FindClass(w->className.c_str()) : nullptr;
    if (!c || index != GCLP_HCURSOR) return 0;
    const HCURSOR old = c->wc.hCursor;
    c->wc.hCursor = HCURSOR(value);
    // Windows carry a copy of the class cursor for WM_SETCURSOR. The record serves windows created
    // later, and this loop brings the existing ones up to date.
    for (auto& [id, other] : S().windows)
        if (strcasecmp(other->className.c_str(), c->name.c_str()) == 0) other->classCursor = HCURSOR(value);
    return LONG_PTR(old);
}

// ---- Creation and destruction ----
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y, int w, int h,
                    HWND parent, HMENU menu, HINSTANCE inst, void* param) {
    State& s = S();
    ClassRec* cls = FindClass(className);
    if (!cls) return 0;
    const bool child = (style & WS_CHILD) != 0;
    // A child needs an existing parent other than the desktop. For other windows the parent
    // argument names an owner and may be 0, but if given it must exist.
    if (child && (!detail::Find(parent) || parent == kDesktop)) return 0;
    if (!child && parent && !detail::Find(parent)) return 0;

    const int* m = s.sys.metrics;
    // A default x decides y as well, whatever y was passed. On the 1024 by 768 screen a top-level
    // window starts at (128,128), and a default width gives 768 by 576. Children get zeros.
    if (x == CW_USEDEFAULT) x = y = child ? 0 : m[SM_CXSCREEN] / 8;
    if (w == CW_USEDEFAULT) {
        w = child ? 0 : m[SM_CXSCREEN] * 3 / 4;
        h = child ? 0 : m[SM_CYSCREEN] * 3 / 4;
    }
    auto win = std::make_unique<Window>();
    Window& nw = *win;
    nw.id = s.nextId++;
    nw.className = cls->name;
    nw.proc = cls->wc.lpfnWndProc;
    nw.classStyle = cls->wc.style;
    nw.classCursor = cls->wc.hCursor;
    // The window starts hidden even if visibility was asked for. ShowWindow sets the bit at the
    // end, so the show messages and the first invalidation come after WM_CREATE has succeeded.
    nw.style = style & ~WS_VISIBLE;
    nw.exStyle = exStyle;
    // A top-level window sits under the desktop and has an owner; a child has a parent and no
    // owner. The owner is raised to top level, so passing a button as parent makes the button's
    // main window the owner.
    nw.parent = child ? parent : kDesktop;
    nw.owner = child ? 0 : TopLevelOf(parent);
    nw.rect = RECT{x, y, x + std::max(w, 0), y + std::max(h, 0)};
    nw.text = title ? title : "";
    // The menu argument has two meanings: for a child it is the control's number, otherwise a menu
    // handle. DestroyWindow keeps to the same split when it destroys the menu.
    if (child)
        nw.ctrlId = LONG_PTR(menu);
    else
        nw.menu = menu;
    nw.instance = inst;
    nw.extra.assign(size_t(cls->wc.cbWndExtra), 0);
    HWND id = nw.id;
    // The window must be in the map and its parent's list before the first message, because
    // SendMessage and its handlers reach it by handle.
    s.windows[id] = std::move(win);
    // New children go to the back, so of two overlapping siblings the earlier one lies in front.
    // New top-level windows go to the front, behind topmost ones.
    if (child)
        detail::Find(parent)->children.push_back(id);
    else
        PlaceInZOrder(*detail::Find(id), HWND_TOP);

    // Lives on this stack frame, so a procedure may use the pointer only while it handles the two
    // creation messages.
    CREATESTRUCT cs;
    cs.lpCreateParams = param;
    cs.hInstance = inst;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = w;
    cs.cy = h;
    cs.x = x;
    cs.y = y;
    cs.style = LONG(style);
    cs.lpszName = title;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // A zero answer ends the creation. DefWindowProc answers TRUE, so a procedure that handles
    // WM_NCCREATE itself must return non-zero or pass it on. The failed window still receives its
    // destroy messages.
    if (!SendMessage(id, WM_NCCREATE, 0, LPARAM(&cs))) {
        DestroyWindow(id);
        return 0;
    }
    // Either handler may have destroyed the window, hence the checks around each message. For
    // WM_CREATE it is -1, not 0, that refuses.
    if (!IsWindow(id) || SendMessage(id, WM_CREATE, 0, LPARAM(&cs)) == -1) {
        DestroyWindow(id);
        return 0;
    }
    if (!IsWindow(id)) return 0;
    RECT cr;
    GetClientRect(id, &cr);
    SendMessage(id, WM_SIZE, SIZE_RESTORED, MAKELPARAM(WORD(cr.right), WORD(cr.bottom)));
    if (Window* cw = detail::Find(id)) {
        RECT in;
        Insets(*cw, &in);
        // WM_MOVE reports the client area's corner, not the frame's: a top-level window at
        // (100,50) with thick frame and caption reports (104,73).
        SendMessage(id, WM_MOVE, 0, MAKELPARAM(WORD(cw->rect.left + in.left), WORD(cw->rect.top + in.top)));
    }
    if (child && IsWindow(id)) SendMessage(parent, WM_PARENTNOTIFY, WM_CREATE, LPARAM(id));
    if (IsWindow(id) && (style & WS_VISIBLE)) ShowWindow(id, SW_SHOW);
    Changed(id);
    return IsWindow(id) ? id : 0;
}

HWND CreateWindow(const char* className, const char* title, DWORD style, int x, int y, int w, int h, HWND parent,
                  HMENU menu, HINSTANCE inst, void* param) {
    return CreateWindowEx(0, className, title, style, x, y, w, h, parent, menu, inst, param);
}

BOOL DestroyWindow(HWND hwnd) {
    State& s = S();
    Window* w = detail::Find(hwnd);
    if (!w || hwnd == kDesktop || w->destroying) return FALSE;
    // Set before any message goes out, so a handler that calls DestroyWindow on the same window
    // gets FALSE instead of starting a second destruction.
    w->destroying = true;
    const bool child = IsChildStyle(*w);
    const HWND parent = w->parent;
    // Dropping the visible bit first makes the window count as hidden during the messages that
    // follow. The parent is told to repaint the uncovered area while the rectangle is still known.
    if (w->style & WS_VISIBLE) {
        w->style &= ~WS_VISIBLE;
        ExposeBeneath(*w, w->rect);
    }
    if (child) SendMessage(parent, WM_PARENTNOTIFY, WM_DESTROY, LPARAM(hwnd));
    // Owned windows go first.
    std::vector<HWND> owned;
    // Collected first and destroyed afterwards, because each destruction erases from the map being
    // walked.
    for (auto& [id, o] : s.windows)
        if (o->owner == hwnd && !o->destroying) owned.push_back(id);
    for (HWND o : owned) DestroyWindow(o);
    // Done while the window still exists, so it receives WM_CAPTURECHANGED before WM_DESTROY.
    if (s.capture == hwnd) ReleaseCapture();
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    // The parent gets WM_DESTROY before its children do and can still read them in its handler.
    // WM_NCDESTROY follows when they are gone.
    if ((w = detail::Find(hwnd))) {
        std::vector<HWND> kids = w->children;
        for (HWND k : kids) DestroyWindow(k);
    }
    SendMessage(hwnd, WM_NCDESTROY, 0, 0);
    // Its menu goes with it.
    if ((w = detail::Find(hwnd)) && w->menu && !child) {
        DestroyMenu(w->menu);
        w->menu = 0;
    }
    // Handlers may have taken focus or capture again during the messages, so the handles are
    // cleared once more. No message is sent for it, as the window is past WM_NCDESTROY.
    if (s.focus == hwnd) s.focus = 0;
    if (s.active == hwnd) s.active = 0;
    if (s.capture == hwnd) s.capture = 0;
    detail::ForgetWindowInQueue(hwnd);
    detail::ForgetCaretOf(hwnd);
    if ((w = detail::Find(hwnd))) {
        // The parent's list must let go before the erase, which frees the Window and leaves w
        // invalid.
        RemoveFromParent(*w);
        s.windows.erase(hwnd);
    }
    // What was drawn in it goes with it.
    ReleaseWindowSurface(hwnd);
    Changed(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return detail::Find(hwnd) != nullptr; }

BOOL IsWindowVisible(HWND hwnd) { return detail::Find(hwnd) && detail::IsShown(hwnd); }

BOOL IsWindowEnabled(HWND hwnd) {
    Window* w = detail::Find(hwnd);
    return w && !(w->style & WS_DISABLED);
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = detail::Find(hwnd);
    if (!w || hwnd == kDesktop) return FALSE;
    BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    // Nothing changes and no WM_ENABLE is sent when the window is already in the requested state.
    // The result is the earlier disabled state: TRUE means the window was disabled.
    if (bool(enable) == !wasDisabled) return wasDisabled;
    if (enable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    // The focus leaves before WM_ENABLE is sent, also when a descendant holds it, so keys do not
    // go on to a disabled window.
    if (!enable && ContainsFocus(hwnd)) SetFocus(0);
    SendMessage(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled;
}

// A window is not its own child, and the walk stops at the first window without the child style,
// so an owned popup is not a child of its owner.
BOOL IsChild(HWND parent, HWND hwnd) {
    Window* w = detail::Find(hwnd);
    if (!w || !detail::Find(parent)) return FALSE;
    while (w && IsChildStyle(*w)) {
        if (w->parent == parent) return TRUE;
        w = Parent(*w);
    }
    return FALSE;
}

HWND GetDesktopWindow() {
    S();
    return kDesktop;
}

HWND GetParent(HWND hwnd) {
    Window* w = detail::Find(hwnd);
    if (!w || hwnd == kDesktop) return 0;
    // A top-level window reports its owner, or 0 without one, rather than the desktop it is listed
    // under.
    return IsChildStyle(*w) ? w->parent : w->owner;
}

HWND SetParent(HWND hwnd, HWND newParent) {
    Window* w = detail::Find(hwnd);
    if (!w || hwnd == kDesktop) return 0;
    // Refusing the window itself and its descendants keeps the parent links free of loops, which
    // the upward walks rely on to end.
    if (newParent && (!detail::Find(newParent) || newParent == hwnd || IsChild(hwnd, newParent))) return 0;
    HWND old = w->parent;
    // The removal reads w->parent, so it has to come before the new parent is stored. A window
    // moved to the desktop loses the child style and becomes top-level.
    RemoveFromParent(*w);
    w->parent = newParent ? newParent : kDesktop;
    if (w->parent == kDesktop) w->style &= ~WS_CHILD;
    PlaceInZOrder(*w, HWND_TOP);
    Changed(hwnd);
    return old;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
    Window* w = detail::Find(hwnd);
    if (!w) return 0;
    // Child and owner are answered before the search among siblings, so they also work for a
    // window that has none, such as the desktop. First and previous mean nearer the top of the
    // z-order.
    if (cmd == GW_CHILD) return w->children.empty() ? 0 : w->children.front();
    if (cmd == GW_OWNER) return w->owner;
    Window* p = Parent(*w);
    if (!p) return 0;
    const auto& c = p->children;
    auto it = std::find(c.begin(), c.end(), hwnd);
    if (it == c.end()) return 0;
    switch (cmd) {
    case GW_HWNDFIRST: return c.front();
    case GW_HWNDLAST: return c.back();
    case GW_HWNDNEXT: return it + 1 == c.end() ? 0 : *(it + 1);
    case GW_HWNDPREV: return it == c.begin() ? 0 : *(it - 1);
    default: return 0;
    }
}

HWND GetTopWindow(HWND hwnd) { return GetWindow(hwnd ? hwnd : GetDesktopWindow(), GW_CHILD); }

namespace {
// Takes screen coordinates and goes down front to back, so the first child hit hides those behind
// it. A point on the frame belongs to the window itself.
HWND DeepestAt(HWND hwnd, POINT screen) {
    Window* w = detail::Find(hwnd);
    if (!w) return 0;
    POINT o = ClientOrigin(*w);
    RECT cr;
    detail::ClientRectOf(*w, &cr);
    POINT local{screen.x - o.x, screen.y - o.y};
    if (!PtIn(cr, local)) return hwnd;
    for (HWND k : w->children) {
        Window* c = detail::Find(k);
        // Hidden and disabled children let the point through to what lies behind them or to the
        // parent. WindowFromPoint skips only hidden top-level windows, so a disabled one can still
        // be found.
        if (!c || !(c->style & WS_VISIBLE) || (c->style & WS_DISABLED)) continue;
        if (PtIn(c->rect, local)) return DeepestAt(k, screen);
    }
    return hwnd;
}
}  // namespace

HWND WindowFromPoint(POINT pt) {
    Window* d = detail::Find(GetDesktopWindow());
    for (HWND k : d->children) {
        Window* t = detail::Find(k);
        if (!t || !(t->style & WS_VISIBLE)) continue;
        // The desktop's client area begins at (0,0), so the rectangles of top-level windows can be
        // compared with a screen point directly.
        if (PtIn(t->rect, pt)) return DeepestAt(k, pt);
    }
    return kDesktop;
}

// Looks one level down, in the parent's client coordinates, and unlike WindowFromPoint also finds
// hidden and disabled children. A point outside the client area gives 0; one that hits no child
// gives the parent.
HWND ChildWindowFromPoint(HWND parent, POINT pt) {
    Window* w = detail::Find(parent);
    if (!w) return 0;
    RECT cr;
    detail::ClientRectOf(*w, &cr);
    if (!PtIn(cr, pt)) return 0;
    for (HWND k : w->children) {
        Window* c = detail::Find(k);
        if (c && PtIn(c->rect, pt)) return k;
    }
    return parent;
}

// ---- Window longs and procedures ----
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
    Window* w = detail::Find(hwnd);
    if (!w || hwnd == kDesktop) return 0;
    LONG_PTR old = 0;
    // A dialog's own slots use non-negative offsets, which would otherwise address the extra
    // bytes. They are tried first, and offsets that match none go on to the extra bytes.
    if (w->dialog && index >= 0) {
        switch (index) {
        case DWLP_MSGRESULT:
            old = w->dialog->msgResult;
            w->dialog->msgResult = value;
            return old;
        case DWLP_DLGPROC:
            old = reinterpret_cast<LONG_PTR>(w->dialog->proc);
            w->dialog->proc = reinterpret_cast<DLGPROC>(value);
            return old;
        case DWLP_USER:
            old = w->dialog->user;
            w->dialog->user = value;
            return old;
        default: break;
        }
    }
    switch (index) {
    case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWLP_HINSTANCE:
        old = LONG_PTR(w->instance);
        w->instance = HINSTANCE(value);
        return old;
    case GWLP_HWNDPARENT:
        old = LONG_PTR(w->owner);
        // Changes the owner of a top-level window, raised to its own top-level window. For a child
        // the value is ignored; SetParent moves children.
        if (!IsChildStyle(*w)) w->owner = TopLevelOf(HWND(value));
        return old;
    case GWLP_ID:
        old = w->ctrlId;
        w->ctrlId = value;
        return old;
    case GWL_STYLE:
        old = LONG_PTR(w->style);
        // Only the stored bits change: no message is sent and nothing is repainted or reordered.
        // After a frame style change, SetWindowPos with SWP_FRAMECHANGED sends WM_NCPAINT.
        w->style = DWORD(value);
        return old;
    case GWL_EXSTYLE:
        old = LONG_PTR(w->exStyle);
        w->exStyle = DWORD(value);
        return old;
    case GWLP_USERDATA:
        old = w->userData;
        w->userData = value;
        return old;
    default: break;
    }
    // The whole value must fit: with 16 extra bytes and an 8-byte LONG_PTR, offsets 0 to 8 are
    // accepted. An offset need not be aligned, which is why the bytes are copied with memcpy.
    // Other offsets return 0 and write nothing.
    if (index >= 0 && size_t(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        std::memcpy(w->extra.data() + index, &value, sizeof value);
    }
    return old;
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
    Window* w = detail::Find(hwnd);
    if (!w) return 0;
    if (w->dialog && index >= 0) {
        switch (index) {
        case DWLP_MSGRESULT: return w->dialog->msgResult;
        case DWLP_DLGPROC: return reinterpret_cast<LONG_PTR>(w->dialog->proc);
        case DWLP_USER: return w->dialog->user;
        default: break;
        }
    }
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return LONG_PTR(w->instance);
    case GWLP_HWNDPARENT: return LONG_PTR(IsChildStyle(*w) ? w->parent : w->owner);
    case GWLP_ID: return w->ctrlId;
    case GWL_STYLE: return LONG_PTR(w->style);
    case GWL_EXSTYLE: return LONG_PTR(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    default: break;
    }
    LONG_PTR v = 0;
    if (index >= 0 && size_t(index) + sizeof(LONG_PTR) <= w->extra.size())
        std::memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = detail::Find(hwnd);
    if (!w) return 0;
    // The menu bar sees each message first. When it handles one, its result is final and the cases
    // below do not run.
    if (LRESULT r = 0; detail::MenuBarMessage(hwnd, msg, wParam, lParam, &r)) return r;
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        if (cs && cs->lpszName) w->text = cs->lpszName;
        return TRUE;
    }
    case WM_SETTEXT: w->text = lParam ? reinterpret_cast<const char*>(lParam) : ""; return TRUE;
    case WM_GETTEXT: {
        char* out = reinterpret_cast<char*>(lParam);
        if (!out || wParam == 0) return 0;
        // wParam counts the ending zero, so a buffer of 4 gets "Hel" from "Hello" and the result
        // is 3. The zero case above keeps the subtraction from wrapping.
        size_t n = std::min(w->text.size(), size_t(wParam) - 1);
        std::memcpy(out, w->text.data(), n);
        out[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH: return LRESULT(w->text.size());
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint run even if PaintControl draws nothing, since this pair is what
        // marks the area as painted.
        HDC dc = BeginPaint(hwnd, &ps);
        detail::PaintControl(hwnd, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_NCHITTEST: {
        // The coordinates are read as signed, as a screen point may be negative. The point is then
        // tested against the frame and, converted, against the client area.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT wr;
        GetWindowRect(hwnd, &wr);
        if (!PtIn(wr, p)) return HTNOWHERE;
        ScreenToClient(hwnd, &p);
        RECT cr;
        detail::ClientRectOf(*w, &cr);
        if (PtIn(cr, p)) return HTCLIENT;
        // A negative client y means above the client area. With the window at (100,50), thick
        // frame and caption, the client area starts at (104,73), so the point (150,60) gives y =
        // -13 and counts as the caption.
        return (w->style & WS_CAPTION) == WS_CAPTION && p.y < 0 ? HTCAPTION : HTBORDER;
    }
    case WM_SETCURSOR: {
        // The parent may set the cursor for its children. If it uses this procedure too, the
        // question climbs to the top-level window first. The window is looked up again because
        // those handlers could have destroyed it.
        if (IsChildStyle(*w) && SendMessage(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
        w = detail::Find(hwnd);
        if (w && LOWORD(uintptr_t(lParam)) == HTCLIENT && w->classCursor) {
            SetCursor(w->classCursor);
            return TRUE;
        }
        return FALSE;
    }
    case WM_MOUSEACTIVATE:
        // A child's parent answers first.
        if (IsChildStyle(*w))
            if (LRESULT r = SendMessage(w->parent, WM_MOUSEACTIVATE, wParam, lParam)) return r;
        return MA_ACTIVATE;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_NCACTIVATE: return TRUE;
    case WM_ERASEBKGND: return 0;  // nothing drawn here: the owner of the surface paints
    case WM_SETFONT: w->font = HANDLE(wParam); return 0;
    case WM_GETFONT: return LRESULT(w->font);
    case WM_SYSCOMMAND:
        // The low four bits are masked off before comparing, so 0xF063 still counts as SC_CLOSE.
        if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(hwnd, WM_CLOSE, 0, 0);
        if ((wParam & 0xFFF0) == SC_MINIMIZE) ShowWindow(hwnd, SW_MINIMIZE);
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Alt+F4 closes the top-level window the keys go to.
        if (wParam == WPARAM(VK_F4) && GetKeyState(VK_MENU) < 0 && GetKeyState(VK_CONTROL) >= 0) {
            // A negative key state means the key is down, so this runs for Alt without Control.
            // Climbing from the focused control finds the window to close.
            HWND top = hwnd;
            while (GetWindowLongPtr(top, GWL_STYLE) & WS_CHILD) top = GetParent(top);
            // Posted rather than sent, so the key message is finished before the window can be
            // destroyed.
            if (top) PostMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_ACTIVATE:
        // A window that already holds the focus in one of its children keeps it there. SetFocus
        // does not activate again, because the active window was recorded before this message was
        // sent.
        if (LOWORD(wParam) != WA_INACTIVE && !ContainsFocus(hwnd)) SetFocus(hwnd);
        return 0;
    default: return 0;
    }
}

// ---- Geometry ----
BOOL GetClientRect(HWND hwnd, RECT* out) {
    Window* w = detail::Find(hwnd);
    if (!out) return FALSE;
    *out = RECT{};
    if (!w) return FALSE;
    detail::ClientRectOf(*w, out);
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* out) {
    Window* w = detail::Find(hwnd);
    if (!out) return FALSE;
    *out = RECT{};
    if (!w) return FALSE;
    // The stored rectangle is relative to the parent, so the corner is converted to the screen and
    // the size added to it.
    POINT o = WindowOrigin(*w);
    *out = RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
    return TRUE;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) return FALSE;
    RECT in;
    // The reverse of ClientRectOf: a client area of (0,0,300,200) with thick frame, caption and
    // menu becomes (-4,-42,304,204) under the default metrics.
    detail::NonClientInsets(style, exStyle, menu != 0, (style & WS_CHILD) != 0, &in);
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

namespace {
// The window's procedure may change a request to place, show or hide it.
void AskPositionChanging(HWND hwnd, HWND* after, int* x, int* y, int* w, int* h, UINT* flags) {
    // The procedure edits this copy and the results overwrite the caller's values, flags included.
    // It may also destroy the window, so the caller must look it up again afterwards.
    WINDOWPOS wp{hwnd, *after, *x, *y, *w, *h, *flags};
    SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, LPARAM(&wp));
    *after = wp.hwndInsertAfter;
    *x = wp.x;
    *y = wp.y;
    *w = wp.cx;
    *h = wp.cy;
    *flags = wp.flags;
}

// Declared here because SetWindowPos needs it with ask set to false: WM_WINDOWPOSCHANGING has been
// sent once and must not be sent again for the same request.
BOOL ShowOrHide(HWND hwnd, int cmd, bool ask);
}  // namespace

BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int w, int h, UINT flags) {
    Window* win = detail::Find(hwnd);
    if (!win || hwnd == kDesktop) return FALSE;
    AskPositionChanging(hwnd, &after, &x, &y, &w, &h, &flags);
    if (!(win = detail::Find(hwnd))) return FALSE;
    RECT old = win->rect;
    RECT nr = old;
    // The flags tested from here on are those the procedure left. A move keeps the old size, and
    // the size step below works from the possibly new corner, so the two combine in either mix.
    if (!(flags & SWP_NOMOVE)) {
        nr.right = x + (old.right - old.left);
        nr.bottom = y + (old.bottom - old.top);
        nr.left = x;
        nr.top = y;
    }
    if (!(flags & SWP_NOSIZE)) {
        nr.right = nr.left + std::max(w, 0);
        nr.bottom = nr.top + std::max(h, 0);
    }
    if (!(flags & SWP_NOZORDER)) {
        if (after == HWND_TOPMOST) win->exStyle |= WS_EX_TOPMOST;
        if (after == HWND_NOTOPMOST) win->exStyle &= ~WS_EX_TOPMOST;
        // A window placed after itself keeps its position. PlaceInZOrder would take it out of the
        // list and then not find it.
        if (after != hwnd) PlaceInZOrder(*win, after);
    }
    const bool moved = nr.left != old.left || nr.top != old.top;
    const bool sized = (nr.right - nr.left) != (old.right - old.left) || (nr.bottom - nr.top) != (old.bottom - old.top);
    win->rect = nr;
    if (sized && win->hasUpdate) {
        // What waits to be painted lies within the client area as it is now.
        RECT client;
        detail::ClientRectOf(*win, &client);
        // After shrinking, the waiting area could lie partly outside the client area. If nothing
        // of it is left, the window is noted as validated so that no paint stays pending for it.
        win->update = detail::IntersectRect(win->update, client);
        if (detail::RectEmpty(win->update)) detail::NoteWindowValidated(*win);
    }
    if ((moved || sized) && (win->style & WS_VISIBLE) && !(flags & SWP_NOREDRAW)) {
        // The parent repaints where the window was. The window's own content is marked only when
        // the size changed; a plain move does not invalidate it.
        ExposeBeneath(*win, old);
        if (sized) InvalidateTree(hwnd);
    }
    if (flags & SWP_FRAMECHANGED) SendMessage(hwnd, WM_NCPAINT, 1, 0);
    // From here the window is reached by handle alone, as each message may destroy it. WM_MOVE
    // comes before WM_SIZE, and each is sent only for a real change.
    if (moved && IsWindow(hwnd)) {
        RECT in;
        Insets(*detail::Find(hwnd), &in);
        SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(WORD(nr.left + in.left), WORD(nr.top + in.top)));
    }
    if (sized && IsWindow(hwnd)) {
        RECT cr;
        GetClientRect(hwnd, &cr);
        SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(WORD(cr.right), WORD(cr.bottom)));
    }
    if ((flags & SWP_SHOWWINDOW) && IsWindow(hwnd))
        ShowOrHide(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW, false);
    if ((flags & SWP_HIDEWINDOW) && IsWindow(hwnd)) ShowOrHide(hwnd, SW_HIDE, false);
    if (IsWindow(hwnd)) Changed(hwnd);
    return IsWindow(hwnd);
}

BOOL MoveWindow(HWND hwnd, int x, int y, int w, int h, BOOL repaint) {
    return SetWindowPos(hwnd, 0, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL ShowWindow(HWND hwnd, int cmd) { return ShowOrHide(hwnd, cmd, true); }

namespace {
BOOL ShowOrHide(HWND hwnd, int cmd, bool ask) {
    Window* w = detail::Find(hwnd);
    if (!w || hwnd == kDesktop) return FALSE;
    const BOOL was = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    // The procedure is asked only when visibility would really change, so showing a visible window
    // goes straight to the state bits and activation.
    if (ask && was != (cmd != SW_HIDE)) {
        HWND after = 0;
        int x = 0, y = 0, cx = 0, cy = 0;
        UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | (cmd == SW_HIDE ? SWP_HIDEWINDOW : SWP_SHOWWINDOW);
        AskPositionChanging(hwnd, &after, &x, &y, &cx, &cy, &flags);
        if (!(w = detail::Find(hwnd))) return was;
        // A procedure refuses to be shown by replacing SWP_SHOWWINDOW with SWP_HIDEWINDOW in the
        // flags. The window then stays as it was.
        if (cmd != SW_HIDE && (flags & SWP_HIDEWINDOW) && !(flags & SWP_SHOWWINDOW)) return was;
    }
    if (cmd == SW_HIDE) {
        if (!was) return was;
        // Sent while the window still counts as visible. The bit is cleared afterwards, and the
        // parent repaints the place it covered.
        SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
        if (!(w = detail::Find(hwnd))) return was;
        w->style &= ~WS_VISIBLE;
        ExposeBeneath(*w, w->rect);
        Changed(hwnd);
        return was;
    }
    // Minimizing and maximizing change only the style bits, which exclude each other. The
    // rectangle stays as it was.
    if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED)
        w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
    else if (cmd == SW_SHOWMAXIMIZED)
        w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
    else if (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL)
        w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    // The visible bit must be set before InvalidateTree and WM_NCPAINT, so that the painting they
    // ask for finds a shown window.
    if (!was) {
        SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
        if (!(w = detail::Find(hwnd))) return was;
        w->style |= WS_VISIBLE;
        InvalidateTree(hwnd);
        if (IsWindow(hwnd) && !IsChildStyle(*detail::Find(hwnd))) SendMessage(hwnd, WM_NCPAINT, 1, 0);
    }
    w = detail::Find(hwnd);
    // Only an enabled top-level window becomes active, and not for the commands that minimize it
    // or ask for no activation. SetWindowPos turns SWP_NOACTIVATE into SW_SHOWNA for this reason.
    if (w && !IsChildStyle(*w) && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_MINIMIZE &&
        cmd != SW_SHOWMINIMIZED && !(w->style & WS_DISABLED))
        SetActiveWindow(hwnd);
    if (IsWindow(hwnd)) Changed(hwnd);
    return was;
}
}  // namespace

BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL ClientToScreen(HWND hwnd, POINT* pt) {
    Window* w = detail::Find(hwnd);
    if (!w || !pt) return FALSE;
    POINT o = ClientOrigin(*w);
    pt->x += o.x;
    pt->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
    Window* w = detail::Find(hwnd);
    if (!w || !pt) return FALSE;
    POINT o = ClientOrigin(*w);
    pt->x -= o.x;
    pt->y -= o.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* pts, UINT count) {
    Window* f = from ? detail::Find(from) : detail::Find(kDesktop);
    Window* t = to ? detail::Find(to) : detail::Find(kDesktop);
    if (!f || !t) return 0;
    POINT a = ClientOrigin(*f), b = ClientOrigin(*t);
    // One offset serves for the whole array: from a client area at (104,73) to the desktop it is
    // (104,73). It is also returned, dx in the low word and dy in the high word, even when no
    // points are given.
    LONG dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; pts && i < count; ++i) {
        pts[i].x += dx;
        pts[i].y += dy;
    }
    return int(MAKELONG(WORD(dx), WORD(dy)));
}

// ---- Text ----
BOOL SetWindowText(HWND hwnd, const char* text) {
    if (!detail::Find(hwnd)) return FALSE;
    // Text is set and read through messages, so a window whose procedure keeps its own text can
    // answer for itself.
    return SendMessage(hwnd, WM_SETTEXT, 0, LPARAM(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowText(HWND hwnd, char* out, int size) {
    if (!out || size <= 0) return 0;
    // Leaves a valid empty string even if the window is unknown or its procedure writes nothing.
    out[0] = 0;
    if (!detail::Find(hwnd)) return 0;
    return int(SendMessage(hwnd, WM_GETTEXT, WPARAM(size), LPARAM(out)));
}

int GetWindowTextLength(HWND hwnd) {
    if (!detail::Find(hwnd)) return 0;
    return int(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// ---- Menu bar (the menus themselves live elsewhere) ----
HMENU GetMenu(HWND hwnd) {
    Window* w = detail::Find(hwnd);
    return w && !IsChildStyle(*w) ? w->menu : 0;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
    Window* w = detail::Find(hwnd);
    if (!w || IsChildStyle(*w) || hwnd == kDesktop) return FALSE;
    const bool had = w->menu != 0;
    // The earlier menu is detached but not destroyed, so it remains the caller's to free. The menu
    // attached at the end is destroyed with the window.
    w->menu = menu;
    // Gaining or losing the strip changes the client height by SM_CYMENU, so the window is told
    // its new size. Exchanging one menu for another leaves the size alone.
    if (had != (menu != 0)) {
        RECT cr;
        GetClientRect(hwnd, &cr);
        SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(WORD(cr.right), WORD(cr.bottom)));
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    DrawMenuBar(hwnd);
    return TRUE;
}

BOOL DrawMenuBar(HWND hwnd) {
    Window* w = detail::Find(hwnd);
    if (!w || IsChildStyle(*w)) return FALSE;
    SendMessage(hwnd, WM_NCPAINT, 1, 0);
    // The strip is drawn as the window is shown: a backend shows it anew.
    if (IsWindow(hwnd)) Changed(hwnd);
    return TRUE;
}

// ---- Focus, activation, capture ----
HWND SetFocus(HWND hwnd) {
    State& s = S();
    if (hwnd && (!detail::Find(hwnd) || hwnd == kDesktop)) return 0;
    const HWND prior = s.focus;
    if (hwnd == prior) return prior;
    if (hwnd) {
        // Activation may move the focus itself (to the top-level window).
        HWND top = TopLevelOf(hwnd);
        if (top && top != s.active) SetActiveWindow(top);
        if (!IsWindow(hwnd)) return prior;
    }
    // Activation may have moved the focus, so the current holder is read again: it is the one that
    // must get WM_KILLFOCUS. The result stays the holder from before the call.
    HWND old = s.focus;
    if (old == hwnd) return prior;
    // Stored before the messages, so GetFocus already gives the new window in the handlers. The
    // last test drops WM_SETFOCUS if the WM_KILLFOCUS handler moved the focus elsewhere.
    s.focus = hwnd;
    if (old && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, WPARAM(hwnd), 0);
    if (hwnd && IsWindow(hwnd) && s.focus == hwnd) SendMessage(hwnd, WM_SETFOCUS, WPARAM(old), 0);
    return prior;
}

HWND GetFocus() { return S().focus; }

HWND SetActiveWindow(HWND hwnd) { return detail::ActivateWindow(hwnd, WA_ACTIVE); }

HWND detail::ActivateWindow(HWND hwnd, WORD how) {
    State& s = S();
    HWND top = TopLevelOf(hwnd);
    if (!top) return 0;
    HWND old = s.active;
    if (top == old) return old;
    // Recorded before any message, so a nested activation of the same window returns at once. The
    // old window is told first, and the new one only if that handler did not activate another.
    s.active = top;
    if (old && IsWindow(old)) {
        SendMessage(old, WM_NCACTIVATE, FALSE, 0);
        SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), LPARAM(top));
    }
    if (IsWindow(top) && s.active == top) {
        SendMessage(top, WM_NCACTIVATE, TRUE, 0);
        SendMessage(top, WM_ACTIVATE, MAKEWPARAM(how, 0), LPARAM(old));
    }
    return old;
}

HWND GetActiveWindow() { return S().active; }
// SetActiveWindow returns the earlier active window, which is 0 when there was none, so the second
// test recognises success in that case.
BOOL SetForegroundWindow(HWND hwnd) { return SetActiveWindow(hwnd) || GetActiveWindow() == TopLevelOf(hwnd); }
HWND GetForegroundWindow() { return S().active; }

HWND SetCapture(HWND hwnd) {
    State& s = S();
    if (!detail::Find(hwnd) || hwnd == kDesktop) return 0;
    HWND old = s.capture;
    // The new holder is recorded before the old one is told. Capturing again for the same window
    // sends nothing.
    s.capture = hwnd;
    if (old && old != hwnd && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, LPARAM(hwnd));
    return old;
}

BOOL ReleaseCapture() {
    State& s = S();
    HWND old = s.capture;
    // Cleared before the message, so a handler that calls ReleaseCapture again finds no holder and
    // the message is not repeated.
    s.capture = 0;
    if (old && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() { return S().capture; }

// ---- Cursors and icons ----
namespace {
HANDLE LoadPointer(HINSTANCE inst, const char* name, const char* type) {
    if (!name) return 0;
    if (IS_INTRESOURCE(name)) {
        auto n = WORD(reinterpret_cast<uintptr_t>(name));
        // Only numbers in this range without a module are system pointers. Others are looked up as
        // resources under a textual name, so 5 becomes "#5".
        if (inst == 0 && n >= 32512 && n <= 32700) return kSystemCursorBase + n;
        char buf[16];
        snprintf(buf, sizeof buf, "#%u", unsigned(n));
        return LoadPointer(inst, buf, type);
    }
    size_t size = 0;
    if (!FindResourceData(type, name, &size)) return 0;
    std::string key = std::string(type) + "/" + name;
    // The upper-case key makes names that differ only in case share one entry. Loading a pointer
    // again gives the same handle; the first two distinct ones get 0x00030000 and 0x00030001.
    for (char& c : key) c = char(toupper(static_cast<unsigned char>(c)));
    auto& v = S().sys.loadedCursors;
    auto it = std::find(v.begin(), v.end(), key);
    if (it == v.end()) it = v.insert(v.end(), key);
    return kLibraryCursorBase + HANDLE(it - v.begin());
}
}  // namespace

bool backend::DescribePointer(HANDLE pointer, PointerName* out) {
    if (!out) return false;
    *out = PointerName{};
    if (pointer >= kSystemCursorBase + 32512 && pointer <= kSystemCursorBase + 32700) {
        out->systemId = WORD(pointer - kSystemCursorBase);
        return true;
    }
    const auto& v = S().sys.loadedCursors;
    // The lower bound is tested first so the subtraction cannot wrap, and the index must lie
    // within the list.
    if (pointer < kLibraryCursorBase || pointer - kLibraryCursorBase >= v.size()) return false;
    const std::string& key = v[pointer - kLibraryCursorBase];
    // The type is written before the first slash and contains none itself, so a slash in the
    // resource name stays in the name. The name comes back in upper case.
    const size_t slash = key.find('/');
    out->type = key.substr(0, slash);
    out->name = key.substr(slash + 1);
    return true;
}

HCURSOR LoadCursor(HINSTANCE inst, const char* name) { return LoadPointer(inst, name, "CURSOR"); }
HICON LoadIcon(HINSTANCE inst, const char* name) { return LoadPointer(inst, name, "ICON"); }

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = S().sys.cursor;
    S().sys.cursor = cursor;
    // The backend hears of real changes only, together with whether the pointer is shown at
    // present.
    if (old != cursor) backend::Current().cursorChanged(cursor, S().sys.showCount >= 0);
    return old;
}

HCURSOR GetCursor() { return S().sys.cursor; }

int ShowCursor(BOOL show) {
    int& n = S().sys.showCount;
    n += show ? 1 : -1;
    // Visibility turns between -1 and 0, so the backend is told only when the count arrives at one
    // of these. Hiding twice gives -2, and the first show after that still leaves the pointer
    // hidden.
    if (n == 0 || n == -1) backend::Current().cursorChanged(S().sys.cursor, n >= 0);
    return n;
}

// Shared pointers loaded from resources are never destroyed.
BOOL DestroyCursor(HCURSOR cursor) { return cursor != 0; }
BOOL DestroyIcon(HICON icon) { return icon != 0; }

void SetScreenSize(int width, int height) {
    auto& m = S().sys.metrics;
    // Screen metrics and desktop rectangle are changed together, since both answer for the screen
    // size. The full-screen height leaves out the caption: 600 gives 581. Existing windows are
    // neither moved nor told.
    m[SM_CXSCREEN] = m[SM_CXFULLSCREEN] = std::max(width, 1);
    m[SM_CYSCREEN] = std::max(height, 1);
    m[SM_CYFULLSCREEN] = std::max(height - m[SM_CYCAPTION], 1);
    detail::Find(kDesktop)->rect = RECT{0, 0, m[SM_CXSCREEN], m[SM_CYSCREEN]};
}

namespace testing {

void SetSystemMetric(int index, int value) {
    // Screen sizes take the longer way so that the desktop and the full-screen values follow.
    // Other metrics are simply stored, and an index out of range is ignored.
    if (index == SM_CXSCREEN) return SetScreenSize(value, GetSystemMetrics(SM_CYSCREEN));
    if (index == SM_CYSCREEN) return SetScreenSize(GetSystemMetrics(SM_CXSCREEN), value);
    if (index >= 0 && index < SM_CMETRICS) S().sys.metrics[index] = value;
}

void SetSystemVersion(int major, int minor, bool family95) {
    // The major number is in the lowest byte, the minor in the next, and the top bit marks the 95
    // family: 4, 10, true gives 0x80000A04.
    S().sys.version = DWORD(major & 0xFF) | (DWORD(minor & 0xFF) << 8) | (family95 ? 0x80000000u : 0);
}

int CursorShowCount() { return S().sys.showCount; }

void ResetWindowSystem() {
    detail::ResetMenuBar();
    detail::ResetMultiLineEdits();
    detail::ResetAccelerators();
    detail::ResetMDI();
    detail::ResetCaret();
    detail::ResetDialogs();
    detail::ForgetLastDialog();
    // Destroying the windows runs their procedures, which may still post messages. The queue is
    // therefore emptied after this step.
    detail::ResetWindows();
    detail::ResetQueue();
}

}  // namespace testing

}  // namespace win
