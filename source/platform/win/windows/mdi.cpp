// The MDI client window and the default procedures of the frame and of its
// children.
#include "platform/win/windows/mdi.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "platform/win/controls/menus.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/system_look.h"
#include "platform/win/windows/window.h"
#include "platform/win/windows/window_internal.h"

namespace win {

namespace {

// The style bits a child loses while maximized and gets back in RestoreChild.
constexpr DWORD kFrameStyles = WS_CAPTION | WS_THICKFRAME;

struct Client {
    HWND frame = 0;
    HMENU windowMenu = 0;
    int menuBase = -1;  // the window menu's own items, before the list
    UINT firstId = 0;
    std::vector<HWND> children;  // in the order they were made
    HWND active = 0;
    bool maximized = false;
    std::string frameTitle;   // while a child is maximized
    bool titleNamed = false;  // the frame's title names the maximized child
    int cascadeNext = 0;
};

struct Restore {
    DWORD style = 0;
    RECT rect{};
};

struct State {
    std::map<HWND, Client> clients;
    std::map<HWND, Restore> maximized;  // children: how they were before
};

State& S() {
    static auto* s = new State;
    return *s;
}

// Null for a window that is not a registered client, which callers test for. Map nodes do not
// move, so the pointer outlives changes to other clients and ends with this client's WM_NCDESTROY.
Client* ClientOf(HWND client) {
    auto it = S().clients.find(client);
    return it == S().clients.end() ? nullptr : &it->second;
}

HWND ClientWindowOf(HWND child) { return IsWindow(child) ? GetParent(child) : 0; }

std::string TextOf(HWND hwnd) {
    // One char more than the length, because GetWindowText counts the terminator in the size it is
    // given; the resize then cuts the string to the chars really copied.
    std::string s(size_t(GetWindowTextLength(hwnd)) + 1, '\0');
    s.resize(size_t(std::max(0, GetWindowText(hwnd, s.data(), int(s.size())))));
    return s;
}

RECT ClientArea(HWND client) {
    RECT r{};
    GetClientRect(client, &r);
    return r;
}

// A menu text shows "&" as a mnemonic mark: a title's own ones are doubled.
std::string MenuText(int n, const std::string& title) {
    std::string text = "&" + std::to_string(n) + " ";
    for (char c : title) {
        if (c == '&') text += '&';
        text += c;
    }
    // For example, 2 and "R&D" give "&2 R&&D", shown as "2 R&D" with the 2 as mnemonic.
    return text;
}

void RefreshMenu(HWND client) {
    Client* c = ClientOf(client);
    if (!c || !IsMenu(c->windowMenu)) return;
    // Counted once, at the first refresh, while the menu holds only its own items; counted later,
    // it would take in the list and the tail would grow instead of being replaced.
    if (c->menuBase < 0) c->menuBase = GetMenuItemCount(c->windowMenu);
    std::vector<detail::MenuTailEntry> entries;
    int n = 0;
    for (HWND child : c->children) {
        if (!IsWindow(child) || ++n > kMaxWindowMenuItems) break;
        if (entries.empty() && c->menuBase > 0) entries.push_back({});
        // The command id is read from the child window itself, so Renumber has to run before this
        // whenever the list of children has changed.
        entries.push_back({MenuText(n, TextOf(child)), UINT(GetWindowLongPtr(child, GWLP_ID)), child == c->active});
    }
    detail::ReplaceMenuTail(c->windowMenu, c->menuBase, entries);
    if (IsWindow(c->frame)) DrawMenuBar(c->frame);
}

void RefreshFrameTitle(HWND client) {
    Client* c = ClientOf(client);
    if (!c || !IsWindow(c->frame)) return;
    const bool named = c->maximized && c->active;
    // The frame's own title comes back only when a child's name was added to it.
    if (!named && !c->titleNamed) return;
    c->titleNamed = named;
    const std::string shown = named ? c->frameTitle + " - [" + TextOf(c->active) + "]" : c->frameTitle;
    // Goes straight to DefWindowProc and not through the frame's own procedure: there DefFrameProc
    // would take the joined text for the frame's own title and add the child's name again. A frame
    // "Editor" with the child "a.txt" reads "Editor - [a.txt]".
    if (TextOf(c->frame) != shown) DefWindowProc(c->frame, WM_SETTEXT, 0, LPARAM(shown.c_str()));
    DrawMenuBar(c->frame);
}

// Ids run from the first one in the order the children were made.
void Renumber(Client& c) {
    // An id minus firstId is the child's index in the list, which DefFrameProc relies on to find
    // the child of a menu command. With firstId 100 and three children, the ids are 100 to 102;
    // when the second goes, the third changes from 102 to 101.
    UINT id = c.firstId;
    for (HWND child : c.children) SetWindowLongPtr(child, GWLP_ID, LONG_PTR(id++));
}

void Maximize(HWND client, HWND child) {
    Client* c = ClientOf(client);
    if (!c || !IsWindow(child)) return;
    // Saved only when the child is not maximized yet. WM_SIZE of the client calls this again for
    // the same child, and saving then would replace its normal place with the maximized one.
    if (!S().maximized.count(child)) {
        Restore r;
        r.style = DWORD(GetWindowLongPtr(child, GWL_STYLE));
        GetWindowRect(child, &r.rect);
        POINT p{r.rect.left, r.rect.top};
        // GetWindowRect gives screen coordinates, but SetWindowPos takes a child's place relative
        // to its parent. With the client's origin at 200,100 on the screen, a child at 250,180 is
        // saved at 50,80.
        ScreenToClient(client, &p);
        r.rect = RECT{p.x, p.y, p.x + (r.rect.right - r.rect.left), p.y + (r.rect.bottom - r.rect.top)};
        S().maximized[child] = r;
        // Maximized, the child has no frame of its own: the frame's title names it.
        SetWindowLongPtr(child, GWL_STYLE, LONG_PTR((r.style & ~kFrameStyles) | WS_MAXIMIZE));
    }
    // Read only on the way into the maximized state; afterwards the frame's text may already carry
    // a child's name.
    if (!c->maximized) c->frameTitle = TextOf(c->frame);
    c->maximized = true;
    const RECT area = ClientArea(client);
    SetWindowPos(child, HWND_TOP, 0, 0, area.right, area.bottom, SWP_NOACTIVATE);
    RECT cr;
    GetClientRect(child, &cr);
    SendMessage(child, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(WORD(cr.right), WORD(cr.bottom)));
    RefreshFrameTitle(client);
}

// The child back to its place and frame.
void RestoreChild(HWND child) {
    auto it = S().maximized.find(child);
    if (it == S().maximized.end()) return;
    // A copy, since the erase that follows ends the map's entry.
    const Restore r = it->second;
    S().maximized.erase(it);
    if (!IsWindow(child)) return;
    // Only the frame bits come from the saved style; the rest is the child's current style, so
    // changes made while it was maximized are kept.
    SetWindowLongPtr(child, GWL_STYLE,
                     LONG_PTR((DWORD(GetWindowLongPtr(child, GWL_STYLE)) & ~WS_MAXIMIZE) | (r.style & kFrameStyles)));
    SetWindowPos(child, 0, r.rect.left, r.rect.top, r.rect.right - r.rect.left, r.rect.bottom - r.rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    InvalidateRect(child, nullptr, TRUE);
}

void RestoreAll(HWND client) {
    Client* c = ClientOf(client);
    if (!c) return;
    for (HWND child : c->children) RestoreChild(child);
    // Must be cleared before the title is refreshed, as that is what makes RefreshFrameTitle put
    // the frame's own text back.
    c->maximized = false;
    RefreshFrameTitle(client);
    InvalidateRect(client, nullptr, TRUE);
}

void Activate(HWND client, HWND child) {
    Client* c = ClientOf(client);
    if (!c) return;
    // A child still inside CreateWindowEx is not in the list yet, so an activation asked for that
    // early is dropped; Create activates it once it is listed. A child of 0 passes and leaves no
    // child active.
    if (child && std::find(c->children.begin(), c->children.end(), child) == c->children.end()) return;
    const HWND old = c->active;
    if (old == child) {
        // Nothing changes and no messages go out, but the focus still returns to the child if the
        // frame is the active window.
        if (child && GetActiveWindow() == c->frame) SetFocus(child);
        return;
    }
    // Set before the messages below, so a handler that asks for the active child gets the new one.
    c->active = child;
    if (child) {
        // A maximized child hands its state on to the one activated.
        if (c->maximized) {
            Maximize(client, child);
            RestoreChild(old);
        }
        SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    if (IsWindow(old)) {
        SendMessage(old, WM_NCACTIVATE, FALSE, 0);
        // Both children get the same pair, the one left in wParam and the one entered in lParam,
        // so a child tells which it is by comparing them with its own handle.
        SendMessage(old, WM_MDIACTIVATE, WPARAM(old), LPARAM(child));
    }
    if (IsWindow(child)) {
        SendMessage(child, WM_NCACTIVATE, TRUE, 0);
        SendMessage(child, WM_MDIACTIVATE, WPARAM(old), LPARAM(child));
        // The focus is not taken away from another active window, such as a dialog.
        if (GetActiveWindow() == c->frame || !GetActiveWindow()) SetFocus(child);
    }
    RefreshMenu(client);
    RefreshFrameTitle(client);
}

// The next (or previous) child in the order they lie, from the active one.
HWND Neighbour(HWND client, bool previous) {
    std::vector<HWND> order;
    for (HWND h = GetWindow(client, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (IsWindowVisible(h)) order.push_back(h);
    if (order.size() < 2) return 0;
    // The active one is in front: the next one lies behind it, the previous at the back.
    return previous ? order.back() : order[1];
}

HWND Create(HWND client, const MDICREATESTRUCT* mcs) {
    Client* c = ClientOf(client);
    if (!c || !mcs) return 0;
    const RECT area = ClientArea(client);
    const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    int x = mcs->x, y = mcs->y, w = mcs->cx, h = mcs->cy;
    if (x == CW_USEDEFAULT) {
        // Default places step down the diagonal within a quarter of the client's shorter side,
        // then start over. For an 800 by 600 client and a step of 24, 600 / 4 / 24 gives 6 places:
        // offsets 0 to 120, then 0 again. A default x also replaces y.
        const int places = std::max(1, int(std::min(area.right, area.bottom)) / 4 / std::max(step, 1));
        x = y = step * (c->cascadeNext++ % places);
    }
    if (w == CW_USEDEFAULT) {
        w = int(area.right) * 3 / 4;
        h = int(area.bottom) * 3 / 4;
    }
    // While a child is maximized, a new one takes over that state even if its own style does not
    // ask for it.
    const bool maximize = (mcs->style & WS_MAXIMIZE) || (c->maximized && c->active);
    const DWORD style = (mcs->style & ~(WS_MAXIMIZE | WS_POPUP)) | WS_CHILD | WS_CLIPSIBLINGS | WS_CAPTION |
                        WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    const UINT id = c->firstId + UINT(c->children.size());
    // Made without WS_VISIBLE, so it does not appear before it is listed and has its final size.
    // The MDICREATESTRUCT goes along as the creation parameter, where the child's WM_CREATE can
    // reach it.
    HWND child = CreateWindowEx(0, mcs->szClass, mcs->szTitle, style & ~WS_VISIBLE, x, y, w, h, client, HMENU(id),
                                mcs->hOwner, const_cast<MDICREATESTRUCT*>(mcs));
    // Creation runs the child's own handlers, which may have destroyed the client, so its entry is
    // looked up afresh.
    if (!child || !(c = ClientOf(client))) return 0;
    c->children.push_back(child);
    Renumber(*c);
    if (maximize) {
        c->maximized = true;
        if (!c->active) c->frameTitle = TextOf(c->frame);
        Maximize(client, child);
        RestoreChild(c->active);
    }
    ShowWindow(child, SW_SHOWNOACTIVATE);
    Activate(client, child);
    // The messages sent during activation may have destroyed the child by now.
    return IsWindow(child) ? child : 0;
}

// A child going away: out of the list, and the next one activated.
void Forget(HWND client, HWND child) {
    Client* c = ClientOf(client);
    if (!c) return;
    // A window that is not in the list, such as a control deeper down, ends here without any
    // change.
    auto it = std::find(c->children.begin(), c->children.end(), child);
    if (it == c->children.end()) return;
    c->children.erase(it);
    S().maximized.erase(child);
    Renumber(*c);
    if (c->active == child) {
        // Cleared before the next child is activated, so that Activate finds no old one and sends
        // no deactivation messages to the window being destroyed.
        c->active = 0;
        HWND next = 0;
        for (HWND h = GetWindow(client, GW_CHILD); h && !next; h = GetWindow(h, GW_HWNDNEXT))
            if (h != child && std::find(c->children.begin(), c->children.end(), h) != c->children.end()) next = h;
        if (next) {
            if (c->maximized) Maximize(client, next);
            Activate(client, next);
        }
    }
    if (c->children.empty()) {
        // With the last child gone the state ends too, so the refresh below gives the frame its
        // own title back, and default places start again at the corner.
        c->maximized = false;
        c->cascadeNext = 0;
    }
    RefreshMenu(client);
    RefreshFrameTitle(client);
}

// Children from the back to the front.
std::vector<HWND> BackToFront(HWND client) {
    std::vector<HWND> order;
    for (HWND h = GetWindow(client, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (IsWindowVisible(h) && ClientOf(client)) order.push_back(h);
    std::reverse(order.begin(), order.end());
    return order;
}

void Cascade(HWND client) {
    // Done first, so that the children have their frames back and the client no longer counts as
    // maximized when they are placed.
    RestoreAll(client);
    const std::vector<HWND> order = BackToFront(client);
    if (order.empty()) return;
    const RECT area = ClientArea(client);
    const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    const int n = int(order.size());
    // Sized so that the last window ends at the client's edge: at a width of 800, a step of 24 and
    // 4 windows, each is 800 - 72 = 728 wide and the last starts at 72. With many windows the
    // width stops shrinking at half the client's.
    const int w = std::max(int(area.right) - step * (n - 1), int(area.right) / 2);
    const int h = std::max(int(area.bottom) - step * (n - 1), int(area.bottom) / 2);
    for (int i = 0; i < n; ++i) {
        const int at = step * i;
        // Each one goes on top of those placed before it, so working from back to front keeps the
        // order they lay in.
        SetWindowPos(order[size_t(i)], HWND_TOP, at, at, w, h, SWP_NOACTIVATE);
    }
    // The next child with a default place carries on the diagonal after these.
    if (Client* c = ClientOf(client)) c->cascadeNext = n;
}

void Tile(HWND client, bool horizontal) {
    RestoreAll(client);
    std::vector<HWND> order = BackToFront(client);
    std::reverse(order.begin(), order.end());  // the front one first
    if (order.empty()) return;
    const RECT area = ClientArea(client);
    const int n = int(order.size());
    // A near-square grid: 5 windows give 3 columns and 2 rows, with 3 windows above and 2 below.
    // The horizontal form swaps them to 2 columns and 3 rows, holding 2, 2 and 1.
    int cols = int(std::ceil(std::sqrt(double(n))));
    int rows = (n + cols - 1) / cols;
    if (horizontal) std::swap(cols, rows);
    // Rounded up, so the last row holds at least one window and the division by inRow below is
    // never by zero.
    rows = (n + cols - 1) / cols;
    for (int i = 0; i < n; ++i) {
        const int col = i % cols, row = i / cols;
        // The last row shares its width among the windows it has.
        const int inRow = row == rows - 1 ? n - cols * (rows - 1) : cols;
        // Multiplying before dividing lets neighbours share an edge and leaves no gap at the end:
        // a width of 100 in 3 columns is cut at 0, 33, 66 and 100.
        const int left = int(area.right) * col / inRow, right = int(area.right) * (col + 1) / inRow;
        const int top = int(area.bottom) * row / rows, bottom = int(area.bottom) * (row + 1) / rows;
        SetWindowPos(order[size_t(i)], 0, left, top, right - left, bottom - top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// The close box at the right of a child's caption, on the screen.
bool InCloseBox(HWND child, POINT screen) {
    detail::Window* w = detail::Find(child);
    // WS_CAPTION is made of two bits, so it is compared whole; WS_BORDER alone would pass a plain
    // test for nonzero.
    if (!w || (w->style & WS_CAPTION) != WS_CAPTION || !(w->style & WS_SYSMENU)) return false;
    RECT outer, in;
    GetWindowRect(child, &outer);
    detail::NonClientInsets(w->style, w->exStyle, false, true, &in);
    const int height = GetSystemMetrics(SM_CYCAPTION);
    // The bottom inset is taken as the border above the caption as well. The box is a square as
    // wide as the caption is high: with a right edge of 300 and a height of 20 it covers x from
    // 280 to 299.
    const int top = outer.top + in.bottom, right = outer.right - in.right;
    return screen.x >= right - height && screen.x < right && screen.y >= top && screen.y < top + height;
}

}  // namespace

namespace detail {

LRESULT MDIClientProc(HWND client, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCT*>(lp);
        const auto* ccs = cs ? static_cast<const CLIENTCREATESTRUCT*>(cs->lpCreateParams) : nullptr;
        Client c;
        c.frame = GetParent(client);
        if (ccs) {
            c.windowMenu = ccs->hWindowMenu;
            c.firstId = ccs->idFirstChild;
        }
        // From here on ClientOf finds the window; the functions above do nothing for a client
        // without an entry.
        S().clients[client] = c;
        return 0;
    }
    case WM_NCDESTROY: S().clients.erase(client); return DefWindowProc(client, msg, wp, lp);
    case WM_MDICREATE: return LRESULT(Create(client, reinterpret_cast<const MDICREATESTRUCT*>(lp)));
    case WM_MDIDESTROY:
        // Only destroys the window. The list, the ids and the next active child are put right by
        // Forget, when WM_PARENTNOTIFY reports the destruction.
        if (IsChild(client, HWND(wp))) DestroyWindow(HWND(wp));
        return 0;
    case WM_MDIACTIVATE: Activate(client, HWND(wp)); return 0;
    case WM_MDIGETACTIVE: {
        Client* c = ClientOf(client);
        if (lp) *reinterpret_cast<BOOL*>(lp) = c && c->maximized && c->active ? TRUE : FALSE;
        return c ? LRESULT(c->active) : 0;
    }
    case WM_MDIMAXIMIZE:
        if (IsChild(client, HWND(wp))) {
            Maximize(client, HWND(wp));
            // Maximize has set the client's maximized state, so if another child was active,
            // Activate takes its handing-on path and restores that one.
            Activate(client, HWND(wp));
        }
        return 0;
    case WM_MDIRESTORE:
        if (Client* c = ClientOf(client); c && c->maximized) RestoreAll(client);
        return 0;
    case WM_MDINEXT: {
        Client* c = ClientOf(client);
        if (c && c->active) {
            const HWND was = c->active;
            if (HWND next = Neighbour(client, lp != 0)) {
                Activate(client, next);
                // Going on, the one left goes to the back, so that each comes in turn.
                if (!lp) SetWindowPos(was, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            }
        }
        return 0;
    }
    case WM_MDICASCADE: Cascade(client); return TRUE;
    case WM_MDITILE: Tile(client, (wp & MDITILE_HORIZONTAL) != 0); return TRUE;
    case WM_MDIREFRESHMENU: RefreshMenu(client); return 0;
    case WM_PARENTNOTIFY:
        if (LOWORD(wp) == WM_DESTROY) Forget(client, HWND(lp));
        return 0;
    case WM_SIZE:
        // The maximized child follows the client's new size; its saved place stays as it was.
        if (Client* c = ClientOf(client); c && c->maximized && c->active) Maximize(client, c->active);
        return 0;
    case WM_SETFOCUS:
        if (Client* c = ClientOf(client); c && IsWindow(c->active)) SetFocus(c->active);
        return 0;
    case WM_ERASEBKGND:
    case WM_PAINT: {
        // The empty workspace behind the children.
        PAINTSTRUCT ps;
        HDC dc = msg == WM_PAINT ? BeginPaint(client, &ps) : HDC(wp);
        RECT r = ClientArea(client);
        HBRUSH b = CreateSolidBrush(GetSysColor(COLOR_APPWORKSPACE));
        FillRect(dc, &r, b);
        DeleteObject(b);
        if (msg == WM_PAINT) EndPaint(client, &ps);
        return 1;
    }
    default: return DefWindowProc(client, msg, wp, lp);
    }
}

bool IsActiveMDIChild(HWND child) {
    Client* c = ClientOf(ClientWindowOf(child));
    return c && c->active == child && GetActiveWindow() == c->frame;
}

void ResetMDI() { S() = State{}; }

}  // namespace detail

HWND CreateMDIWindow(const char* className, const char* title, DWORD style, int x, int y, int width, int height,
                     HWND client, HINSTANCE inst, LPARAM param) {
    MDICREATESTRUCT mcs;
    mcs.szClass = className;
    mcs.szTitle = title;
    mcs.hOwner = inst;
    mcs.x = x;
    mcs.y = y;
    mcs.cx = width;
    mcs.cy = height;
    mcs.style = style;
    mcs.lParam = param;
    // SendMessage returns only after the client has handled the message, so the structure can live
    // on this stack.
    return HWND(SendMessage(client, WM_MDICREATE, 0, LPARAM(&mcs)));
}

LRESULT DefFrameProc(HWND frame, HWND client, UINT msg, WPARAM wp, LPARAM lp) {
    Client* c = ClientOf(client);
    switch (msg) {
    case WM_COMMAND:
        // A high word of 0 leaves out accelerators and control notifications. With firstId 100 and
        // three children, command 101 activates the second one; other commands go on to
        // DefWindowProc.
        if (c && HIWORD(wp) == 0 && LOWORD(wp) >= c->firstId && LOWORD(wp) < c->firstId + c->children.size()) {
            Activate(client, c->children[LOWORD(wp) - c->firstId]);
            return 0;
        }
        break;
    case WM_SIZE:
        if (IsWindow(client)) {
            RECT r;
            GetClientRect(frame, &r);
            MoveWindow(client, 0, 0, r.right, r.bottom, TRUE);
        }
        return 0;
    case WM_SETFOCUS:
        if (IsWindow(client)) SetFocus(client);
        return 0;
    case WM_NCACTIVATE:
        // The active child's caption follows the frame's.
        if (c && IsWindow(c->active)) InvalidateRect(client, nullptr, FALSE);
        break;
    case WM_SETTEXT:
        if (c && c->maximized) {
            // While a child is maximized, a new frame title is kept aside and shown with the
            // child's name added, so that restoring the child brings back the latest title.
            c->frameTitle = lp ? reinterpret_cast<const char*>(lp) : "";
            RefreshFrameTitle(client);
            return TRUE;
        }
        break;
    default: break;
    }
    return DefWindowProc(frame, msg, wp, lp);
}

LRESULT DefMDIChildProc(HWND child, UINT msg, WPARAM wp, LPARAM lp) {
    const HWND client = ClientWindowOf(child);
    switch (msg) {
    case WM_CHILDACTIVATE:
    case WM_MOUSEACTIVATE:
        SendMessage(client, WM_MDIACTIVATE, WPARAM(child), 0);
        return msg == WM_MOUSEACTIVATE ? MA_ACTIVATE : 0;
    case WM_NCLBUTTONDOWN: {
        SendMessage(client, WM_MDIACTIVATE, WPARAM(child), 0);
        const POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        // Posted, not sent, so that the child is not destroyed while it is still handling this
        // click.
        if (wp == WPARAM(HTCAPTION) && InCloseBox(child, pt)) PostMessage(child, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    }
    case WM_NCLBUTTONDBLCLK:
        if (wp == WPARAM(HTCAPTION)) PostMessage(child, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a WM_SYSCOMMAND value are used by the system and have to be masked
        // off before comparing.
        switch (wp & 0xFFF0) {
        case SC_CLOSE: SendMessage(child, WM_CLOSE, 0, 0); return 0;
        case SC_MAXIMIZE: SendMessage(client, WM_MDIMAXIMIZE, WPARAM(child), 0); return 0;
        case SC_RESTORE: SendMessage(client, WM_MDIRESTORE, WPARAM(child), 0); return 0;
        case SC_NEXTWINDOW: SendMessage(client, WM_MDINEXT, WPARAM(child), 0); return 0;
        case SC_PREVWINDOW: SendMessage(client, WM_MDINEXT, WPARAM(child), 1); return 0;
        case SC_MINIMIZE: return 0;  // no icons in this workspace
        default: break;
        }
        break;
    case WM_CLOSE: SendMessage(client, WM_MDIDESTROY, WPARAM(child), 0); return 0;
    case WM_SETTEXT: {
        // The new text must be stored first, since the menu and the frame's title read it back
        // from the window.
        const LRESULT r = DefWindowProc(child, msg, wp, lp);
        RefreshMenu(client);
        RefreshFrameTitle(client);
        if (GetParent(client)) InvalidateRect(client, nullptr, FALSE);
        return r;
    }
    default: break;
    }
    return DefWindowProc(child, msg, wp, lp);
}

BOOL TranslateMDISysAccel(HWND client, MSG* msg) {
    Client* c = ClientOf(client);
    if (!c || !msg || !IsWindow(c->active) || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    // Keys for windows outside the active child are left alone.
    if (msg->hwnd != c->active && !IsChild(c->active, msg->hwnd)) return FALSE;
    // Ctrl must be held and Alt must not.
    if (GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0) return FALSE;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    WPARAM command = 0;
    // Ctrl+F4 closes, and with Shift it is no accelerator. VK_F4 + 2 is F6, which like Tab goes to
    // the next child, or to the previous one with Shift.
    if (msg->wParam == WPARAM(VK_F4) && !shift)
        command = SC_CLOSE;
    else if (msg->wParam == WPARAM(VK_F4 + 2) || msg->wParam == WPARAM(VK_TAB))
        command = shift ? SC_PREVWINDOW : SC_NEXTWINDOW;
    if (!command) return FALSE;
    SendMessage(c->active, WM_SYSCOMMAND, command, 0);
    return TRUE;
}

}  // namespace win
