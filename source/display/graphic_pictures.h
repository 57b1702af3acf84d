// The pictures of graphic objects: a device bitmap of the stored picture in
// the shown card's colours, and the outline band of a mask.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "platform/win/win_types.h"

// The colour table of the card's picture into the DIB's colour table.
void SetDIBCardColors(Handle card, uint8_t* dib);
// A device bitmap of a graphic object's stored picture (PackBits or LZRW1
// rows), 0 when the record's picture is damaged or cannot be made.
win::HBITMAP GraphicToBitmap(const uint8_t* record, Handle card);
// A one-bit bitmap of the band of the given width along the edges of the
// set pixels of a one-bit bitmap; 0 on failure.
win::HBITMAP CreateOutlineMask(win::HBITMAP bitmap, int width);
