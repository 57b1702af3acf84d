// The stored pictures of graphic objects, for remapping them to a palette.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "platform/win/win_types.h"

// The bytes of a graphic record's stored picture (from offset 80); false
// when they do not lie inside the record.
bool GraphicPictureExtent(const uint8_t* record, uint32_t* length);
// The stored picture as a top-down DIB at its depth with the card's
// colours; 0 when it is damaged or memory is short.
Handle GraphicToDIB(const uint8_t* record, Handle card);
// Whether the graphic record (room bytes available to it) may give a picture
// through GraphicToDIB: false only when it lies outside the room or its
// picture surely does not decode.
bool GraphicPictureMayDecode(const uint8_t* record, uint32_t room);
