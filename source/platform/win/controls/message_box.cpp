// Message boxes: the backend shows them and brings the user's answer; a
// message box is modal, so the messages for other windows still run.
#include "platform/win/backend.h"
#include "platform/win/windows/window_internal.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/windows/window.h"

namespace win {

namespace detail {

// The low bits of type pick the row and index picks the place in it. A 0 marks a place without a
// button, and a kind above 5 falls back to the plain OK box.
int MessageBoxButton(UINT type, int index) {
    static const int kButtons[6][3] = {
        {IDOK, 0, 0},     {IDOK, IDCANCEL, 0},    {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
        {IDYES, IDNO, 0}, {IDRETRY, IDCANCEL, 0},
    };
    UINT kind = type & MB_TYPEMASK;
    if (kind > 5) kind = 0;
    return index >= 0 && index < 3 ? kButtons[kind][index] : 0;
}

}  // namespace detail

namespace {

// Bits 8 and 9 of type carry the default button's index. An index past the box's last button steps
// down, so 2 on an OK and Cancel box ends at IDCANCEL.
int DefaultAnswer(UINT type) {
    int which = int((type >> 8) & 3);
    while (which > 0 && detail::MessageBoxButton(type, which) == 0) --which;
    return detail::MessageBoxButton(type, which);
}

}  // namespace

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    backend::MessageBoxInfo info;
    info.owner = owner;
    info.text = text ? text : "";
    info.caption = caption ? caption : "Error";
    info.type = type;
    info.defaultId = DefaultAnswer(type);
    HWND top = IsWindow(owner) ? owner : 0;
    while (top && (GetWindowLongPtr(top, GWL_STYLE) & WS_CHILD)) top = GetParent(top);
    // Only a window found enabled is disabled here, so a nested box does not re-enable an owner
    // that an outer box still holds disabled.
    const bool disabled = top && IsWindowEnabled(top);
    if (disabled) EnableWindow(top, FALSE);
    const auto& b = backend::Current();
    const int token = b.messageBoxShown(info);
    int answer = 0;
    if (detail::PumpUntil([&] { return (answer = b.messageBoxAnswer(token, false)) != 0; }, 0) !=
        detail::PumpResult::Done)
        answer = b.messageBoxAnswer(token, true);
    // The messages run in the meantime may have destroyed the window.
    if (disabled && IsWindow(top)) EnableWindow(top, TRUE);
    return answer ? answer : info.defaultId;
}

BOOL MessageBeep(UINT) { return TRUE; }

}  // namespace win
