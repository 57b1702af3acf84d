// The clipboard, held by the backend: text (CF_TEXT, the system's code
// page, zero-ended), pictures as a packed DIB in a global block (CF_DIB) or
// a device bitmap (CF_BITMAP), each made from the other when only one was
// put, and formats registered by name, kept as the bytes given. Data set is
// owned by the clipboard from then on; data got is the clipboard's and
// valid until the clipboard is closed.
#pragma once

#include "platform/win/win_types.h"

namespace win {

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_DIB = 8;
// Registered formats are numbered from here.
constexpr UINT kFirstRegisteredFormat = 0xC000;

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Takes the clipboard over with nothing on it; the clipboard must be open.
BOOL EmptyClipboard();
// The data handle on success, 0 when the clipboard is not open, the format
// is not one it keeps or the data cannot be read (the data is freed then
// too, except for a null handle).
HANDLE SetClipboardData(UINT format, HANDLE data);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
// The format on offer after format (0 for the first); 0 after the last or
// when the clipboard is not open.
UINT EnumClipboardFormats(UINT format);
int CountClipboardFormats();
// The same id for the same name (letter case ignored), from
// kFirstRegisteredFormat on; 0 for an empty name.
UINT RegisterClipboardFormat(const char* name);
// The registered name copied into buffer (cut to fit, zero-ended); its
// length, 0 for a format that was not registered.
int GetClipboardFormatName(UINT format, char* buffer, int size);

namespace testing {
void ResetClipboard();
}

}  // namespace win
