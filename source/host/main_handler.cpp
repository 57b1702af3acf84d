#include "host/main_handler.h"

int HandlePlayerMessage(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    return 0;
}
