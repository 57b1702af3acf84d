// The desktop backend: every shown top-level window is an SDL window that
// shows its surface with its children's; SDL's mouse, keys, text and focus
// come in as outside input; the clock is the real one, the clipboard the
// X server's (clipboard_x11.cpp) and sound goes to SDL's audio device.
#include <algorithm>
#include <cctype>
#include <ctime>
#include <map>

#include "platform/midi/midi_alsa.h"
#include "platform/win/backend.h"
#include "platform/win/system/codepage.h"
#include "platform/win/controls/clipboard.h"
#include "platform/win/desktop/clipboard_x11.h"
#include "platform/win/desktop/desktop_caption_drag_sdl.h"
#include "platform/win/desktop/desktop_sdl.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/memory_dc.h"
#include "platform/win/windows/window_internal.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "platform/win/system/clock.h"

namespace win {

namespace detail {
bool ShowsNothing(HWND);
}

namespace {

using detail::Window;
namespace x11 = desktop::x11;

struct Shown {
    SDL_Window* sdl = nullptr;
    int width = 0, height = 0;
    POINT at{};
    std::string title;
    std::vector<uint32_t> last;  // what it shows, 0x00RRGGBB
};

// How soon after a window takes the keyboard SDL's report of the keys held
// down comes.
constexpr Uint32 kFocusReportMs = 5;

struct Desktop {
    bool up = false;
    Uint64 start = 0;
    std::map<HWND, Shown> shown;  // top-level windows
    std::vector<uint32_t> frame, part;
    bool polling = false;
    Uint32 focusGainedAt = 0;  // SDL ticks of the last window to take the keyboard
    // The character TranslateMessage makes of the last key pressed, which
    // SDL's text for the same press must not give a second time.
    int translated = -1;
    SDL_AudioDeviceID audio = 0;
    bool audioFailed = false;
    std::map<int, int> boxAnswers;  // token -> button
    int nextBox = 1;
    // The screen's own surface, shown over the whole display while a DC on
    // it is held.
    bool screenHeld = false;
    SDL_Window* screen = nullptr;
    std::vector<uint32_t> screenLast;
};

Desktop& D() {
    static auto* d = new Desktop;
    return *d;
}

DWORD Now() { return DWORD(SDL_GetTicks64() - D().start); }

// ---- Windows ----

bool IsChildWindow(const Window& w) { return (w.style & WS_CHILD) != 0; }

HWND TopLevelOf(HWND hwnd) {
    Window* w = detail::Find(hwnd);
    while (w && IsChildWindow(*w)) w = detail::Find(w->parent);
    return w && w->id != GetDesktopWindow() ? w->id : 0;
}

POINT ClientOriginOf(HWND hwnd) {
    POINT p{0, 0};
    ClientToScreen(hwnd, &p);
    return p;
}

// A child's frame and caption (a document window's) over frame, within clip.
void ComposeChildFrame(HWND child, POINT topOrigin, RECT clip, int frameWidth) {
    RECT outer;
    GetWindowRect(child, &outer);
    const int w = int(outer.right - outer.left), h = int(outer.bottom - outer.top);
    if (w <= 0 || h <= 0) return;
    MemoryDC memory(0);
    if (const uint8_t* pixels = desktop::TopDownSection(memory, w, h)) {
        detail::DrawNonClientArea(child, memory.get(), POINT{-outer.left, -outer.top});
        const LONG x = outer.left - topOrigin.x, y = outer.top - topOrigin.y;
        const RECT area = detail::IntersectRect(clip, RECT{x, y, x + w, y + h});
        // The client area is the child's own surface's: only the frame round it is copied.
        RECT in;
        const Window* cw = detail::Find(child);
        detail::NonClientInsets(cw->style, cw->exStyle, false, true, &in);
        for (LONG row = area.top; row < area.bottom; ++row)
            for (LONG col = area.left; col < area.right; ++col) {
                if (row >= y + in.top && row < y + h - in.bottom && col >= x + in.left && col < x + w - in.right)
                    col = x + w - in.right;
                if (col >= area.right) break;
                const uint8_t* p = pixels + (size_t(row - y) * size_t(w) + size_t(col - x)) * 4;
                D().frame[size_t(row) * frameWidth + size_t(col)] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            }
    }
}

// Draws the shown children of parent (back to front, each within clip, in
// the top-level window's client coordinates) over frame.
void ComposeChildren(HWND parent, POINT topOrigin, RECT clip, int frameWidth) {
    Window* p = detail::Find(parent);
    if (!p) return;
    const std::vector<HWND> kids = p->children;
    auto& part = D().part;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        Window* c = detail::Find(*it);
        if (!c || !(c->style & WS_VISIBLE) || !IsChildWindow(*c)) continue;
        if (detail::HasCaptionFrame(*it)) ComposeChildFrame(*it, topOrigin, clip, frameWidth);
        const POINT o = ClientOriginOf(*it);
        const LONG x = o.x - topOrigin.x, y = o.y - topOrigin.y;
        RECT client;
        detail::ClientRectOf(*c, &client);
        const RECT area = detail::IntersectRect(clip, RECT{x, y, x + client.right, y + client.bottom});
        if (detail::RectEmpty(area)) continue;
        int cw = 0, ch = 0;
        if (!detail::ShowsNothing(*it) && CopyWindowPixels(*it, &part, &cw, &ch)) {
            const LONG right = std::min<LONG>(area.right, x + cw), bottom = std::min<LONG>(area.bottom, y + ch);
            for (LONG row = area.top; row < bottom; ++row)
                if (right > area.left)
                    std::copy_n(&part[size_t(row - y) * cw + size_t(area.left - x)], size_t(right - area.left),
                                &D().frame[size_t(row) * frameWidth + size_t(area.left)]);
        }
        ComposeChildren(*it, topOrigin, area, frameWidth);
    }
}

// The top-level window's client area as shown: its surface with its
// children's over it.
bool Compose(HWND top, int* width, int* height) {
    auto& frame = D().frame;
    if (!CopyWindowPixels(top, &frame, width, height)) {
        // Not drawn yet: the surface comes into being white.
        HDC dc = GetDC(top);
        if (dc) ReleaseDC(top, dc);
        if (!CopyWindowPixels(top, &frame, width, height)) return false;
    }
    ComposeChildren(top, ClientOriginOf(top), RECT{0, 0, *width, *height}, *width);
    desktop::AddMenuStrip(top, &frame, *width, height);
    return true;
}

// Puts the frame (w x h, 0x00RRGGBB) on the SDL window.
bool Blit(SDL_Window* sdl, const std::vector<uint32_t>& frame, int w, int h) {
    SDL_Surface* surface = SDL_GetWindowSurface(sdl);
    if (!surface) return false;
    const int cw = std::min(w, surface->w), ch = std::min(h, surface->h);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    if (cw > 0 && ch > 0)
        SDL_ConvertPixels(cw, ch, SDL_PIXELFORMAT_RGB888, frame.data(), w * 4, surface->format->format, surface->pixels,
                          surface->pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(sdl);
    return true;
}

// Puts the composed frame on the SDL window; unless forced, only when it
// differs from what the window shows.
void Present(HWND top, bool force) {
    auto it = D().shown.find(top);
    if (it == D().shown.end()) return;
    Shown& s = it->second;
    int w = 0, h = 0;
    if (!Compose(top, &w, &h)) return;
    if (!force && w == s.width && h == s.height && D().frame == s.last) return;
    if (!Blit(s.sdl, D().frame, w, h)) return;
    s.width = w;
    s.height = h;
    s.last.swap(D().frame);
}

// ---- The screen's own surface ----

void HideScreen() {
    if (D().screen) SDL_DestroyWindow(D().screen);
    D().screen = nullptr;
    D().screenLast.clear();
}

// What is drawn on the screen (a full-screen transition) covers the whole
// display above every window, in a borderless window made at the first
// wait: a DC taken on the screen and let go without waiting (to read it)
// shows nothing.
void PresentScreen() {
    if (!D().screenHeld) return;
    int w = 0, h = 0;
    if (!CopyWindowPixels(0, &D().frame, &w, &h)) return;
    if (!D().screen) {
        D().screen = SDL_CreateWindow("", 0, 0, w, h,
                                      SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR);
        if (!D().screen) return;
        SDL_RaiseWindow(D().screen);
    }
    if (D().frame == D().screenLast) return;
    if (Blit(D().screen, D().frame, w, h)) D().screenLast.swap(D().frame);
}

void ScreenHeld(bool held) {
    D().screenHeld = held;
    if (!held) HideScreen();
}

void PresentAll() {
    for (auto& [hwnd, s] : D().shown) Present(hwnd, false);
    PresentScreen();
}

void Forget(std::map<HWND, Shown>::iterator it) {
    SDL_DestroyWindow(it->second.sdl);
    D().shown.erase(it);
}

std::string& UntitledName() {
    static auto* name = new std::string;
    return *name;
}

// A window without a title is shown under the program's name.
std::string TitleOf(const Window& w) { return cp1252::ToUtf8(w.text.empty() ? UntitledName() : w.text); }

// Makes the SDL side of a top-level window match it: made when it shows,
// moved, sized and titled as it is, gone when it is hidden or destroyed.
void SyncTopLevel(HWND hwnd) {
    auto it = D().shown.find(hwnd);
    Window* w = detail::Find(hwnd);
    RECT client{};
    if (w) detail::ClientRectOf(*w, &client);
    // A window minimized before it was ever shown waits to be restored.
    const bool wanted = w && detail::IsShown(hwnd) && client.right > 0 && client.bottom > 0 &&
                        (!(w->style & WS_MINIMIZE) || it != D().shown.end());
    if (!wanted) {
        if (it != D().shown.end()) Forget(it);
        return;
    }
    if (it != D().shown.end() && desktop::FollowMinimized(hwnd, it->second.sdl)) return;
    const POINT at = desktop::ShownOrigin(hwnd);
    const int shownHeight = client.bottom + desktop::MenuStripHeight(hwnd);
    if (it == D().shown.end()) {
        const Uint32 flags = desktop::FrameFlags(hwnd);
        SDL_Window* sdl =
            desktop::MakeSdlWindow(hwnd, TitleOf(*w).c_str(), at.x, at.y, client.right, shownHeight, flags);
        if (!sdl) return;
        if (flags & SDL_WINDOW_BORDERLESS) desktop::AllowCaptionDrag(sdl, hwnd);
        Shown s;
        s.sdl = sdl;
        s.at = at;
        s.title = w->text;
        it = D().shown.emplace(hwnd, std::move(s)).first;
        if (SDL_Window* owner = desktop::SdlWindowOf(TopLevelOf(w->owner)); owner && !desktop::IsMenuPopup(hwnd))
            SDL_SetWindowModalFor(sdl, owner);
        desktop::FrameMade(hwnd, sdl);
    }
    Shown& s = it->second;
    if (at.x != s.at.x || at.y != s.at.y) {
        SDL_SetWindowPosition(s.sdl, at.x, at.y);
        s.at = at;
    }
    int sw = 0, sh = 0;
    SDL_GetWindowSize(s.sdl, &sw, &sh);
    if (sw != client.right || sh != shownHeight) SDL_SetWindowSize(s.sdl, client.right, shownHeight);
    if (s.title != w->text) {
        SDL_SetWindowTitle(s.sdl, TitleOf(*w).c_str());
        s.title = w->text;
    }
    Present(hwnd, true);
}

void WindowChanged(HWND hwnd) {
    if (!D().up) return;
    Window* w = detail::Find(hwnd);
    if (w && IsChildWindow(*w)) {
        if (HWND top = TopLevelOf(hwnd)) Present(top, true);
        return;
    }
    SyncTopLevel(hwnd);
    // Windows it owns show and hide with it.
    for (HWND other : detail::AllWindows())
        if (Window* o = detail::Find(other); o && o->owner == hwnd && !IsChildWindow(*o)) SyncTopLevel(other);
    desktop::Restack();
}

void WindowPainted(HWND hwnd) {
    if (!D().up) return;
    if (HWND top = TopLevelOf(hwnd)) Present(top, true);
}

// Windows destroyed or hidden without a word go at the next wait.
void DropStale() {
    for (auto it = D().shown.begin(); it != D().shown.end();) {
        auto next = std::next(it);
        if (!IsWindow(it->first) || !detail::IsShown(it->first)) Forget(it);
        it = next;
    }
}

HWND HwndOf(Uint32 windowId) {
    SDL_Window* sdl = SDL_GetWindowFromID(windowId);
    for (auto& [hwnd, s] : D().shown)
        if (s.sdl == sdl) return hwnd;
    return 0;
}

// ---- Input ----

int VirtualKeyOf(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return 'A' + int(k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return '0' + int(k - SDLK_0);
    if (k >= SDLK_F1 && k <= SDLK_F12) return VK_F1 + int(k - SDLK_F1);
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return 0x61 + int(k - SDLK_KP_1);  // the keypad's digits
    switch (k) {
    case SDLK_KP_0: return 0x60;
    case SDLK_KP_MULTIPLY: return 0x6A;
    case SDLK_KP_PLUS: return 0x6B;
    case SDLK_KP_MINUS: return 0x6D;
    case SDLK_KP_PERIOD: return 0x6E;
    case SDLK_KP_DIVIDE: return 0x6F;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_PAUSE: return 0x13;
    case SDLK_CAPSLOCK: return 0x14;
    case SDLK_SEMICOLON: return 0xBA;
    case SDLK_EQUALS: return 0xBB;
    case SDLK_COMMA: return 0xBC;
    case SDLK_MINUS: return 0xBD;
    case SDLK_PERIOD: return 0xBE;
    case SDLK_SLASH: return 0xBF;
    case SDLK_BACKQUOTE: return 0xC0;
    case SDLK_LEFTBRACKET: return 0xDB;
    case SDLK_BACKSLASH: return 0xDC;
    case SDLK_RIGHTBRACKET: return 0xDD;
    case SDLK_QUOTE: return 0xDE;
    default: return 0;
    }
}

// The character TranslateMessage makes of a key press, -1 for none.
int TranslatedChar(int vk) {
    const bool shift = GetAsyncKeyState(VK_SHIFT) < 0, ctrl = GetAsyncKeyState(VK_CONTROL) < 0;
    if (vk >= 'A' && vk <= 'Z') return ctrl ? -1 : std::tolower(vk);
    if (vk >= '0' && vk <= '9') return shift ? -1 : vk;
    return vk == VK_SPACE ? vk : -1;
}

// The next character of UTF-8 text in the code page, -1 for one that has
// no form in it; false at the end.
bool NextChar(const std::string& utf8, size_t* at, int* c) {
    if (*at >= utf8.size()) return false;
    const unsigned char lead = uint8_t(utf8[*at]);
    const size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    std::string one;
    *c = cp1252::FromUtf8(utf8.substr(*at, n), &one) && one.size() == 1 ? uint8_t(one[0]) : -1;
    *at += n;
    return true;
}

// Typed text, one character a time; what has no form in the code page is
// dropped.
void TypedText(const std::string& utf8) {
    int c;
    for (size_t at = 0; NextChar(utf8, &at, &c);) {
        if (c < 0) continue;
        const int t = D().translated;
        D().translated = -1;
        if (t < 0 || cp1252::ToLower(uint8_t(c)) != uint8_t(t)) input::Char(uint8_t(c));
    }
}

UINT MouseMessage(Uint8 button, bool down) {
    switch (button) {
    case SDL_BUTTON_LEFT: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case SDL_BUTTON_RIGHT: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case SDL_BUTTON_MIDDLE: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default: return 0;
    }
}

void MouseAt(Uint32 windowId, UINT msg, int x, int y) {
    HWND hwnd = HwndOf(windowId);
    if (!hwnd || !msg) return;
    const POINT o = desktop::ShownOrigin(hwnd);
    input::Mouse(msg, o.x + x, o.y + y);
}

void WindowEvent(const SDL_WindowEvent& e) {
    if (D().screen && e.windowID == SDL_GetWindowID(D().screen) && e.event == SDL_WINDOWEVENT_EXPOSED) {
        D().screenLast.clear();
        PresentScreen();
        return;
    }
    HWND hwnd = HwndOf(e.windowID);
    if (!hwnd) return;
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE: PostMessage(hwnd, WM_CLOSE, 0, 0); break;
    case SDL_WINDOWEVENT_EXPOSED: Present(hwnd, true); break;
    case SDL_WINDOWEVENT_MOVED: {
        // The user moved it: the window follows.
        Shown& s = D().shown[hwnd];
        if (e.data1 == s.at.x && e.data2 == s.at.y) break;
        s.at = POINT{e.data1, e.data2};
        RECT outer;
        GetWindowRect(hwnd, &outer);
        const POINT o = desktop::ShownOrigin(hwnd);
        SetWindowPos(hwnd, 0, e.data1 - (o.x - outer.left), e.data2 - (o.y - outer.top), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        break;
    }
    default: desktop::FrameEvent(hwnd, e); break;
    }
}

void Translate(const SDL_Event& e) {
    switch (e.type) {
    case SDL_MOUSEMOTION: MouseAt(e.motion.windowID, WM_MOUSEMOVE, e.motion.x, e.motion.y); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        MouseAt(e.button.windowID, MouseMessage(e.button.button, e.type == SDL_MOUSEBUTTONDOWN), e.button.x,
                e.button.y);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const int vk = VirtualKeyOf(e.key.keysym.sym);
        const bool down = e.type == SDL_KEYDOWN;
        // As a window takes the keyboard SDL reports the modifiers the
        // server holds down as presses: they are held, not pressed (an Alt
        // still held from the Alt+F4 that closed a dialog must not open the
        // menu bar when it is let go).
        const bool modifier = vk == VK_MENU || vk == VK_CONTROL || vk == VK_SHIFT;
        if (down && modifier && e.key.timestamp - D().focusGainedAt <= kFocusReportMs) {
            input::HoldKey(vk);
            break;
        }
        if (vk) input::Key(down ? WM_KEYDOWN : WM_KEYUP, vk);
        if (down) D().translated = vk ? TranslatedChar(vk) : -1;
        break;
    }
    case SDL_TEXTINPUT: TypedText(e.text.text); break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) D().focusGainedAt = e.window.timestamp;
        WindowEvent(e.window);
        break;
    default: break;
    }
}

// Input that came turns into messages; what comes in while it does waits
// for the next turn.
void TakeInput(const SDL_Event* first) {
    if (D().polling) return;
    D().polling = true;
    // Stamped with the time it comes (the double-click rule reads it), not
    // that of the last message taken.
    backend::ClockMoved(Now());
    if (first) Translate(*first);
    SDL_Event e;
    while (D().up && SDL_PollEvent(&e)) Translate(e);
    D().polling = false;
}

// ---- Clock and wait ----

void LocalTime(SYSTEMTIME* out) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    backend::CalendarTime(tm, WORD(ts.tv_nsec / 1000000), out);
}

