// Scaling a card's objects to another card size and converting their
// pictures to another colour depth.
#pragma once

#include "host/handles.h"

// Every object of the card from the card's stored size to the target card
// size: scaled, or with scale 0 moved to keep its place from the centre.
void ScaleCardObjects(Handle card, int scale);
// The pictures of the card's graphic objects at depth; 0, or 16 when
// memory ran out.
int ConvertObjectPictures(Handle card, int depth);
