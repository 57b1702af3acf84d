// The scripted user of the headless backend: answers for message boxes,
// actions for dialogs, and what was shown.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "win_types.h"

namespace win::headless {

struct MessageBoxRecord {
    HWND owner = 0;
    std::string text;
    std::string caption;
    UINT type = 0;
};

// The next message box answers id. Without a pushed answer a box answers
// its default button (MB_DEFBUTTON1..3 of its buttons).
void PushMessageBoxAnswer(int id);
const std::vector<MessageBoxRecord>& MessageBoxLog();

// The next dialog made from templateName (ignoring case) runs action once
// its WM_INITDIALOG is done; the action may press controls (WM_COMMAND,
// BM_CLICK), post messages, or read control texts. A modal dialog that is
// still up when nothing more is queued is answered as a user would: first
// Escape (a command IDCANCEL), then Enter (its default button), and when it
// still has not ended it ends with IDCANCEL.
void PushDialogScript(const char* templateName, std::function<void(HWND dialog)> action);
// Template names of the dialogs shown so far, modal and modeless.
const std::vector<std::string>& DialogLog();

// Forgets pending answers and scripts and empties both logs.
void ClearScript();

}  // namespace win::headless
