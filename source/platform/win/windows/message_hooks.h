// Hooks on the messages taken from the queue: each message that GetMessage
// or PeekMessage with PM_REMOVE hands out is first offered to the hooks, the
// one installed last first, so that a window can watch input meant for
// others (a floating palette sees the clicks around it).
#pragma once

#include "platform/win/win_types.h"

namespace win {

constexpr int WH_GETMESSAGE = 3;
constexpr int HC_ACTION = 0;

using HHOOK = uint32_t;
// code HC_ACTION, wParam PM_REMOVE, lParam the MSG* (which it may change).
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);

// Only WH_GETMESSAGE; 0 for any other kind or no procedure.
HHOOK SetWindowsHookEx(int kind, HOOKPROC proc, HINSTANCE inst, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
// Passes the message on to the hook installed before this one; 0 when none.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

namespace detail {
// The queue offers each message it hands out.
void OfferToMessageHooks(MSG* msg);
void ResetMessageHooks();
}  // namespace detail

}  // namespace win
