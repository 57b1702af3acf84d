// The display's mutable state put back as it is when the process starts,
// for a fresh player in the same process.
#pragma once

// No display list, screen bitmap or palettes; the list's nodes are freed,
// the GDI objects are left to the platform's reset.
void ResetDisplayState();

// One per file whose state only that file can reach; ResetDisplayState
// calls each of them.
void ResetClipRegionState();
void ResetIconsState();
void ResetObjectCursorsState();
void ResetPaletteState();
void ResetPrintingState();
void ResetScreenBitmapState();
void ResetTransitionState();
