// The menu bar of a top-level window: drawn in the window's non-client strip
// in the system's look, and used as a person uses it. A press on a title
// opens its popup (a release on an item picks it, a drag moves through the
// titles and items); Alt with a title's letter opens that popup, Alt alone
// or F10 selects the bar; the arrows move, Enter or an item's letter picks,
// Escape closes a popup and then the bar. While a menu is open its loop
// takes the mouse and the keys and dispatches everything else; a pick posts
// the item's WM_COMMAND once the menu has closed.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/win/controls/menus.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/memory_dc.h"
#include "platform/win/drawing/system_look.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "platform/win/windows/window_internal.h"

namespace win {

namespace {

constexpr char kPopupClass[] = "#32768";
// Room around a title's text in the bar.
constexpr int kTitlePad = 7;
// A popup: its frame, the column for check marks on the left and for a
// submenu's arrow on the right, the gap before an accelerator's text.
constexpr int kPopupFrame = 3;
constexpr int kMarkColumn = 17;
constexpr int kArrowColumn = 17;
constexpr int kAcceleratorGap = 18;
constexpr int kSeparatorHeight = 9;
constexpr int kMinItemHeight = 18;

struct ItemText {
    std::string label;        // with its '&' marks
    std::string accelerator;  // after the tab
};

ItemText TextOf(HMENU menu, int position) {
    char buffer[512];
    const int n = GetMenuString(menu, UINT(position), buffer, sizeof buffer, MF_BYPOSITION);
    std::string text(buffer, size_t(std::max(n, 0)));
    ItemText t;
    const size_t tab = text.find('\t');
    t.label = text.substr(0, tab);
    if (tab != std::string::npos) t.accelerator = text.substr(tab + 1);
    return t;
}

// The letter after a single '&', lower case; 0 for none.
int Mnemonic(const std::string& label) {
    for (size_t i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != '&') continue;
        if (label[i + 1] == '&') {
            ++i;
            continue;
        }
        return std::tolower(static_cast<unsigned char>(label[i + 1]));
    }
    return 0;
}

std::string WithoutMarks(const std::string& label) {
    std::string out;
    for (size_t i = 0; i < label.size(); ++i) {
        if (label[i] == '&' && i + 1 < label.size()) ++i;
        out += label[i];
    }
    return out;
}

// A submenu's item count fills the state's high byte: its flags are the low one.
UINT StateOf(HMENU menu, int position) {
    const UINT state = GetMenuState(menu, UINT(position), MF_BYPOSITION);
    return state == 0xFFFFFFFFu ? 0 : (state & MF_POPUP) ? state & 0xFF : state;
}
bool IsSeparator(HMENU menu, int position) { return (StateOf(menu, position) & MF_SEPARATOR) != 0; }
bool IsGreyed(HMENU menu, int position) { return (StateOf(menu, position) & (MF_GRAYED | MF_DISABLED)) != 0; }

HFONT CreateMenuFont() {
    NONCLIENTMETRICS m;
    SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0);
    return CreateFontIndirect(&m.lfMenuFont);
}

// The menu font selected into a DC for the time it lives.
class MenuFont {
public:
    explicit MenuFont(HDC dc) : dc_(dc), font_(CreateMenuFont()), old_(SelectObject(dc_, font_)) {}
    ~MenuFont() {
        SelectObject(dc_, old_);
        DeleteObject(font_);
    }
    MenuFont(const MenuFont&) = delete;
    MenuFont& operator=(const MenuFont&) = delete;

private:
    HDC dc_;
    HFONT font_ = 0;
    HGDIOBJ old_ = 0;
};

// Text measured in a DC with the menu font selected.
int TextWidth(HDC dc, const std::string& label) {
    const std::string shown = WithoutMarks(label);
    SIZE size{};
    GetTextExtentPoint32(dc, shown.c_str(), int(shown.size()), &size);
    return int(size.cx);
}

int TextHeight(HDC dc) {
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    return int(tm.tmHeight);
}

// A memory DC to measure text in, with the menu font.
MemoryDC Measurer() {
    MemoryDC memory(0);
    memory.Take(CreateMenuFont());
    return memory;
}

