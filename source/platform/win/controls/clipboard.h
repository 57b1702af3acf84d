// The clipboard: text only (CF_TEXT, the system's code page, zero-ended),
// held by the backend. Data set is owned by the clipboard; data got is
// valid until the clipboard is closed.
#pragma once

#include "platform/win/win_types.h"

namespace win {

constexpr UINT CF_TEXT = 1;

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
HGLOBAL SetClipboardData(UINT format, HGLOBAL data);
HGLOBAL GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);

}  // namespace win
