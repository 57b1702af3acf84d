// Millisecond timing for the sprite engine without a window: registered
// timer blocks (22 bytes inside their owner's record, followed by the fired
// flag) and one windowless 1 ms system timer that raises the flags. A block
// is named by its owner's handle and its offset there. Also the engine's
// handle wrappers, answering 0 or -1.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "platform/win/win_types.h"

void AnimTimerProc(win::HWND window, win::UINT message, win::UINT_PTR id, win::DWORD time);
void AddAnimTimer(Handle owner, uint32_t offset);
void RemoveAnimTimer(Handle owner, uint32_t offset);
void SetAnimTimer(Handle owner, uint32_t offset, uint32_t milliseconds);
void ClearAnimTimer(Handle owner, uint32_t offset);
// 1 when the block is registered.
int FindAnimTimer(Handle owner, uint32_t offset);
int AnimTimerPending(Handle owner, uint32_t offset);
// The system timer's id, 0 when none runs; the number of registered blocks.
win::UINT_PTR AnimSystemTimer();
int CountAnimTimers();
// Every block forgotten and the system timer killed.
void ResetAnimTimers();

int AnimNewHandle(uint32_t size, Handle* out);
int AnimDisposeHandle(Handle h);
int AnimHandAndHand(Handle source, Handle destination);
uint32_t AnimGetHandleSize(Handle h);
uint8_t* AnimHLock(Handle h);
int AnimHUnlock(Handle h);
int AnimSetHandleSize(Handle h, uint32_t size);
int AnimPtrToHand(const void* bytes, Handle* out, uint32_t length);
int AnimHandToHand(Handle* h);
// Grows an odd-sized handle by one byte; the size after.
int AnimEvenHandleSize(Handle h, uint32_t* size);