// ---- Geometry ----

// The strip of a window with a menu, in screen coordinates: the client's
// width, the menu's height, right above the client area.
bool StripOnScreen(HWND hwnd, RECT* out) {
    detail::Window* w = detail::Find(hwnd);
    if (!w || !w->menu || (w->style & WS_CHILD)) return false;
    RECT client;
    detail::ClientRectOf(*w, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    const int height = GetSystemMetrics(SM_CYMENU);
    *out = RECT{origin.x, origin.y - height, origin.x + client.right, origin.y};
    return true;
}

// Each title's place in the strip (left edge at 0), measured in dc with the
// menu font; titles past the strip's right edge are cut off.
std::vector<RECT> TitleRects(HDC dc, HMENU bar, int stripWidth, int stripHeight) {
    std::vector<RECT> rects;
    int x = 0;
    for (int i = 0, n = GetMenuItemCount(bar); i < n; ++i) {
        const int width = TextWidth(dc, TextOf(bar, i).label) + 2 * kTitlePad;
        rects.push_back(RECT{x, 0, std::min(x + width, stripWidth), stripHeight});
        x += width;
    }
    return rects;
}

struct PopupLayout {
    int width = 0, height = 0;
    std::vector<RECT> items;  // in the popup's client coordinates
};

PopupLayout LayOut(HMENU menu) {
    PopupLayout p;
    const MemoryDC m = Measurer();
    const int itemHeight = std::max(TextHeight(m.get()) + 4, kMinItemHeight);
    int labels = 0, accelerators = 0;
    const int n = std::max(GetMenuItemCount(menu), 0);
    for (int i = 0; i < n; ++i) {
        if (IsSeparator(menu, i)) continue;
        const ItemText t = TextOf(menu, i);
        labels = std::max(labels, TextWidth(m.get(), t.label));
        if (!t.accelerator.empty()) accelerators = std::max(accelerators, TextWidth(m.get(), t.accelerator));
    }
    const int inner = kMarkColumn + labels + (accelerators ? kAcceleratorGap + accelerators : 0) + kArrowColumn;
    p.width = inner + 2 * kPopupFrame;
    int y = kPopupFrame;
    for (int i = 0; i < n; ++i) {
        const int h = IsSeparator(menu, i) ? kSeparatorHeight : itemHeight;
        p.items.push_back(RECT{kPopupFrame, y, kPopupFrame + inner, y + h});
        y += h;
    }
    p.height = y + kPopupFrame;
    return p;
}

// ---- Drawing ----

void Fill(HDC dc, const RECT& r, int colorIndex) {
    HBRUSH b = CreateSolidBrush(GetSysColor(colorIndex));
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// A one-pixel edge: top and left in one colour, bottom and right in the other.
void Edge(HDC dc, const RECT& r, int topLeft, int bottomRight) {
    Fill(dc, RECT{r.left, r.top, r.right, r.top + 1}, topLeft);
    Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, topLeft);
    Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

void Label(HDC dc, const std::string& text, RECT r, UINT format, int colorIndex) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(colorIndex));
    DrawText(dc, text.c_str(), int(text.size()), &r, format | DT_SINGLELINE | DT_VCENTER);
}

