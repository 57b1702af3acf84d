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

int ConvertStack(win::HWND window, Handle oldHeader, Handle newHeader);

// The conversion's progress box: one step per card converted.
void StepProgressBox();
