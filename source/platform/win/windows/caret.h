// The caret: one per process, owned by a window, drawn by inverting its
// rectangle on the window's surface and blinking on a timer of that window.
// A new caret is hidden; hiding counts, so each HideCaret needs a ShowCaret
// before it shows again. Painting the owner (BeginPaint to EndPaint) takes
// it off the window and puts it back after.
#pragma once

#include "platform/win/win_types.h"

namespace win {

// bitmap 0: a solid caret; width or height 0 take the border's metrics.
// Any caret there was is destroyed first.
BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret();
// hwnd 0 or the owner; FALSE for another window or without a caret.
BOOL ShowCaret(HWND hwnd);
BOOL HideCaret(HWND hwnd);
// Client coordinates of the owner.
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(POINT* out);
UINT GetCaretBlinkTime();
BOOL SetCaretBlinkTime(UINT ms);

namespace detail {
// The window core calls these around a paint and when a window goes.
void HideCaretForPaint(HWND hwnd);
void ShowCaretAfterPaint(HWND hwnd);
void ForgetCaretOf(HWND hwnd);
void ResetCaret();
}  // namespace detail

namespace testing {
struct CaretState {
    HWND owner = 0;  // 0 without a caret
    POINT at;
    int width = 0, height = 0;
    bool shown = false;  // not hidden: it blinks
    bool drawn = false;  // inverted on the window now
};
CaretState GetCaretState();
}  // namespace testing

}  // namespace win