// The check mark: a tick in the item's left column.
void CheckMark(HDC dc, const RECT& item, int colorIndex) {
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(colorIndex));
    HGDIOBJ old = SelectObject(dc, pen);
    const int x = item.left + 4, y = (item.top + item.bottom) / 2;
    for (int dy = 0; dy < 3; ++dy) {
        MoveToEx(dc, x, y - 1 + dy, nullptr);
        LineTo(dc, x + 3, y + 2 + dy);
        LineTo(dc, x + 8, y - 3 + dy);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

// A submenu's arrow: a small triangle pointing right.
void SubmenuArrow(HDC dc, const RECT& item, int colorIndex) {
    const int x = item.right - kArrowColumn / 2 - 1, y = (item.top + item.bottom) / 2;
    for (int k = 0; k < 4; ++k) Fill(dc, RECT{x + k, y - 3 + k, x + k + 1, y + 4 - k}, colorIndex);
}

void DrawPopup(HDC dc, HMENU menu, const PopupLayout& p, int selected) {
    const RECT all{0, 0, p.width, p.height};
    Fill(dc, all, COLOR_MENU);
    Edge(dc, all, COLOR_BTNFACE, COLOR_WINDOWFRAME);
    Edge(dc, RECT{1, 1, p.width - 1, p.height - 1}, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
    MenuFont font(dc);
    for (int i = 0; i < int(p.items.size()); ++i) {
        const RECT& r = p.items[size_t(i)];
        if (IsSeparator(menu, i)) {
            const int y = (r.top + r.bottom) / 2 - 1;
            Fill(dc, RECT{r.left + 1, y, r.right - 1, y + 1}, COLOR_BTNSHADOW);
            Fill(dc, RECT{r.left + 1, y + 1, r.right - 1, y + 2}, COLOR_BTNHIGHLIGHT);
            continue;
        }
        const bool hot = i == selected;
        const UINT state = StateOf(menu, i);
        const int ink = (state & (MF_GRAYED | MF_DISABLED)) ? COLOR_GRAYTEXT
                        : hot                               ? COLOR_HIGHLIGHTTEXT
                                                            : COLOR_MENUTEXT;
        if (hot) Fill(dc, r, COLOR_HIGHLIGHT);
        const ItemText t = TextOf(menu, i);
        Label(dc, t.label, RECT{r.left + kMarkColumn, r.top, r.right - kArrowColumn, r.bottom}, DT_LEFT, ink);
        if (!t.accelerator.empty())
            Label(dc, t.accelerator, RECT{r.left, r.top, r.right - kArrowColumn, r.bottom}, DT_RIGHT | DT_NOPREFIX,
                  ink);
        if (state & MF_CHECKED) CheckMark(dc, r, ink);
        if (state & MF_POPUP) SubmenuArrow(dc, r, ink);
    }
}

// ---- Tracking ----

struct OpenPopup {
    HMENU menu = 0;
    HWND window = 0;
    int selected = -1;
    PopupLayout layout;
};

struct Tracker {
    HWND hwnd = 0;  // the window whose menu is open; 0 when none is
    HMENU bar = 0;
    int title = -1;                 // the selected title
    std::vector<OpenPopup> open;    // outermost first
    bool buttonDown = false;        // the left button is held
    bool pressedOpenTitle = false;  // the press was on the title already open
    bool done = false;
    bool picked = false;
    UINT command = 0;
};

struct BarState {
    Tracker t;
    HWND altAlone = 0;  // Alt went down on this window with no key since
};

BarState& B() {
    static auto* b = new BarState;
    return *b;
}

Tracker& T() { return B().t; }

HWND TopLevel(HWND hwnd) {
    detail::Window* w = detail::Find(hwnd);
    while (w && (w->style & WS_CHILD)) w = detail::Find(w->parent);
    return w && w->id != GetDesktopWindow() ? w->id : 0;
}

void ShowBar() {
    if (IsWindow(T().hwnd)) DrawMenuBar(T().hwnd);
}

void RepaintPopup(const OpenPopup& p) {
    if (!IsWindow(p.window)) return;
    InvalidateRect(p.window, nullptr, FALSE);
    UpdateWindow(p.window);
}

void CloseFrom(size_t level) {
    auto& open = T().open;
    while (open.size() > level) {
        const HWND w = open.back().window;
        open.pop_back();
        if (IsWindow(w)) DestroyWindow(w);
    }
}

LRESULT PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        for (const OpenPopup& p : T().open)
            if (p.window == hwnd) DrawPopup(dc, p.menu, p.layout, p.selected);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

void RegisterPopupClass() {
    WNDCLASS existing;
    if (GetClassInfo(0, kPopupClass, &existing)) return;
    WNDCLASS wc;
    wc.lpfnWndProc = PopupProc;
    wc.lpszClassName = kPopupClass;
    RegisterClass(&wc);
}

int FirstSelectable(HMENU menu, int from, int step) {
    const int n = GetMenuItemCount(menu);
    if (n <= 0) return -1;
    for (int k = 0, i = from; k < n; ++k, i = (i + step + n) % n)
        if (i >= 0 && i < n && !IsSeparator(menu, i)) return i;
    return -1;
}

// Opens menu as a popup with its top left at (x, y) on the screen, moved
// so that it stays on the screen (up to end at aboveY when there is no
// room below).
void Open(HMENU menu, int position, int x, int y, int aboveY, bool selectFirst) {
    Tracker& t = T();
    SendMessage(t.hwnd, WM_INITMENUPOPUP, WPARAM(menu), MAKELPARAM(WORD(position), 0));
    if (!IsMenu(menu) || T().done || GetMenuItemCount(menu) <= 0) return;
    RegisterPopupClass();
    const PopupLayout p = LayOut(menu);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    if (x + p.width > sw) x = std::max(0, sw - p.width);
    if (y + p.height > sh) y = std::max(0, aboveY - p.height);
    HWND window = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kPopupClass, "", WS_POPUP | WS_DISABLED, x, y,
                                 p.width, p.height, t.hwnd, 0, 0, nullptr);
    if (!window) return;
    T().open.push_back(OpenPopup{menu, window, selectFirst ? FirstSelectable(menu, 0, 1) : -1, p});
    ShowWindow(window, SW_SHOWNA);
    UpdateWindow(window);
}

bool StripRect(RECT* strip) { return StripOnScreen(T().hwnd, strip); }

// Selects a title; with openIt its popup opens under it (a greyed title's
// never does).
void SelectTitle(int title, bool openIt, bool selectFirst) {
    Tracker& t = T();
    CloseFrom(0);
    t.title = title;
    ShowBar();
    if (!openIt || title < 0 || IsGreyed(t.bar, title)) return;
    HMENU sub = GetSubMenu(t.bar, title);
    RECT strip;
    if (!sub || !StripRect(&strip)) return;
    const std::vector<RECT> titles =
        TitleRects(Measurer().get(), t.bar, strip.right - strip.left, strip.bottom - strip.top);
    if (size_t(title) >= titles.size()) return;
    Open(sub, title, strip.left + titles[size_t(title)].left, strip.bottom, strip.top, selectFirst);
}

// Opens the submenu of the selected item of popup level, beside it.
void OpenCascade(size_t level, bool selectFirst) {
    Tracker& t = T();
    if (level >= t.open.size()) return;
    const OpenPopup p = t.open[level];
    if (p.selected < 0 || IsGreyed(p.menu, p.selected)) return;
    HMENU sub = GetSubMenu(p.menu, p.selected);
    if (!sub) return;
    CloseFrom(level + 1);
    RECT at;
    GetWindowRect(p.window, &at);
    const RECT& item = p.layout.items[size_t(p.selected)];
    Open(sub, p.selected, at.right - kPopupFrame, at.top + item.top - kPopupFrame, at.top + item.bottom, selectFirst);
}

void SelectItem(size_t level, int item) {
    Tracker& t = T();
    if (level >= t.open.size() || t.open[level].selected == item) return;
    CloseFrom(level + 1);
    t.open[level].selected = item;
    RepaintPopup(t.open[level]);
}

// An item chosen: a command is picked and the menu closes; a submenu
// opens; a greyed item does nothing.
void Choose(size_t level, int item, bool byKey) {
    Tracker& t = T();
    if (level >= t.open.size() || item < 0) return;
    HMENU menu = t.open[level].menu;
    if (IsSeparator(menu, item) || IsGreyed(menu, item)) return;
    SelectItem(level, item);
    if (GetSubMenu(menu, item)) {
        OpenCascade(level, byKey);
        return;
    }
    t.command = GetMenuItemID(menu, item);
    t.picked = true;
    t.done = true;
}

struct Hit {
    enum Kind { Outside, Title, Item, Frame } kind = Outside;
    size_t level = 0;
    int index = -1;
};

Hit HitTest(POINT pt) {
    Tracker& t = T();
    Hit h;
    // The innermost popup lies on top.
    for (size_t level = t.open.size(); level-- > 0;) {
        RECT r;
        GetWindowRect(t.open[level].window, &r);
        if (pt.x < r.left || pt.x >= r.right || pt.y < r.top || pt.y >= r.bottom) continue;
        h.kind = Hit::Frame;
        h.level = level;
        const PopupLayout& p = t.open[level].layout;
        for (int i = 0; i < int(p.items.size()); ++i) {
            const RECT& ir = p.items[size_t(i)];
            const POINT local{pt.x - r.left, pt.y - r.top};
            if (local.x >= ir.left && local.x < ir.right && local.y >= ir.top && local.y < ir.bottom) {
                h.kind = Hit::Item;
                h.index = i;
            }
        }
        return h;
    }
    RECT strip;
    if (StripRect(&strip) && pt.x >= strip.left && pt.x < strip.right && pt.y >= strip.top && pt.y < strip.bottom) {
        const std::vector<RECT> titles =
            TitleRects(Measurer().get(), t.bar, strip.right - strip.left, strip.bottom - strip.top);
        for (int i = 0; i < int(titles.size()); ++i)
            if (pt.x - strip.left >= titles[size_t(i)].left && pt.x - strip.left < titles[size_t(i)].right) {
                h.kind = Hit::Title;
                h.index = i;
                return h;
            }
        h.kind = Hit::Frame;  // the bar past its last title
        h.level = SIZE_MAX;
    }
    return h;
}

void OnMouse(UINT msg, POINT pt) {
    Tracker& t = T();
    const Hit h = HitTest(pt);
    const bool press = msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK;
    const bool otherPress =
        msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDOWN || msg == WM_MBUTTONDBLCLK;
    if (press || otherPress) {
        if (h.kind == Hit::Outside) {
            t.done = true;  // a press elsewhere closes the menu and goes nowhere
            return;
        }
        if (otherPress) return;
        t.buttonDown = true;
        t.pressedOpenTitle = false;
        if (h.kind == Hit::Title) {
            if (h.index == t.title && !t.open.empty())
                t.pressedOpenTitle = true;
            else
                SelectTitle(h.index, true, false);
        } else if (h.kind == Hit::Item) {
            SelectItem(h.level, h.index);
        }
        return;
    }
    if (msg == WM_LBUTTONUP) {
        const bool wasDown = t.buttonDown;
        t.buttonDown = false;
        if (h.kind == Hit::Title && t.pressedOpenTitle && h.index == t.title) {
            t.done = true;
        } else if (h.kind == Hit::Item && wasDown) {
            Choose(h.level, h.index, false);
        }
        t.pressedOpenTitle = false;
        return;
    }
    if (msg != WM_MOUSEMOVE) return;
    if (h.kind == Hit::Title && h.index != t.title && (!t.open.empty() || t.buttonDown)) {
        SelectTitle(h.index, true, false);
    } else if (h.kind == Hit::Item) {
        SelectItem(h.level, h.index);
        if (GetSubMenu(t.open[h.level].menu, h.index)) OpenCascade(h.level, false);
    } else if (h.kind == Hit::Outside && !t.open.empty() && t.open.size() == 1) {
        SelectItem(0, -1);
    }
}

// The item of menu whose letter is c; -1 for none.
int ItemWithLetter(HMENU menu, int c) {
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i)
        if (!IsSeparator(menu, i) && Mnemonic(TextOf(menu, i).label) == c) return i;
    return -1;
}

