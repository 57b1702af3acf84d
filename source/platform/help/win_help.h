// The help viewer, under the call the system makes to it.
#pragma once

#include "platform/win/win_types.h"

namespace win {

constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_CONTENTS = 0x0003;

BOOL WinHelp(HWND window, const char* helpFile, UINT command, UINT_PTR data);

}  // namespace win
