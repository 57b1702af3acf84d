#include "objects/objects_state.h"

#include "objects/field_editing.h"
#include "objects/field_text.h"
#include "objects/tool_state.h"

void ResetObjectsState() {
    DeactivateField();
    // The engine's documents, memory and shapes go with its globals.
    pgShutdown(&gPgGlobals);
    pgMemShutdown(&gPgMemGlobals);
    gPgGlobals = pg_globals{};
    gPgMemGlobals = pg_mem_globals{};
    gBrowseCursor = 0;
}
