// The stack's cards read the plain way, for the open's one-read reader to
// be checked against: one read per card record, each converted on its own,
// nothing noted, so that the open's fix-ups walk every card.
#pragma once

#include <cstdint>
#include <vector>

#include "host/handles.h"
#include "platform/win/win_types.h"

// In the place of gStackOpenCalls.readCardArea: 0, or -1 with the cards
// read so far in cards.
int PlainReadCardArea(win::HFILE f, uint32_t fileLength, uint32_t resAreaOffset, uint32_t count, bool decodes,
                      std::vector<Handle>* cards);
