// The message queue, paint messages, timers, the clock, outside input and
// the modal message loop.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <strings.h>

#include "platform/win/backend.h"
#include "platform/win/drawing/window_dc.h"
#include "platform/win/windows/window_internal.h"
#include "platform/win/windows/caret.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/windows/message_hooks.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "platform/win/system/clock.h"

namespace win {

namespace {

using detail::Window;

constexpr size_t kQueueLimit = 100000;
// At most this many timer messages per timer for one clock advance; a
// longer advance coalesces the rest, as a busy system would.
constexpr int kFiringsPerAdvance = 10000;
constexpr size_t kModalLoopLimit = 1000000;

// The pair of hwnd and id names a timer; hwnd is 0 for a timer that belongs to no window. due is
// on the 64-bit scale of Queue::now, so it compares correctly after the 32-bit tick count has
// wrapped.
struct Timer {
    HWND hwnd = 0;
    UINT_PTR id = 0;
    UINT period = 0;
    TIMERPROC proc = nullptr;
    uint64_t due = 0;
};

struct Queue {
    std::deque<MSG> posted;
    bool quit = false;
    int quitCode = 0;
    // Follows GetTickCount but counts on past 32 bits while the clock moves forward, because
    // ClockMoved adds differences: from 0xFFFFFFF0 to a tick of 0x10 is 0x20 ms and gives
    // 0x100000010.
    uint64_t now = 0;
    std::vector<Timer> timers;
    UINT_PTR nextThreadTimer = 0x1000;
    std::vector<std::string> registered;
    DWORD lastTime = 0;
    POINT lastPos;
    POINT cursor;
    uint8_t keys[256] = {};       // as of the last input message taken from the queue
    uint8_t asyncKeys[256] = {};  // as the outside world has it now
    // double-click tracking
    UINT lastDown = 0;
    HWND lastDownWindow = 0;
    uint64_t lastDownTime = 0;
    POINT lastDownPos;
};

Queue& Q() {
    static Queue* q = [] {
        auto* n = new Queue;
        n->now = GetTickCount();
        return n;
    }();
    return *q;
}

// Compares the window exactly, so a parent's filter doesn't take its children's messages. Filter 0
// takes messages with or without a window, HWND_THREAD just those posted without one, and 0 for
// both first and last means no range.
bool Matches(const MSG& m, HWND filter, UINT first, UINT last) {
    if (filter == HWND_THREAD) {
        if (m.hwnd != 0) return false;
    } else if (filter && m.hwnd != filter) {
        return false;
    }
    if (first == 0 && last == 0) return true;
    return m.message >= first && m.message <= last;
}

MSG MakeMsg(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    MSG m;
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wp;
    m.lParam = lp;
    m.time = DWORD(Q().now);
    m.pt = Q().cursor;
    return m;
}

Timer* FindTimer(HWND hwnd, UINT_PTR id) {
    for (auto& t : Q().timers)
        if (t.hwnd == hwnd && t.id == id) return &t;
    return nullptr;
}

void DropTimerMessages(HWND hwnd, UINT_PTR id) {
    auto& p = Q().posted;
    p.erase(std::remove_if(p.begin(), p.end(),
                           [&](const MSG& m) { return m.message == WM_TIMER && m.hwnd == hwnd && m.wParam == id; }),
            p.end());
}

// The window to paint next: the first shown window (parents before their
// children) with damage, when the filter allows it.
HWND NextPaint(HWND filter, UINT first, UINT last) {
    if (!(first == 0 && last == 0) && (WM_PAINT < first || WM_PAINT > last)) return 0;
    if (filter == HWND_THREAD) return 0;
    for (HWND h : detail::AllWindows()) {
        if (filter && h != filter) continue;
        Window* w = detail::Find(h);
        if (w && w->hasUpdate && detail::IsShown(h)) return h;
    }
    return 0;
}

// Milliseconds to the earliest timer, 0 when one is overdue, and 0xFFFFFFFF without timers. A real
// wait is capped one below that, so a far timer isn't taken for none.
DWORD NextTimerTimeout() {
    uint64_t best = UINT64_MAX;
    for (auto& t : Q().timers) best = std::min(best, t.due);
    if (best == UINT64_MAX) return 0xFFFFFFFFu;
    return best <= Q().now ? 0 : DWORD(std::min<uint64_t>(best - Q().now, 0xFFFFFFFEu));
}

LRESULT SendPaint(HWND hwnd) {
    Window* w = detail::Find(hwnd);
    if (!w) return 0;
    // Rises with each full validation. If the procedure calls BeginPaint and then invalidates
    // again, the number differs and the new damage stays for the next paint; if it is unchanged,
    // what remains is validated below.
    unsigned serial = w->paintSerial;
    LRESULT r = SendMessage(hwnd, WM_PAINT, 0, 0);
    // A procedure that ignores the paint message would otherwise get it for ever.
    if ((w = detail::Find(hwnd)) && w->paintSerial == serial && w->hasUpdate) ValidateRect(hwnd, nullptr);
    return r;
}

WPARAM MouseKeyBits() {
    const auto& k = Q().asyncKeys;
    WPARAM b = 0;
    if (k[VK_LBUTTON] & 0x80) b |= MK_LBUTTON;
    if (k[VK_RBUTTON] & 0x80) b |= MK_RBUTTON;
    if (k[VK_MBUTTON] & 0x80) b |= MK_MBUTTON;
    if (k[VK_SHIFT] & 0x80) b |= MK_SHIFT;
    if (k[VK_CONTROL] & 0x80) b |= MK_CONTROL;
    return b;
}

// The key state that GetKeyState answers follows the input messages as
// they are taken from the queue.
void SyncKeyState(const MSG& m) {
    auto& k = Q().keys;
    auto set = [&](int vk, bool down) {
        // The low bit flips on the change from up to down and not on repeats: from 0x00 a press
        // gives 0x81, a repeat leaves 0x81, the release gives 0x01, and the next press 0x80.
        if (down && !(k[vk] & 0x80)) k[vk] ^= 1;
        k[vk] = uint8_t(down ? (k[vk] | 0x80) : (k[vk] & 0x7F));
    };
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: set(int(m.wParam & 0xFF), true); break;
    case WM_KEYUP:
    case WM_SYSKEYUP: set(int(m.wParam & 0xFF), false); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: set(VK_LBUTTON, true); break;
    case WM_LBUTTONUP: set(VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: set(VK_RBUTTON, true); break;
    case WM_RBUTTONUP: set(VK_RBUTTON, false); break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: set(VK_MBUTTON, true); break;
    case WM_MBUTTONUP: set(VK_MBUTTON, false); break;
    default: break;
    }
}

HWND KeyTarget() {
    HWND f = GetFocus();
    return f ? f : GetActiveWindow();
}

}  // namespace

namespace detail {

// ClockMoved doesn't check that a timer's window still exists, so the timers must go here, or they
// would go on queuing messages for a handle that is gone.
void ForgetWindowInQueue(HWND hwnd) {
    auto& q = Q();
    q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                   q.posted.end());
    q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                   q.timers.end());
}

