// Converting a whole stack to another card size.
#pragma once

#include "host/handles.h"
#include "platform/win/win_types.h"

int ConvertStack(win::HWND window, Handle oldHeader, Handle newHeader);
