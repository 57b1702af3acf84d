/*
 * Declares button tracking in three steps: press on a node, moves, release.
 */
#pragma once

#include "display/display_list.h"
#include "platform/win/win_types.h"

void TrackButtonDown(win::HWND window, DataBaseHandle node);
int TrackButtonMove(win::HWND window, int x, int y);
void TrackButtonUp(win::HWND window);