void ResetQueue() {
    auto& q = Q();
    std::vector<std::string> keep = std::move(q.registered);
    q = Queue{};
    q.registered = std::move(keep);  // registered ids stay, as for the process
    q.now = GetTickCount();
    ResetMessageHooks();
}

void NoteWindowValidated(Window& w) {
    w.hasUpdate = false;
    w.eraseUpdate = false;
    w.update = RECT{};
    ++w.paintSerial;
}

bool WaitMessage(MSG* msg, HWND filter) {
    for (;;) {
        if (PeekMessage(msg, filter, 0, 0, PM_REMOVE)) return true;
        if (!PlatformWait(WaitKind::Input, NextTimerTimeout())) return false;
    }
}

// Asks done before each message, so nothing more is taken from the queue once the condition holds.
// The dialog, if given, sees a message first; it is translated and dispatched when IsDialogMessage
// declines it.
PumpResult PumpUntil(const std::function<bool()>& done, HWND dialog) {
    for (size_t n = 0; n < kModalLoopLimit; ++n) {
        if (done()) return PumpResult::Done;
        MSG m;
        if (!PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
            if (!PlatformWait(WaitKind::Input, NextTimerTimeout())) return done() ? PumpResult::Done : PumpResult::Idle;
            continue;
        }
        if (m.message == WM_QUIT) {
            // PeekMessage cleared the quit flag when it handed out WM_QUIT; setting it again lets
            // the outer loop see the quit too.
            PostQuitMessage(int(m.wParam));
            return PumpResult::Quit;
        }
        if (dialog && IsWindow(dialog) && IsDialogMessage(dialog, &m)) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    return done() ? PumpResult::Done : PumpResult::Idle;
}

}  // namespace detail

