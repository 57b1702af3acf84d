// The action modules' cache. Filled by the module loader.
#pragma once

#include "document/stack_resources.h"
#include "platform/win/win_types.h"

// Empties the cache; with freeLibraries, frees the cached libraries first.
void FlushZEBCache(int freeLibraries);
// Closes the open stack's modules when the stack is left.
void CloseZEBs(int arg);

// The record of a module new to the stack, as MakeZEBResource fills it.
extern ResourceRecord gNewZEBRes;
// Reads the information of the module named in file slot 12 into
// gNewZEBRes: 0, or 1 when there is none.
int MakeZEBResource();

// Nonzero when an action module took the message.
int ZEBEventFilter(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
// Sends a message to the module of a 'ZEBs' id with the callback block.
int SendZEBMessage(uint16_t moduleID, int message, int arg);
// 1 while a module is still busy.
int QueryZEBsBusy();
// A message to every action module of the stack.
void NotifyZEBs(int message);
