/*
 * Puts the state of the objects code back to its starting values: the active field is let go
 * first, while the text engine still runs, then the engine is shut down, and tools, selections,
 * timers and button tracking follow.
 */
#include "objects/objects_state.h"

#include "objects/auto_timers.h"
#include "objects/button_stepping.h"
#include "objects/button_tracking.h"
#include "objects/clipboard.h"
#include "objects/field_editing.h"
#include "objects/field_text.h"
#include "objects/find_text.h"
#include "objects/hot_links.h"
#include "objects/masked_selection.h"
#include "objects/paint_text.h"
#include "objects/rect_tracker.h"
#include "objects/selection.h"
#include "objects/test_answers.h"
#include "objects/text_styles.h"
#include "objects/tool_state.h"

void ResetObjectsState() {
    DeactivateField();
    ResetFieldEditingState();
    ResetFieldTextState();
    ResetTextStyles();
    ResetFindTextState();
    ResetButtonSteppingState();
    CurrentLinkWord[0] = 0;
    // The engine's documents, memory and shapes go with its globals.
    pgShutdown(&gPgGlobals);
    pgMemShutdown(&gPgMemGlobals);
    // Emptied only after both shutdown calls, which work on the contents of these globals.
    gPgGlobals = pg_globals{};
    gPgMemGlobals = pg_mem_globals{};
    ResetToolState();
    ResetRectTrackerState();
    ResetSelectionState();
    ResetMaskedSelectionState();
    ResetClipboardState();
    // Timers and button tracking have no reset function called here, so their globals are set
    // directly.
    ClearTimers();
    gLastTimerPass = 0;
    gButtonTracking = 0;
    gTrackedButton = 0;
    gButtonInside = 0;
    gLastRollOver = 65535;
    ResetButtonActionsState();
    ResetButtonDrawState();
    ResetPaintTextState();
    ResetTestAnswersState();
}
