/*
 * Keeps a chain of hook procedures, shared by all the functions here, and starts it for a message
 * the queue hands out. The newest hook alone is called directly; an older one sees the message
 * when the one before it calls CallNextHookEx with its own id, which finds that hook's place and
 * calls the next. A hook that doesn't pass the message on ends the walk.
 */
#include "platform/win/windows/message_hooks.h"

#include <algorithm>
#include <vector>

#include "platform/win/windows/messages.h"

namespace win {

namespace {

struct Hook {
    HHOOK id = 0;
    HOOKPROC proc = nullptr;
};

struct Hooks {
    std::vector<Hook> chain;  // the one installed last first
    HHOOK next = 1;
};

Hooks& H() {
    static auto* h = new Hooks;
    return *h;
}

LRESULT CallFrom(size_t at, int code, WPARAM wParam, LPARAM lParam) {
    const auto& c = H().chain;
    return at < c.size() ? c[at].proc(code, wParam, lParam) : 0;
}

}  // namespace

HHOOK SetWindowsHookEx(int kind, HOOKPROC proc, HINSTANCE, DWORD) {
    if (kind != WH_GETMESSAGE || !proc) return 0;
    Hooks& h = H();
    const HHOOK id = h.next++;
    // Skips 0 when the counter wraps, since 0 is the answer for failure.
    if (h.next == 0) h.next = 1;
    h.chain.insert(h.chain.begin(), Hook{id, proc});
    return id;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
    auto& c = H().chain;
    auto it = std::find_if(c.begin(), c.end(), [hook](const Hook& k) { return k.id == hook; });
    if (it == c.end()) return FALSE;
    c.erase(it);
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
    const auto& c = H().chain;
    auto it = std::find_if(c.begin(), c.end(), [hook](const Hook& k) { return k.id == hook; });
    if (it == c.end()) return 0;
    return CallFrom(size_t(it - c.begin()) + 1, code, wParam, lParam);
}

namespace detail {

void OfferToMessageHooks(MSG* msg) {
    if (!H().chain.empty()) CallFrom(0, HC_ACTION, PM_REMOVE, LPARAM(msg));
}

void ResetMessageHooks() { H().chain.clear(); }

}  // namespace detail

}  // namespace win
