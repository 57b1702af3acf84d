#include "host/standalone_shell.h"

win::LRESULT OnPlayerCreate(win::HWND, win::LPARAM) { return 0; }
