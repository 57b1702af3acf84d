// Hot links: the words of a text field that run actions when clicked.
#pragma once

#include <cstdint>

#include "display/display_list.h"
#include "host/handles.h"
#include "platform/textengine/text_engine.h"
#include "platform/win/win_types.h"

// The word of the link run last, counted (at most 31 characters).
extern uint8_t CurrentLinkWord[32];

// The end of a field click: a release on a linked word runs its link.
// Answers the field tracking flag's value when it was set and Ctrl is up,
// else 0; the flag is cleared.
int FieldMouseUp(int x, int y, int ctrlKey, int* fieldTracking);
// The link under the point (or the selection) of the field run; 0 when none
// matched.
int CheckHotLink(DataBaseHandle node, const win::POINT* point);
int FindHotLink(const DataBaseNode* node, int locked, uint16_t fieldId, const win::POINT* point, int32_t* start,
                int32_t* end);
int MatchHotLink(Handle link, uint16_t textId, int locked, pg_ref pg, const win::POINT* point, int32_t* start,
                 int32_t* end);
// The offset of the character under the point; -1 when it is over no text.
int32_t PointToTextOffset(pg_ref pg, const win::POINT* point);
// The text from offset from to offset to, a zero after it; 0 when empty.
Handle CopyEngineTextRange(pg_ref pg, int32_t from, int32_t to);
void FlashHotLink(pg_ref pg, int locked, int32_t start, int32_t end);
// Spins on the platform clock; no message is handled meanwhile.
void WaitMilliseconds(uint32_t ms);
int RunHotLink(uint16_t linkId, int waitAtEnd);
