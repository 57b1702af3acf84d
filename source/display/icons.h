// The stack's icons. Filled by the icon code; until then the stack has none.
#pragma once

#include <cstdint>

#include "host/handles.h"

// A detached copy of the stack's icon of that id, 0 when there is none.
Handle GetIconResource(uint16_t id);