int NextTitle(int step) {
    const int n = GetMenuItemCount(T().bar);
    return n <= 0 ? -1 : ((T().title < 0 ? 0 : T().title) + step + n) % n;
}

void OnKey(int vk) {
    Tracker& t = T();
    const bool popupOpen = !t.open.empty();
    switch (vk) {
    case VK_MENU:
    case VK_F10: t.done = true; return;
    case VK_ESCAPE:
        if (t.open.size() > 1)
            CloseFrom(t.open.size() - 1);
        else if (popupOpen)
            CloseFrom(0);
        else
            t.done = true;
        return;
    case VK_LEFT:
        if (t.open.size() > 1)
            CloseFrom(t.open.size() - 1);
        else
            SelectTitle(NextTitle(-1), popupOpen, true);
        return;
    case VK_RIGHT: {
        if (popupOpen) {
            const OpenPopup& in = t.open.back();
            if (in.selected >= 0 && GetSubMenu(in.menu, in.selected) && !IsGreyed(in.menu, in.selected)) {
                OpenCascade(t.open.size() - 1, true);
                return;
            }
        }
        SelectTitle(NextTitle(1), popupOpen, true);
        return;
    }
    case VK_UP:
    case VK_DOWN: {
        if (!popupOpen) {
            SelectTitle(t.title, true, true);
            return;
        }
        OpenPopup& in = t.open.back();
        const int step = vk == VK_DOWN ? 1 : -1;
        const int n = GetMenuItemCount(in.menu);
        const int from = in.selected < 0 ? (step > 0 ? 0 : n - 1) : (in.selected + step + n) % n;
        SelectItem(t.open.size() - 1, FirstSelectable(in.menu, from, step));
        return;
    }
    case VK_RETURN:
        if (!popupOpen)
            SelectTitle(t.title, true, true);
        else
            Choose(t.open.size() - 1, t.open.back().selected, true);
        return;
    default: break;
    }
    int c = 0;
    if (vk >= 'A' && vk <= 'Z') c = vk - 'A' + 'a';
    if (vk >= '0' && vk <= '9') c = vk;
    if (!c) return;
    if (!popupOpen) {
        const int title = ItemWithLetter(t.bar, c);
        if (title >= 0) SelectTitle(title, true, true);
        return;
    }
    const int item = ItemWithLetter(t.open.back().menu, c);
    if (item >= 0) Choose(t.open.size() - 1, item, true);
}