bool Wait(WaitKind kind, DWORD ms) {
    DropStale();
    PresentAll();
    if (kind == WaitKind::Time) {
        // A busy wait: the frame drawn so far shows, input stays queued.
        SDL_PumpEvents();
        SDL_Delay(ms);
        return true;
    }
    // Nothing shown and nothing due: no input can ever come.
    if (D().shown.empty() && ms >= 0x7FFFFFFFu) return false;
    desktop::FollowActive(GetActiveWindow());
    const bool forever = ms >= 0x7FFFFFFFu;
    const Uint64 until = SDL_GetTicks64() + (forever ? 0 : ms);
    SDL_Event e;
    for (;;) {
        SDL_PumpEvents();
        if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
            TakeInput(&e);
            return true;
        }
        const Uint64 now = SDL_GetTicks64();
        if (!forever && now >= until) break;
        // Now and then a look at what SDL keeps off the display's line.
        desktop::WaitForInput(forever ? 50 : int(std::min<Uint64>(until - now, 50)));
    }
    TakeInput(nullptr);
    return true;
}

void PollInput() {
    if (D().up) TakeInput(nullptr);
}

// ---- Message boxes ----

int MessageBoxShown(const backend::MessageBoxInfo& box) {
    struct Button {
        int id;
        const char* label;
    };
    std::vector<Button> buttons;
    switch (box.type & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}}; break;
    case MB_ABORTRETRYIGNORE: buttons = {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}}; break;
    case MB_YESNOCANCEL: buttons = {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}}; break;
    case MB_YESNO: buttons = {{IDYES, "Yes"}, {IDNO, "No"}}; break;
    case MB_RETRYCANCEL: buttons = {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}}; break;
    default: buttons = {{IDOK, "OK"}}; break;
    }
    std::vector<SDL_MessageBoxButtonData> data;
    for (const Button& b : buttons) {
        Uint32 flags = 0;
        if (b.id == box.defaultId) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (b.id == IDCANCEL || (buttons.size() == 1 && b.id == IDOK)) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back(SDL_MessageBoxButtonData{flags, b.id, b.label});
    }
    const UINT icon = box.type & 0xF0;
    const std::string text = cp1252::ToUtf8(box.text ? box.text : "");
    const std::string caption = cp1252::ToUtf8(box.caption ? box.caption : "");
    SDL_MessageBoxData m{};
    m.flags = icon == MB_ICONHAND          ? SDL_MESSAGEBOX_ERROR
              : icon == MB_ICONEXCLAMATION ? SDL_MESSAGEBOX_WARNING
                                           : SDL_MESSAGEBOX_INFORMATION;
    m.title = caption.c_str();
    m.message = text.c_str();
    m.numbuttons = int(data.size());
    m.buttons = data.data();
    // SDL's box holds the thread until it is answered: what is damaged
    // behind it is painted first, or it stays blank all that time.
    std::vector<HWND> tops;
    for (const auto& [hwnd, s] : D().shown) tops.push_back(hwnd);
    for (HWND hwnd : tops) UpdateWindow(hwnd);
    PresentAll();
    m.window = desktop::SdlWindowOf(TopLevelOf(box.owner));
    int answer = 0;
    // Where no box can be shown (or it was closed without a button) the
    // user who just presses Enter answers.
    if (SDL_ShowMessageBox(&m, &answer) != 0 || answer <= 0) answer = box.defaultId > 0 ? box.defaultId : buttons[0].id;
    const int token = D().nextBox++;
    D().boxAnswers[token] = answer;
    return token;
}

