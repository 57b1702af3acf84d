// The pointer over the card: the cursor that the object under it, the card
// or the stack names, from the library's 23 object cursors.
#pragma once

#include <cstdint>

#include "platform/win/win_types.h"

// The cached object cursor of an id (28016, 28032, ..., 28368); 0 for 0 and
// for any other id.
win::HCURSOR LoadObjectCursor(uint16_t id);
// Destroys the cached object cursors and clears the cache (shutdown only).
void DestroyCursorCache();
// Browse tool only: the cursor of the graphic or button under the point,
// else the card's, else the stack's; 0 when none applies.
win::HCURSOR GetObjectCursor(int x, int y);
// The cursor of the text field under the point; 0 when none answers.
win::HCURSOR GetFieldCursor(int x, int y);
