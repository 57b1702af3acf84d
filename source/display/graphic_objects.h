// Graphic objects' start-up and shut-down; they have nothing to keep.
#pragma once

void InitGraphicObjects();
void FreeGraphicObjects();
