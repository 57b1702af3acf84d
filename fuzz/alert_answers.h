// Alerts a fuzz input raises are answered at once, headless.
#pragma once

#include "host/alerts.h"
#include "platform/win/headless/headless.h"
#include "platform/win/windows/messages.h"

namespace fuzz {

// The next count alerts take their first button.
inline void AnswerAlerts(int count) {
    for (int i = 0; i < count; ++i)
        win::headless::PushDialogScript(
            "DOGIEHELP", [](win::HWND dlg) { win::SendMessage(dlg, win::WM_COMMAND, win::WPARAM(kAlertButton1), 0); });
}

}  // namespace fuzz
