// The multi-line edit control: an EDIT window with ES_MULTILINE. Its text
// is laid out in lines broken at CR LF and wrapped at words to the control's
// width; the caret keys, Home/End, PageUp/PageDown, the mouse and Shift
// select; a vertical scroll bar (WS_VSCROLL) stands at its right edge; it
// cuts, copies, pastes, clears and undoes once; it holds at most 32767
// characters. The caret is the control's own: drawn inverted, blinking.
#pragma once

#include "platform/win/controls/controls.h"
#include "platform/win/win_types.h"

namespace win {

constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr DWORD ES_WANTRETURN = 0x1000;

constexpr UINT EM_GETRECT = 0x00B2;
constexpr UINT EM_SCROLL = 0x00B5;
constexpr UINT EM_LINESCROLL = 0x00B6;
constexpr UINT EM_SCROLLCARET = 0x00B7;
constexpr UINT EM_GETMODIFY = 0x00B8;
constexpr UINT EM_SETMODIFY = 0x00B9;
constexpr UINT EM_GETLINECOUNT = 0x00BA;
constexpr UINT EM_LINEINDEX = 0x00BB;
constexpr UINT EM_LINELENGTH = 0x00C1;
constexpr UINT EM_REPLACESEL = 0x00C2;
constexpr UINT EM_GETLINE = 0x00C4;
constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
constexpr UINT EM_CANUNDO = 0x00C6;
constexpr UINT EM_UNDO = 0x00C7;
constexpr UINT EM_LINEFROMCHAR = 0x00C9;
constexpr UINT EM_EMPTYUNDOBUFFER = 0x00CD;
constexpr UINT EM_GETFIRSTVISIBLELINE = 0x00CE;
constexpr UINT EM_GETLIMITTEXT = 0x00D5;

constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;
constexpr UINT WM_UNDO = 0x0304;

constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_UPDATE = 0x0400;
constexpr WORD EN_MAXTEXT = 0x0501;
constexpr WORD EN_VSCROLL = 0x0602;

// WM_VSCROLL and EM_SCROLL codes
constexpr WPARAM SB_LINEUP = 0;
constexpr WPARAM SB_LINEDOWN = 1;
constexpr WPARAM SB_PAGEUP = 2;
constexpr WPARAM SB_PAGEDOWN = 3;
constexpr WPARAM SB_THUMBPOSITION = 4;
constexpr WPARAM SB_THUMBTRACK = 5;
constexpr WPARAM SB_TOP = 6;
constexpr WPARAM SB_BOTTOM = 7;
constexpr WPARAM SB_ENDSCROLL = 8;

constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;

// The most characters a multi-line edit holds (CR LF counts two): typing,
// pasting and EM_REPLACESEL stop there (EN_MAXTEXT), and WM_SETTEXT of a
// longer text answers FALSE and changes nothing. EM_LIMITTEXT may lower it.
constexpr int kMultiLineEditLimit = 32767;
// How often the caret blinks (it shows, then hides, each this long).
constexpr UINT kCaretBlinkMs = 530;

namespace detail {
LRESULT MultiLineEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void ResetMultiLineEdits();
}  // namespace detail

namespace testing {
// The caret of a multi-line edit as drawn now: its client rectangle, and
// whether it shows (focused and in the visible half of its blink).
bool MultiLineCaret(HWND edit, RECT* rect, bool* shown);
}  // namespace testing

}  // namespace win
