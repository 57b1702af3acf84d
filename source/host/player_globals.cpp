/*
 * Defines the module, window and user-level state shared by the host code.
 */
#include "host/player_globals.h"

#include "platform/win/system/library.h"

win::HINSTANCE gInstance = win::kLibraryModule;
win::HWND gPlayerWindow = 0;
int gAdvancedUser = 0;

int IsPlayerEnabled() { return 1; }