int MessageBoxAnswer(int token, bool) {
    auto it = D().boxAnswers.find(token);
    if (it == D().boxAnswers.end()) return 0;
    const int answer = it->second;
    D().boxAnswers.erase(it);
    return answer;
}

// The person answers open and save dialogs on the dialog itself.
bool PersonsFileDialog(const backend::FileDialogInfo&, int, std::string* path) {
    path->clear();
    return true;
}

// ---- Clipboard ----

// On X the clipboard is the player's own connection's. Without X, text
// goes through SDL's clipboard and the other formats stay in the
// process's own store.
void PumpSdl() { SDL_PumpEvents(); }

bool EmptyClipboardHook() {
    if (x11::ClipboardRunning()) return x11::EmptyClipboard(PumpSdl);
    SDL_SetClipboardText("");
    return backend::Headless().emptyClipboard();
}

bool PutClipboardHook(UINT format, const std::string& data) {
    if (x11::ClipboardRunning()) return x11::PutClipboard(format, data, PumpSdl);
    if (format == CF_TEXT) return SDL_SetClipboardText(desktop::ClipboardToUtf8(data).c_str()) == 0;
    return backend::Headless().putClipboard(format, data);
}

bool ClipboardFormatsHook(std::vector<UINT>* out) {
    if (x11::ClipboardRunning()) return x11::ClipboardFormats(out, PumpSdl);
    if (!backend::Headless().clipboardFormats(out)) return false;
    if (SDL_HasClipboardText()) out->insert(out->begin(), CF_TEXT);
    return true;
}

