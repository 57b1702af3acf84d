/*
 * Puts the display back to its starting state: shared flags are set here directly, private state
 * through one call per file, and bitmaps or regions named by the freed nodes are not deleted.
 */
#include "display/display_state.h"

#include "display/colour_window.h"
#include "display/display_list.h"
#include "display/pixel_convert.h"
#include "display/zoom_view.h"

void ResetDisplayState() {
    ReleaseDataBaseMemory();
    ShowHiddenButtons = ShowHiddenFields = ShowHiddenGraphics = 0;
    ObjectShowMode = 1;
    OffscreenObjectDraw = 0;
    ButtonOutlinesShown = 0;
    FieldToHighlight = 0;
    MacPixelOrder = 0;
    ResetClipRegionState();
    ResetIconsState();
    ResetObjectCursorsState();
    ResetPaletteState();
    ResetPrintingState();
    ResetScreenBitmapState();
    ResetTransitionState();
    ResetZoomViewState();
    ResetColourWindowState();
}
