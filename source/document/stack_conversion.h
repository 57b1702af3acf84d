// Converting a whole stack to another card size, and the conversion depth.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "platform/win/win_types.h"

// The depth stacks are saved in and pictures reduced to; never deeper than
// the screen.
extern int16_t gConvertDepth;
int16_t GetConvertDepth();
// 1 during the first pass of a stack's conversion to another card size.
extern uint32_t gConvertingStack;
void SetConvertDepth(int depth);
// The screen depth, which becomes the conversion depth.
int InitConvertDepth();

// The stack converted from the old header's card size to the new one's:
// pictures and objects re-rendered through the conversion depth. 0, or 48
// when a header cannot be read.
int ConvertStack(win::HWND window, Handle oldHeader, Handle newHeader);
// 1 when a movable block of size bytes can be had (it is freed at once).
int CanAllocate(uint64_t size);
// The card size, the window and a new screen bitmap for width x height.
// 0, or 1 with everything as it was.
int ChangeCardSize(win::HWND window, int depth, int width, int height);

// The conversion's progress box: two steps per card, one in each pass.
win::HWND OpenProgressBox(win::HWND owner);
void CloseProgressBox();
void StepProgressBox();
void DrawProgressBar(win::HWND dialog, int steps, int done);
// The box's steps, and those done.
int ProgressBoxSteps(int* done);