bool GetClipboardHook(UINT format, std::string* out) {
    if (x11::ClipboardRunning()) return x11::GetClipboard(format, out, PumpSdl);
    if (format != CF_TEXT) return backend::Headless().getClipboard(format, out);
    char* utf8 = SDL_GetClipboardText();
    if (!utf8) return false;
    *out = desktop::ClipboardFromUtf8(utf8);
    SDL_free(utf8);
    return !out->empty();
}

// ---- Sound out ----

bool OpenAudio() {
    if (D().audio) return true;
    if (D().audioFailed) return false;
    SDL_AudioSpec want{};
    want.freq = backend::kAudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = Uint8(backend::kAudioChannels);
    want.samples = 1024;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) D().audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (!D().audio) {
        D().audioFailed = true;
        return false;
    }
    SDL_PauseAudioDevice(D().audio, 0);
    return true;
}

constexpr size_t kFrameBytes = sizeof(int16_t) * backend::kAudioChannels;

bool AudioOut(const int16_t* frames, size_t count) {
    if (count > 0 && !frames) return false;
    if (!OpenAudio()) return false;
    if (count == 0) return true;
    if (count > UINT32_MAX / kFrameBytes) return false;
    return SDL_QueueAudio(D().audio, frames, Uint32(count * kFrameBytes)) == 0;
}

