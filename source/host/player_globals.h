// The player's globals (one player per process).
#pragma once

#include "platform/win/win_types.h"

// The library's own module, kept at load time.
extern win::HINSTANCE gInstance;
// The window the player draws in and the owner of its dialogs.
extern win::HWND gPlayerWindow;
// Set for an advanced user: alerts that are not forced are skipped.
extern int gAdvancedUser;
// Whether the player takes clicks and idle time: always.
int IsPlayerEnabled();
