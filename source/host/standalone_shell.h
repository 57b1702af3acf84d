#pragma once

#include "platform/win/win_types.h"

win::LRESULT OnPlayerCreate(win::HWND window, win::LPARAM createData);
