// The pictures of graphic objects: a device bitmap of the stored picture in
// the shown card's colours, and the outline band of a mask.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "platform/win/win_types.h"

// The colour table of the card's picture into the DIB's colour table.
void SetDIBCardColors(Handle card, uint8_t* dib);
// The bytes of a graphic record's stored picture (from offset 80); false
// when they do not lie inside the record.
bool GraphicPictureExtent(const uint8_t* record, uint32_t* length);
// The stored picture as a top-down DIB at its depth with the card's
// colours; 0 when it is damaged or memory is short.
Handle GraphicToDIB(const uint8_t* record, Handle card);
// A device bitmap of a graphic object's stored picture (PackBits or LZRW1
// rows), 0 when the record's picture is damaged or cannot be made.
win::HBITMAP GraphicToBitmap(const uint8_t* record, Handle card);
// A one-bit bitmap of the band of the given width along the edges of the
// set pixels of a one-bit bitmap; 0 on failure.
win::HBITMAP CreateOutlineMask(win::HBITMAP bitmap, int width);