// ---- Sending and posting ----
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = detail::Find(hwnd);
    if (!w || !w->proc) return 0;
    return w->proc(hwnd, msg, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd && !detail::Find(hwnd)) return FALSE;
    if (Q().posted.size() >= kQueueLimit) return FALSE;
    Q().posted.push_back(MakeMsg(hwnd, msg, wParam, lParam));
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    Q().quit = true;
    Q().quitCode = exitCode;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
    auto& q = Q();
    if (hwnd && hwnd != HWND_THREAD && !detail::Find(hwnd)) return FALSE;
    backend::Current().pollInput();
    // A clock that runs by itself (the desktop's) fires its timers here.
    if (DWORD now = GetTickCount(); now != DWORD(q.now)) backend::ClockMoved(now);
    // Posted messages, timers' among them, go first in the order they came, then the quit, then
    // paint. With paint last, several invalidations made while messages are pending gather into
    // one WM_PAINT.
    MSG found;
    bool have = false;
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it)
        if (Matches(*it, hwnd, first, last)) {
            found = *it;
            have = true;
            if (remove & PM_REMOVE) q.posted.erase(it);
            break;
        }
    if (!have && q.quit && (hwnd == 0 || hwnd == HWND_THREAD) &&
        ((first == 0 && last == 0) || (WM_QUIT >= first && WM_QUIT <= last))) {
        found = MakeMsg(0, WM_QUIT, WPARAM(q.quitCode), 0);
        have = true;
        if (remove & PM_REMOVE) q.quit = false;
    }
    if (!have) {
        // Paint messages stay until the window is validated.
        if (HWND p = NextPaint(hwnd, first, last)) {
            found = MakeMsg(p, WM_PAINT, 0, 0);
            have = true;
        }
    }
    if (!have) return FALSE;
    if (remove & PM_REMOVE) {
        q.lastTime = found.time;
        q.lastPos = found.pt;
        // Key state is set from the message as queued. The hooks run next and may change found,
        // and that change reaches the caller because the copy to msg comes last.
        SyncKeyState(found);
        detail::OfferToMessageHooks(&found);
    }
    if (msg) *msg = found;
    return TRUE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last) {
    MSG m;
    bool got = false;
    for (;;) {
        if (PeekMessage(&m, hwnd, first, last, PM_REMOVE)) {
            got = true;
            break;
        }
        if (!PlatformWait(WaitKind::Input, NextTimerTimeout())) break;
    }
    // When PlatformWait fails, a made-up WM_QUIT with code 0 ends the caller's loop in the usual
    // way.
    if (!got) m = MakeMsg(0, WM_QUIT, 0, 0);
    if (msg) *msg = m;
    return m.message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    int vk = int(msg->wParam);
    if (msg->message == WM_SYSKEYDOWN) {
        // Alt with a letter or a digit: the character the menu bar looks for.
        if (!((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))) return FALSE;
        PostMessage(msg->hwnd, WM_SYSCHAR, WPARAM(vk >= 'A' && vk <= 'Z' ? vk + 32 : vk), msg->lParam);
        return TRUE;
    }
    // Uses the state as of the messages taken so far, not asyncKeys, so a letter typed with Shift
    // stays a capital even when Shift is released before the message is read.
    const auto& k = Q().keys;
    bool shift = (k[VK_SHIFT] & 0x80) != 0;
    bool ctrl = (k[VK_CONTROL] & 0x80) != 0;
    // Ctrl with a letter gives the codes 1 to 26, as Ctrl+C is 67 - 65 + 1 = 3; otherwise C gives
    // 67 with Shift and 99 without. A key that leaves c at -1, such as a digit with Shift, posts
    // no character.
    int c = -1;
    if (vk >= 'A' && vk <= 'Z')
        c = ctrl ? vk - 'A' + 1 : (shift ? vk : vk + 32);
    else if (vk >= '0' && vk <= '9' && !shift)
        c = vk;
    else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_BACK || vk == VK_TAB || vk == VK_ESCAPE)
        c = vk;
    if (c < 0) return FALSE;
    PostMessage(msg->hwnd, WM_CHAR, WPARAM(c), msg->lParam);
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        // Only a live timer's own procedure is called, never an address
        // that merely came in a message.
        Timer* t = FindTimer(msg->hwnd, msg->wParam);
        if (!t || reinterpret_cast<LPARAM>(t->proc) != msg->lParam) return 0;
        // The procedure may set or kill timers, which can move or remove the entry, so t isn't
        // used after the call.
        t->proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (!detail::Find(msg->hwnd)) return 0;
    if (msg->message == WM_PAINT) return SendPaint(msg->hwnd);
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

