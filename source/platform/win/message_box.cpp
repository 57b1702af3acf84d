// Message boxes. Headless, the scripted user answers; a message box is
// modal, so the messages already queued for other windows still run.
#include <deque>

#include "headless.h"
#include "window_internal.h"

namespace win {

namespace {

struct BoxGlobals {
    std::deque<int> answers;
    std::vector<headless::MessageBoxRecord> log;
};

BoxGlobals& B() {
    static auto* b = new BoxGlobals;
    return *b;
}

// The low bits of type pick the row and bits 8 and 9 the place in it; from an empty place the
// search steps back to a real button. MB_YESNO with MB_DEFBUTTON3 is row 4, place 2, which is
// empty, so place 1 answers: IDNO.
int DefaultAnswer(UINT type) {
    static const int kButtons[6][3] = {
        {IDOK, 0, 0},           {IDOK, IDCANCEL, 0}, {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, 0},    {IDRETRY, IDCANCEL, 0},
    };
    UINT kind = type & MB_TYPEMASK;
    if (kind > 5) kind = 0;
    UINT which = (type >> 8) & 3;
    while (which > 0 && kButtons[kind][which] == 0) --which;
    return kButtons[kind][which];
}

}  // namespace

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    B().log.push_back({owner, text ? text : "", caption ? caption : "Error", type});
    int answer = DefaultAnswer(type);
    // Taken before the pump, so a box opened by a message that runs there gets the next answer.
    if (!B().answers.empty()) {
        answer = B().answers.front();
        B().answers.pop_front();
    }
    HWND top = IsWindow(owner) ? owner : 0;
    while (top && (GetWindowLongPtr(top, GWL_STYLE) & WS_CHILD)) top = GetParent(top);
    const bool disabled = top && IsWindowEnabled(top);
    // Only a window that was enabled is disabled, so one already disabled by an outer modal box
    // stays so afterwards.
    if (disabled) EnableWindow(top, FALSE);
    detail::PumpUntil([] { return false; }, 0);
    // A message run by the pump may have destroyed the window.
    if (disabled && IsWindow(top)) EnableWindow(top, TRUE);
    return answer;
}

BOOL MessageBeep(UINT) { return TRUE; }

namespace headless {

void PushMessageBoxAnswer(int id) { B().answers.push_back(id); }

const std::vector<MessageBoxRecord>& MessageBoxLog() { return B().log; }

void ClearScript() {
    B().answers.clear();
    B().log.clear();
    detail::ResetDialogs();
}

}  // namespace headless

}  // namespace win
