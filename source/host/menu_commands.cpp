#include "host/menu_commands.h"

// No command runs yet.
void DoMenuCommand(win::HWND, int, int) {}
