// Stand-in declarations for the bitmap and menu resources the shell loads,
// until the platform has them: the same names and signatures; the
// definitions beside this file are weak and find nothing, so the real ones
// take over as soon as they are linked.
#pragma once

#include "platform/win/win_types.h"

namespace win {

HBITMAP LoadBitmap(HINSTANCE module, const char* name);
HMENU LoadMenu(HINSTANCE module, const char* name);
BOOL DestroyMenu(HMENU menu);

}  // namespace win