bool IsMouseMessage(UINT m) { return m >= WM_MOUSEFIRST && m <= WM_MOUSELAST; }
bool IsNonClientMouseMessage(UINT m) { return m >= WM_NCMOUSEMOVE && m <= WM_NCMOUSEMOVE + 9; }

// The menu's loop: until a pick, a close, or no more input can come.
void RunMenuLoop() {
    Tracker& t = T();
    const HWND hwnd = t.hwnd;
    while (!t.done) {
        if (!IsWindow(hwnd) || GetCapture() != hwnd || !IsMenu(t.bar)) break;
        MSG m;
        if (!detail::WaitMessage(&m, 0)) break;
        if (m.message == WM_QUIT) {
            PostQuitMessage(int(m.wParam));
            break;
        }
        if (IsMouseMessage(m.message)) {
            POINT pt{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
            ClientToScreen(m.hwnd, &pt);
            OnMouse(m.message, pt);
        } else if (IsNonClientMouseMessage(m.message)) {
            OnMouse(m.message + (WM_MOUSEMOVE - WM_NCMOUSEMOVE), POINT{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)});
        } else if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
            OnKey(int(m.wParam));
        } else if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP || m.message == WM_CHAR ||
                   m.message == WM_SYSCHAR) {
            // The menu has the keys while it is open.
        } else {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
}