UINT RegisterWindowMessage(const char* name) {
    if (!name || !*name) return 0;
    // Names are compared without regard to case, and a known name gets its old id. The third name
    // gets 0xC002; the limit below keeps the last id at 0xFFFF.
    auto& r = Q().registered;
    for (size_t i = 0; i < r.size(); ++i)
        if (strcasecmp(r[i].c_str(), name) == 0) return UINT(0xC000 + i);
    if (r.size() >= 0x4000) return 0;
    r.emplace_back(name);
    return UINT(0xC000 + r.size() - 1);
}

DWORD GetMessageTime() { return Q().lastTime; }
DWORD GetMessagePos() { return DWORD(MAKELONG(WORD(Q().lastPos.x), WORD(Q().lastPos.y))); }

// ---- Paint ----
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    Window* w = detail::Find(hwnd);
    if (!w || hwnd == GetDesktopWindow()) return FALSE;
    if (!detail::IsShown(hwnd)) return TRUE;  // nothing of it is on the screen
    RECT client;
    detail::ClientRectOf(*w, &client);
    RECT r = rect ? detail::IntersectRect(*rect, client) : client;
    if (detail::RectEmpty(r)) return TRUE;
    w->update = w->hasUpdate ? detail::UnionRect(w->update, r) : r;
    w->hasUpdate = true;
    if (erase) w->eraseUpdate = true;
    // Without WS_CLIPCHILDREN the window can paint over its children, so the part of each visible
    // child within the damage needs painting too.
    if (!(w->style & WS_CLIPCHILDREN)) {
        std::vector<HWND> kids = w->children;
        for (HWND k : kids) {
            Window* c = detail::Find(k);
            if (!c || !(c->style & WS_VISIBLE)) continue;
            RECT part = detail::IntersectRect(r, c->rect);
            if (detail::RectEmpty(part)) continue;
            POINT o{part.left, part.top};
            // The child's rect is in this window's client coordinates, its damage in its own.
            // Damage {0,0,100,100} and a borderless child at {40,30,200,200} share
            // {40,30,100,100}, whose corner maps to (0,0), so the child gets {0,0,60,70}.
            MapWindowPoints(hwnd, k, &o, 1);
            RECT local{o.x, o.y, o.x + (part.right - part.left), o.y + (part.bottom - part.top)};
            InvalidateRect(k, &local, erase);
        }
    }
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    Window* w = detail::Find(hwnd);
    if (!w) return FALSE;
    if (!w->hasUpdate) return TRUE;
    const RECT& u = w->update;
    if (!rect || (rect->left <= u.left && rect->top <= u.top && rect->right >= u.right && rect->bottom >= u.bottom)) {
        detail::NoteWindowValidated(*w);
        return TRUE;
    }
    // Only the damage's bounding box is kept: a strip across it can be cut off.
    RECT n = u;
    // With damage {0,0,100,100}, validating {0,0,100,30} leaves {0,30,100,100}. A strip through
    // the middle, {0,40,100,60}, reaches neither the top nor the bottom, and the box stays whole,
    // as one rectangle can't hold the two remaining parts.
    if (rect->left <= u.left && rect->right >= u.right) {
        if (rect->top <= n.top && rect->bottom > n.top) n.top = rect->bottom;
        if (rect->bottom >= n.bottom && rect->top < n.bottom) n.bottom = rect->top;
    } else if (rect->top <= u.top && rect->bottom >= u.bottom) {
        if (rect->left <= n.left && rect->right > n.left) n.left = rect->right;
        if (rect->right >= n.right && rect->left < n.right) n.right = rect->left;
    }
    if (detail::RectEmpty(n))
        detail::NoteWindowValidated(*w);
    else
        w->update = n;
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* out, BOOL erase) {
    Window* w = detail::Find(hwnd);
    if (out) *out = RECT{};
    if (!w) return FALSE;
    if (out && w->hasUpdate) *out = w->update;
    if (erase && w->hasUpdate && w->eraseUpdate) {
        HDC dc = GetDC(hwnd);
        LRESULT erased = SendMessage(hwnd, WM_ERASEBKGND, WPARAM(dc), 0);
        if (dc) ReleaseDC(hwnd, dc);
        if ((w = detail::Find(hwnd)) && erased) w->eraseUpdate = false;
    }
    w = detail::Find(hwnd);
    return w && w->hasUpdate;
}

