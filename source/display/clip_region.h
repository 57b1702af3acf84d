// The clip region: the part of the card that no object of the display list
// covers. Paint tools, animations and movies draw on the card through it.
#pragma once

#include "platform/win/win_types.h"

// Rebuilds it from the display list: the display's rectangle less every
// node's region.
void CreateClipRegion();
win::HRGN GetClipRegion();
// The rectangle (0, 0, width, height), as after InitDataBase and ClearDataBase.
void ResetClipRegion(int width, int height);
void DisposeClipRegion();
