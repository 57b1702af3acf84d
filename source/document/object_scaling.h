// Scaling a card's objects to another card size and converting their
// pictures to another colour depth.
#pragma once

#include <cstdint>

#include "display/dib.h"
#include "host/handles.h"
#include "platform/win/win_types.h"

// Every object of the card from the card's stored size to the card
// rectangle: scaled, or with scale 0 moved to keep its place from the centre.
void ScaleCardObjects(Handle card, int scale);
// Left and right times target width / source width, top and bottom times the
// heights' ratio, truncated toward zero.
void ScaleRect(win::RECT* rect, const win::RECT* source, const win::RECT* target);
// The objects at offset in the card.
void ScaleObjectRect(Handle card, uint32_t offset, const win::RECT* source, int scale);
void ScaleGraphicObject(Handle card, uint32_t offset, const win::RECT* source, int scale);
void ScaleButtonObject(Handle card, uint32_t offset, const win::RECT* source, int scale);
// The graphic's stored picture and mask replaced by data (the picture, then
// maskLength bytes of mask), padded to an even length. 0, or -1 with the
// record unchanged.
int ReplaceGraphicPicture(Handle card, uint32_t offset, Handle data, uint32_t maskLength);

// The pictures of the card's graphic objects at depth; 0, or 16 when
// memory ran out.
int ConvertObjectPictures(Handle card, int depth);
// The graphic record's picture at depth to; 0 for no result.
DIBHandle ConvertPictureDepth(const uint8_t* graphic, int to, Handle card);
// The ids of the graphics converted in the current walk over a card.
void ClearConvertedIds();
int IsConvertedId(uint16_t id);
void AddConvertedId(uint16_t id);