size_t AudioQueued() { return D().audio ? SDL_GetQueuedAudioSize(D().audio) / kFrameBytes : 0; }

// ---- Screen ----

backend::ScreenInfo Screen() {
    backend::ScreenInfo s;
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0) return s;
    s.width = mode.w;
    s.height = mode.h;
    const int bits = SDL_BITSPERPIXEL(mode.format);
    s.depth = bits > 16 ? 32 : bits > 8 ? 16 : 8;
    return s;
}

const backend::Backend& DesktopBackend() {
    static const backend::Backend b = [] {
        backend::Backend d = backend::Headless();
        d.now = Now;
        d.localTime = LocalTime;
        d.wait = Wait;
        d.pollInput = PollInput;
        d.work = nullptr;  // the real clock runs by itself
        d.windowChanged = WindowChanged;
        d.windowPainted = WindowPainted;
        d.messageBoxShown = MessageBoxShown;
        d.messageBoxAnswer = MessageBoxAnswer;
        d.fileDialog = PersonsFileDialog;
        d.cursorChanged = desktop::CursorChanged;
        d.emptyClipboard = EmptyClipboardHook;
        d.putClipboard = PutClipboardHook;
        d.clipboardFormats = ClipboardFormatsHook;
        d.getClipboard = GetClipboardHook;
        d.audioOut = AudioOut;
        d.audioQueued = AudioQueued;
        d.screen = Screen;
        d.screenHeld = ScreenHeld;
        d.displayMode = desktop::DisplayMode;
        d.setDisplayMode = desktop::SetDisplayMode;
        return d;
    }();
    return b;
}

}  // namespace