BOOL UpdateWindow(HWND hwnd) {
    Window* w = detail::Find(hwnd);
    if (!w) return FALSE;
    if (w->hasUpdate && detail::IsShown(hwnd)) SendPaint(hwnd);
    if ((w = detail::Find(hwnd))) {
        // A copy, because the procedures called in the loop may create or destroy children.
        std::vector<HWND> kids = w->children;
        for (HWND k : kids) UpdateWindow(k);
    }
    return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    Window* w = detail::Find(hwnd);
    if (!ps) return 0;
    *ps = PAINTSTRUCT{};
    if (!w) return 0;
    ps->rcPaint = w->hasUpdate ? w->update : RECT{};
    const bool erase = w->hasUpdate && w->eraseUpdate;
    // Validates before the erase message and the painting, so damage added meanwhile counts for
    // the next paint. rcPaint and erase are read above because this clears their sources.
    detail::NoteWindowValidated(*w);
    detail::HideCaretForPaint(hwnd);
    ps->hdc = GetDC(hwnd);
    if (erase) ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, WPARAM(ps->hdc), 0) ? FALSE : TRUE;
    return ps->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (!detail::Find(hwnd) || !ps) return FALSE;
    if (ps->hdc) ReleaseDC(hwnd, ps->hdc);
    detail::ShowCaretAfterPaint(hwnd);
    backend::Current().windowPainted(hwnd);
    return TRUE;
}

// ---- Timers and clock ----
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT ms, TIMERPROC proc) {
    auto& q = Q();
    if (hwnd && !detail::Find(hwnd)) return 0;
    // A clock that runs by itself may have moved since the last message:
    // the period starts now, not then.
    if (DWORD now = GetTickCount(); now != DWORD(q.now)) backend::ClockMoved(now);
    // A period of 0 would leave due where it was, and the loop in ClockMoved wouldn't end.
    ms = std::max(ms, USER_TIMER_MINIMUM);
    Timer* t = nullptr;
    // An existing timer with this window and id is restarted with the new period and procedure,
    // not doubled. Without a window, an id that names no live timer is ignored and the counter
    // chooses one.
    if (hwnd) {
        t = FindTimer(hwnd, id);
    } else if (id) {
        t = FindTimer(0, id);
    }
    if (!t) {
        Timer n;
        n.hwnd = hwnd;
        if (hwnd) {
            n.id = id;
        } else {
            do n.id = q.nextThreadTimer++;
            while (FindTimer(0, n.id) || n.id == 0);
        }
        q.timers.push_back(n);
        t = &q.timers.back();
    }
    t->period = ms;
    t->proc = proc;
    t->due = q.now + ms;
    // A window's timer may have id 0, but 0 is the answer for failure, so 1 is returned; KillTimer
    // still needs the id as given.
    return hwnd ? (t->id ? t->id : 1) : t->id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    auto& v = Q().timers;
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it->hwnd == hwnd && it->id == id) {
            v.erase(it);
            // A WM_TIMER already queued would otherwise arrive after the timer was killed.
            DropTimerMessages(hwnd, id);
            return TRUE;
        }
    return FALSE;
}

