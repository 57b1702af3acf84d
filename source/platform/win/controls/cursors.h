// Cursors and icons: the system's own by their fixed ids and the library's
// by name, the shown cursor and its display count.
#pragma once

#include "platform/win/win_types.h"

namespace win {

// ---- Cursors and icons (ids; the system's own have fixed ids) ----
inline const char* const IDC_ARROW = reinterpret_cast<const char*>(32512);
inline const char* const IDC_IBEAM = reinterpret_cast<const char*>(32513);
inline const char* const IDC_WAIT = reinterpret_cast<const char*>(32514);
inline const char* const IDC_CROSS = reinterpret_cast<const char*>(32515);
inline const char* const IDC_SIZENWSE = reinterpret_cast<const char*>(32642);
inline const char* const IDC_SIZENESW = reinterpret_cast<const char*>(32643);
inline const char* const IDC_SIZEWE = reinterpret_cast<const char*>(32644);
inline const char* const IDC_SIZENS = reinterpret_cast<const char*>(32645);
inline const char* const IDC_SIZEALL = reinterpret_cast<const char*>(32646);
inline const char* const IDC_NO = reinterpret_cast<const char*>(32648);
inline const char* const IDI_APPLICATION = reinterpret_cast<const char*>(32512);
inline const char* const IDI_HAND = reinterpret_cast<const char*>(32513);
inline const char* const IDI_QUESTION = reinterpret_cast<const char*>(32514);
inline const char* const IDI_EXCLAMATION = reinterpret_cast<const char*>(32515);
inline const char* const IDI_ASTERISK = reinterpret_cast<const char*>(32516);
// inst 0 with an IDC_/IDI_ name: the system's; else a resource of the
// library ("CURSOR" or "ICON" folder); 0 when it is missing.
HCURSOR LoadCursor(HINSTANCE inst, const char* name);
HICON LoadIcon(HINSTANCE inst, const char* name);
HCURSOR SetCursor(HCURSOR cursor);  // answers the previous one
HCURSOR GetCursor();
int ShowCursor(BOOL show);  // answers the new display count; shown while >= 0
BOOL DestroyCursor(HCURSOR cursor);
BOOL DestroyIcon(HICON icon);

namespace testing {
int CursorShowCount();
}  // namespace testing

}  // namespace win