// Opens hwnd's menu: at a title (its popup open or not), or by a press at
// a screen point; runs it to its end and posts the command picked.
void Track(HWND hwnd, int title, bool openIt, const POINT* press) {
    if (T().hwnd || !IsWindowEnabled(hwnd)) return;
    HMENU bar = GetMenu(hwnd);
    if (!bar || GetMenuItemCount(bar) <= 0) return;
    Tracker& t = T();
    t = Tracker{};
    t.hwnd = hwnd;
    t.bar = bar;
    SendMessage(hwnd, WM_INITMENU, WPARAM(bar), 0);
    if (IsWindow(hwnd) && GetMenu(hwnd) == bar) {
        SetCapture(hwnd);
        if (press) {
            OnMouse(WM_LBUTTONDOWN, *press);
            if (t.title < 0) t.done = true;  // the bar past its last title
        } else
            SelectTitle(title, openIt, true);
        RunMenuLoop();
    }
    CloseFrom(0);
    const bool picked = t.picked;
    const UINT command = t.command;
    if (GetCapture() == hwnd) ReleaseCapture();
    t = Tracker{};
    if (IsWindow(hwnd)) DrawMenuBar(hwnd);
    if (picked && IsWindow(hwnd)) PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(WORD(command), 0), 0);
}

