// The action modules: the cache of loaded libraries, the modules in a call,
// the messages sent to them and the questions the player asks them.
#pragma once

#include <cstdint>

#include "document/stack_resources.h"
#include "platform/win/win_types.h"

// Messages.
constexpr int kZEBAbout = 1, kZEBClose = 2, kZEBParam = 3, kZEBRun = 4, kZEBIdle = 5;
constexpr int kZEBLeaveCard = 9, kZEBArriveCard = 10, kZEBEvent = 11, kZEBBusy = 14;
constexpr uint32_t kZEBStillBusy = 0xFFFF00u;
constexpr uint32_t kZEBsType = 0x5A454273u;  // 'ZEBs'
constexpr int kZEBCacheSize = 20;

struct ZEBCacheEntry {
    uint16_t id;  // 0: free
    win::HMODULE module;
    void* entry;  // its ZEBMain, looked up once
};
extern ZEBCacheEntry gZEBCache[kZEBCacheSize];
// How deep module calls are nested (0: none runs).
extern int gInZEBCall;
extern uint32_t gLastZEBTimerTick;

// The cached library of the id, else the one loaded from the slot's path
// (put in the first free entry when there is one); 0 when it cannot be had.
win::HMODULE GetZEBModule(int slot, uint16_t id);
win::HMODULE CachedZEBModule(uint16_t id);
// A library's ZEBMain, null when it has none.
void* ZEBEntryOf(win::HMODULE module);
// Loads a module library from a file slot and hands it the host; 0 when it
// cannot be loaded.
win::HMODULE LoadZEBLibrary(int slot);
// The same from a host path.
win::HMODULE LoadZEBLibraryAt(const char* hostPath);
// What CallZEBMain answers for a library without ZEBMain.
constexpr int32_t kZEBNoEntry = 16;
// Calls a library's ZEBMain on the block as it stands, with the header of
// the message (window in the block's window field), counted as a running
// call; what the module lent ends with it. ZEBMain's answer.
int32_t CallZEBMain(win::HMODULE module, int message, uint16_t id, win::HWND window);
// Empties the cache; with freeLibraries, frees the cached libraries not in
// use first.
void FlushZEBCache(int freeLibraries);

int IsZEBInUse(uint16_t id);
void AddZEBInUse(Handle resource, uint16_t id);
void RemoveZEBInUse(uint16_t id);
void DetachZEBsInUse();
// The resource handle of the newest call of the id, 0 when none runs.
Handle ZEBInUseResource(uint16_t id);

// Sends a message to the module of a 'ZEBs' id with the callback block.
int SendZEBMessage(uint16_t moduleID, int message, int clear);
// Calls the module that a resource of the stack names; always 1.
int CallZEBResource(uint32_t type, uint16_t id, int message, int clear);
// Calls ZEBMain of the library named by a file slot.
void CallZEB(int slot, int message, uint16_t id, int clear);

// A message to every action module of the stack, unless a call runs.
void NotifyZEBs(int message);
void BroadcastZEBMessage(int message);
// Nonzero when an action module took the window message.
int ZEBEventFilter(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
// 1 while a module is still busy.
int QueryZEBsBusy();
// Closes the open stack's modules when its resources close.
void CloseZEBs(int all);

// A new ZEBInfo handle for the library named by file slot 12; 0 when none.
Handle GetZEBInfo();
// The record of a module new to the stack, as MakeZEBResource fills it.
extern ResourceRecord gNewZEBRes;
// Reads the information of the module named in file slot 12 into
// gNewZEBRes: 0, or 1 when there is none.
int MakeZEBResource();

void ResetModuleCache();
