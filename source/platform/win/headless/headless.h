// The scripted user of the headless backend: answers for message boxes,
// actions for dialogs, and what was shown, pointed at and played.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win/win_types.h"

namespace win::headless {

struct MessageBoxRecord {
    HWND owner = 0;
    std::string text;
    std::string caption;
    UINT type = 0;
};

// The next message box answers id, afterMs of the clock after it is shown
// (the clock runs on to then while the box is up, and timers fire). Without
// a pushed answer a box answers its default button (MB_DEFBUTTON1..3 of its
// buttons) at once.
void PushMessageBoxAnswer(int id, DWORD afterMs = 0);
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

// The cursor as the screen would show it: 0 while it is hidden.
HCURSOR CursorOnScreen();
// Every sound frame played so far (interleaved stereo, 44100 Hz).
const std::vector<int16_t>& RecordedAudio();
// A mixer that plays into the recorder as the clock goes (the sound kit)
// is asked to bring it up to now before RecordedAudio answers; null: none.
void SetRecorderFeed(void (*feed)());
void (*RecorderFeed())();

// The modelled display lists 640 x 480, 800 x 600, 1024 x 768 and
// 1280 x 1024 at the run's depth; this puts it back at 1024 x 768.
void ResetDisplayMode();

// Forgets pending answers and scripts, empties both logs, the clipboard
// and the sound recorder.
void ClearScript();

}  // namespace win::headless