// Alt with a letter (c) opens the popup of the title with that letter;
// Alt alone or F10 (c 0) selects the first title.
void TrackByKey(HWND hwnd, int c) {
    HMENU bar = GetMenu(hwnd);
    if (!bar) return;
    if (c == 0) return Track(hwnd, 0, false, nullptr);
    const int title = ItemWithLetter(bar, std::tolower(c));
    if (title >= 0) Track(hwnd, title, true, nullptr);
}

}  // namespace

void DrawMenuBarStrip(HWND hwnd, HDC dc, const RECT& strip) {
    Fill(dc, strip, COLOR_MENU);
    HMENU bar = GetMenu(hwnd);
    if (!bar) return;
    const Tracker& t = T();
    const int selected = t.hwnd == hwnd ? t.title : -1;
    MenuFont font(dc);
    const std::vector<RECT> titles = TitleRects(dc, bar, strip.right - strip.left, strip.bottom - strip.top);
    for (int i = 0; i < int(titles.size()); ++i) {
        RECT r = titles[size_t(i)];
        OffsetRect(&r, strip.left, strip.top);
        if (r.right <= r.left) continue;
        const bool hot = i == selected;
        if (hot) Fill(dc, r, COLOR_HIGHLIGHT);
        const int ink = IsGreyed(bar, i) ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
        Label(dc, TextOf(bar, i).label, r, DT_CENTER, ink);
    }
}

namespace detail {

bool MenuBarMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    *result = 0;
    switch (msg) {
    case WM_NCHITTEST: {
        RECT strip;
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (!StripOnScreen(hwnd, &strip) || pt.x < strip.left || pt.x >= strip.right || pt.y < strip.top ||
            pt.y >= strip.bottom)
            return false;
        *result = HTMENU;
        return true;
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        if (wParam != WPARAM(HTMENU)) return false;
        SendMessage(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU | WPARAM(HTMENU), lParam);
        return true;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_MOUSEMENU) {
            const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            Track(hwnd, -1, false, &pt);
            return true;
        }
        if ((wParam & 0xFFF0) == SC_KEYMENU) {
            TrackByKey(hwnd, int(lParam & 0xFF));
            return true;
        }
        return false;
    case WM_SYSKEYDOWN:
        if (wParam == WPARAM(VK_MENU)) {
            if (!(lParam & (LPARAM(1) << 30))) B().altAlone = TopLevel(hwnd);
            return true;
        }
        B().altAlone = 0;
        if (wParam == WPARAM(VK_F10)) {
            if (HWND top = TopLevel(hwnd)) SendMessage(top, WM_SYSCOMMAND, SC_KEYMENU, 0);
            return true;
        }
        return false;
    case WM_SYSKEYUP:
        if (wParam == WPARAM(VK_MENU) && B().altAlone && B().altAlone == TopLevel(hwnd)) {
            B().altAlone = 0;
            SendMessage(TopLevel(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
            return true;
        }
        return false;
    case WM_SYSCHAR:
        if (HWND top = TopLevel(hwnd)) SendMessage(top, WM_SYSCOMMAND, SC_KEYMENU, LPARAM(wParam));
        return true;
    default: return false;
    }
}

void ResetMenuBar() {
    B().t = Tracker{};
    B().altAlone = 0;
}

}  // namespace detail

namespace testing {

bool OpenItemRect(int position, RECT* screen) {
    if (T().open.empty() || position < 0) return false;
    const OpenPopup& p = T().open.back();
    if (size_t(position) >= p.layout.items.size()) return false;
    RECT at;
    GetWindowRect(p.window, &at);
    *screen = p.layout.items[size_t(position)];
    OffsetRect(screen, at.left, at.top);
    return true;
}

}  // namespace testing

}  // namespace win