// ---- Key and mouse state ----
SHORT GetKeyState(int vk) {
    if (vk < 0 || vk > 255) return 0;
    uint8_t k = Q().keys[vk];
    return SHORT(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

SHORT GetAsyncKeyState(int vk) {
    if (vk < 0 || vk > 255) return 0;
    return SHORT((Q().asyncKeys[vk] & 0x80) ? 0x8000 : 0);
}

BOOL GetCursorPos(POINT* pt) {
    if (!pt) return FALSE;
    *pt = Q().cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    Q().cursor = POINT{x, y};
    return TRUE;
}

namespace backend {

// The clock moved to now: fire the timers due on the way forward.
void ClockMoved(DWORD now) {
    auto& q = Q();
    const DWORD ms = now - DWORD(q.now);
    // The unsigned difference of a step back is huge: 1000 to 400 gives 0xFFFFFDA8. Each timer
    // then waits a full period from the new time, since its old due could lie far ahead.
    if (ms >= 0x80000000u) {  // backward
        q.now = now;
        for (auto& t : q.timers) t.due = q.now + t.period;
        return;
    }
    const uint64_t target = q.now + ms;
    std::vector<std::pair<HWND, UINT_PTR>> counted;
    std::vector<int> counts;
    for (;;) {
        Timer* next = nullptr;
        // Takes the earliest due timer in each round, and of equal ones the first in the list, so
        // messages of several timers are queued in time order.
        for (auto& t : q.timers)
            if (t.due <= target && (!next || t.due < next->due)) next = &t;
        if (!next) break;
        // MakeMsg stamps the message with q.now, so it carries the time it was due, not the end of
        // the advance.
        q.now = next->due;
        size_t slot = 0;
        while (slot < counted.size() && counted[slot] != std::make_pair(next->hwnd, next->id)) ++slot;
        if (slot == counted.size()) {
            counted.emplace_back(next->hwnd, next->id);
            counts.push_back(0);
        }
        if (++counts[slot] <= kFiringsPerAdvance)
            q.posted.push_back(MakeMsg(next->hwnd, WM_TIMER, next->id, reinterpret_cast<LPARAM>(next->proc)));
        // Moves on even when the limit held the message back, so the loop ends. With now 0, a
        // period of 10 and a target of 35, a timer fires at 10, 20 and 30 and is next due at 40.
        next->due += next->period;
    }
    q.now = target;
}

}  // namespace backend

BOOL RunMessageLoop(DWORD ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG m;
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                PostQuitMessage(int(m.wParam));
                return FALSE;
            }
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
        const DWORD passed = GetTickCount() - start;
        if (passed >= ms) return TRUE;
        // With no input to wait for, the time passes all the same.
        const DWORD step = std::max<DWORD>(1, std::min(NextTimerTimeout(), ms - passed));
        // The step ends at the next timer or at the end of ms, whichever comes first, and is at
        // least 1 so that time moves on.
        if (!PlatformWait(WaitKind::Input, step)) PlatformWait(WaitKind::Time, step);
    }
}

namespace testing {

size_t QueuedMessageCount() { return Q().posted.size(); }

}  // namespace testing

}  // namespace win

