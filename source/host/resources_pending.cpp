/*
 * Weak functions that answer 0 or FALSE, so callers must cope with a bitmap or menu that is not
 * there.
 */
#include "host/resources_pending.h"

namespace win {

__attribute__((weak)) HBITMAP LoadBitmap(HINSTANCE, const char*) { return 0; }
__attribute__((weak)) HMENU LoadMenu(HINSTANCE, const char*) { return 0; }
__attribute__((weak)) BOOL DestroyMenu(HMENU) { return FALSE; }

}  // namespace win
