// The SCROLLBAR control class: a range, a position, and the scroll codes it
// sends its parent (WM_VSCROLL, or WM_HSCROLL without SBS_VERT) when its
// arrows, its track or its thumb are used. Only control scroll bars (SB_CTL)
// exist.
#pragma once

#include "platform/win/win_types.h"

namespace win {

constexpr DWORD SBS_HORZ = 0x0;
constexpr DWORD SBS_VERT = 0x1;
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr WORD SB_LINEUP = 0;
constexpr WORD SB_LINEDOWN = 1;
constexpr WORD SB_PAGEUP = 2;
constexpr WORD SB_PAGEDOWN = 3;
constexpr WORD SB_THUMBPOSITION = 4;
constexpr WORD SB_THUMBTRACK = 5;
constexpr WORD SB_TOP = 6;
constexpr WORD SB_BOTTOM = 7;
constexpr WORD SB_ENDSCROLL = 8;
constexpr UINT SBM_SETPOS = 0x00E0;
constexpr UINT SBM_GETPOS = 0x00E1;
constexpr UINT SBM_SETRANGE = 0x00E2;
constexpr UINT SBM_GETRANGE = 0x00E3;

// The position is kept inside the range; the previous position.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos);

namespace detail {
struct Window;
// The arrows' length along the bar and the thumb's place in the track,
// in client coordinates along the bar; no thumb when the range is empty.
struct ScrollParts {
    int length = 0;  // of the bar
    int arrow = 0;
    int thumbStart = 0, thumbEnd = 0;
    bool vertical = true;
};
ScrollParts ScrollBarParts(const Window& w);
}  // namespace detail

}  // namespace win
