// Card picture operations on the screen bitmap, and the open-time
// conversions of card pictures to 8 bits.
#pragma once

#include <cstdint>

#include "display/dib.h"
#include "host/handles.h"
#include "platform/win/win_types.h"

// The screen bitmap at the display's depth.
DIBHandle CardImageToDIB();
// CreateFillMask on the screen bitmap.
int CreateScreenFillMask(int32_t x, int32_t y, win::HBITMAP* mask, win::RECT* rect);
// Open-time conversions: 16 when the picture was not converted (4 to 8
// always answers 16, as its callers expect).
int ConvertCardPicture4To8(Handle card, int depth, int targetDepth, int32_t width, int32_t height);
int ConvertCardPictureTo8(Handle card, int depth);
DIBHandle RenderCardPictureScaled(win::HWND window, Handle card, int depth);
