// Converting a whole stack to another card size.
#pragma once

#include "host/handles.h"
#include "platform/win/win_types.h"

// The screen depth, which becomes the conversion depth.
int InitConvertDepth();

int ConvertStack(win::HWND window, Handle oldHeader, Handle newHeader);
