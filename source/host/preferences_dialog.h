// The stack's preferences dialog and the about box.
#pragma once

#include "host/handles.h"
#include "platform/win/win_types.h"

void DoAbout(win::HWND window);
void DoPreferences(win::HWND window, Handle stackHeader);
