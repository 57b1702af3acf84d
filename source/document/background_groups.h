// Cards that share a background: taking a card out of its group, and
// moving objects between a card and its background.
#pragma once

#include <cstdint>

#include "host/handles.h"

void UngroupCard(Handle card);
// Object records put into the card at offset, its stored length following;
// 0, or -1 when the card cannot grow.
int InsertIntoCard(Handle card, const uint8_t* bytes, uint32_t offset, uint32_t length);
// The live background objects of fromCard itself, copied in order to the
// front of toCard with new ids.
void CopyBackgroundObjects(Handle fromCard, Handle toCard);
// copyMode 1 copies, 0 moves. 1 when the target could not take the object
// and it went to the end of its own card instead.
int CopyObjectToCard(uint16_t kind, uint16_t id, Handle toCard, int copyMode, int atFront);
void MoveObjectToCard(uint16_t kind, uint16_t id, Handle card);
void MoveObjectToBackground(uint16_t kind, uint16_t id);