// ---- Outside input ----
namespace win::input {

namespace {

// A child of a disabled window is disabled with it (a modal box disables its
// owner's top-level window, not the child the user clicks).
bool TakesInput(HWND hwnd) {
    for (HWND w = hwnd; w; w = (GetWindowLongPtr(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : 0)
        if (!IsWindowEnabled(w)) return false;
    return true;
}

}  // namespace

void Mouse(UINT msg, int sx, int sy) {
    auto& q = Q();
    // Position and buttons are recorded before a window is looked for, so GetCursorPos and
    // GetAsyncKeyState hold even when no window takes the message.
    q.cursor = POINT{sx, sy};
    auto& k = q.asyncKeys;
    switch (msg) {
    case WM_LBUTTONDOWN: k[VK_LBUTTON] |= 0x80; break;
    case WM_LBUTTONUP: k[VK_LBUTTON] &= 0x7F; break;
    case WM_RBUTTONDOWN: k[VK_RBUTTON] |= 0x80; break;
    case WM_RBUTTONUP: k[VK_RBUTTON] &= 0x7F; break;
    case WM_MBUTTONDOWN: k[VK_MBUTTON] |= 0x80; break;
    case WM_MBUTTONUP: k[VK_MBUTTON] &= 0x7F; break;
    case WM_MOUSEMOVE: break;
    default: return;
    }
    HWND target = GetCapture();
    // A capturing window gets the message whatever lies under the cursor, without the hit test,
    // the cursor message or the check for disabled windows.
    const bool captured = target != 0;
    if (!target) target = WindowFromPoint(POINT{sx, sy});
    Window* w = detail::Find(target);
    if (!w || target == GetDesktopWindow()) return;
    if (!captured && !TakesInput(target)) return;
    LRESULT hit = HTCLIENT;
    if (!captured) {
        hit = SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM(WORD(sx), WORD(sy)));
        SendMessage(target, WM_SETCURSOR, WPARAM(target), MAKELPARAM(WORD(hit), WORD(msg)));
        if (!IsWindow(target)) return;
    }
    const bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN;
    if (down) {
        HWND top = target;
        while (GetWindowLongPtr(top, GWL_STYLE) & WS_CHILD) top = GetParent(top);
        if (top && top != GetActiveWindow() && IsWindowEnabled(top)) {
            // The window clicked says whether the click activates it and
            // whether the click goes on to it.
            LRESULT how = captured
                              ? MA_ACTIVATE
                              : SendMessage(target, WM_MOUSEACTIVATE, WPARAM(top), MAKELPARAM(WORD(hit), WORD(msg)));
            if ((how == MA_ACTIVATE || how == MA_ACTIVATEANDEAT) && IsWindow(top))
                detail::ActivateWindow(top, WA_CLICKACTIVE);
            // An eaten click ends here: it isn't queued and doesn't count as the first press of a
            // double click.
            if (how == MA_ACTIVATEANDEAT || how == MA_NOACTIVATEANDEAT) return;
        }
        if (!IsWindow(target)) return;
        // Activation has run window procedures, so the pointer found above may be stale.
        w = detail::Find(target);
        // The second press in the same place soon after the first is a double click.
        const int dx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, dy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        if ((w->classStyle & CS_DBLCLKS) && q.lastDown == msg && q.lastDownWindow == target &&
            q.now - q.lastDownTime <= GetDoubleClickTime() && std::abs(sx - q.lastDownPos.x) <= dx &&
            std::abs(sy - q.lastDownPos.y) <= dy) {
            msg += 2;  // WM_xBUTTONDBLCLK
            // Cleared so that a third quick press starts a new pair and isn't a second double
            // click.
            q.lastDown = 0;
        } else {
            q.lastDown = msg;
            q.lastDownWindow = target;
            q.lastDownTime = q.now;
            q.lastDownPos = POINT{sx, sy};
        }
    }
    // WM_MOUSEMOVE - WM_NCMOUSEMOVE is 0x160, so WM_LBUTTONDOWN 0x201 becomes WM_NCLBUTTONDOWN
    // 0x00A1. This form carries the hit code and screen coordinates, the client form further down
    // the held keys and client coordinates.
    if (hit != HTCLIENT) {
        // Outside the client area: the non-client form of the message.
        PostMessage(target, msg - (WM_MOUSEMOVE - WM_NCMOUSEMOVE), WPARAM(hit), MAKELPARAM(WORD(sx), WORD(sy)));
        return;
    }
    POINT p{sx, sy};
    ScreenToClient(target, &p);
    PostMessage(target, msg, MouseKeyBits(), MAKELPARAM(WORD(p.x), WORD(p.y)));
}

void Key(UINT msg, int vk) {
    if (vk < 0 || vk > 255 || (msg != WM_KEYDOWN && msg != WM_KEYUP)) return;
    auto& keys = Q().asyncKeys;
    auto& k = keys[vk];
    LPARAM lp = 1;
    // Alt (without Ctrl), a key with it, and F10 go to the system's menu
    // side; the context bit tells Alt was held.
    const bool alt = (keys[VK_MENU] & 0x80) || vk == VK_MENU;
    // The Alt key itself counts as Alt held, on its release too, so both its messages take the
    // system form unless Ctrl is down. F10 alone gets that form without the context bit.
    if ((alt && !(keys[VK_CONTROL] & 0x80)) || vk == VK_F10) {
        msg = msg == WM_KEYDOWN ? WM_SYSKEYDOWN : WM_SYSKEYUP;
        if (alt) lp |= LPARAM(1) << 29;
    }
    if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) {
        if (k & 0x80) lp |= LPARAM(1) << 30;  // repeat
        k |= 0x80;
    } else {
        k &= 0x7F;
        // Bits 30 and 31: the key was down before and is now being released.
        lp |= LPARAM(3) << 30;
    }
    if (HWND t = KeyTarget()) PostMessage(t, msg, WPARAM(vk), lp);
}

// Marks the key as held without queuing a message, so mouse messages and later keys see it while
// GetKeyState doesn't.
void HoldKey(int vk) {
    if (vk >= 0 && vk <= 255) Q().asyncKeys[vk] |= 0x80;
}

// Queues the character itself, past TranslateMessage, so characters that it makes from no key can
// be entered. With neither a focus nor an active window the character is dropped.
void Char(unsigned char c) {
    if (HWND t = KeyTarget()) PostMessage(t, WM_CHAR, WPARAM(c), 1);
}

}  // namespace win::input