namespace backend {

bool UseDesktop() {
    if (D().up) return true;
    // Ctrl+C ends the program as it always does.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    midi::QuietAlsa();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    // Without a display SDL settles for a driver that shows nothing: that is
    // no desktop, unless it was the one asked for.
    const std::string driver = SDL_GetCurrentVideoDriver();
    const char* env = SDL_getenv("SDL_VIDEODRIVER");
    std::string asked = env ? env : "";
    for (char& c : asked) c = char(std::tolower(uint8_t(c)));
    if ((driver == "offscreen" || driver == "dummy") && asked.find(driver) == std::string::npos) {
        SDL_Quit();
        return false;
    }
    // The window's own pixels are the frame: drawing them again through a
    // GPU only costs, and on X11 a window surface made through one makes a
    // new X window in place of the first, losing what its frame was told.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    D().up = true;
    D().start = SDL_GetTicks64();
    if (driver == "x11" || SDL_getenv("DISPLAY")) x11::StartClipboard();
    SetBackend(&DesktopBackend());
    for (HWND hwnd : detail::AllWindows()) WindowChanged(hwnd);
    return true;
}

void SetDesktopName(const char* name) { UntitledName() = name ? name : ""; }

void LeaveDesktop() {
    if (!D().up) return;
    while (!D().shown.empty()) Forget(D().shown.begin());
    desktop::ForgetStacking();
    desktop::ReleaseDisplayMode();
    HideScreen();
    D().screenHeld = false;
    desktop::FreeCursors();
    desktop::ForgetFrames();
    if (D().audio) SDL_CloseAudioDevice(D().audio);
    D().audio = 0;
    D().audioFailed = false;
    D().boxAnswers.clear();
    x11::StopClipboard();
    D().up = false;
    SetBackend(nullptr);
    SDL_Quit();
}

}  // namespace backend

namespace desktop {

SDL_Window* SdlWindowOf(HWND hwnd) {
    auto it = D().shown.find(hwnd);
    return it == D().shown.end() ? nullptr : it->second.sdl;
}

SDL_Window* ScreenWindow() { return D().screen; }

std::string ClipboardToUtf8(const std::string& text) {
    std::string lf;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf += text[i];
    return cp1252::ToUtf8(lf);
}

std::string ClipboardFromUtf8(const std::string& utf8) {
    std::string out;
    int c;
    for (size_t at = 0; NextChar(utf8, &at, &c);) {
        if (c == '\n' && (out.empty() || out.back() != '\r')) out += '\r';
        out += c < 0 ? '?' : char(c);
    }
    return out;
}

}  // namespace desktop

}  // namespace win
