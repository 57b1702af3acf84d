// The player's start-up: every subsystem is started in a fixed order, and
// the player's global defaults are set.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "host/player_globals.h"
#include "platform/win/win_types.h"

// The player's defaults (one player per process).
extern uint32_t gMediaCaps;  // bit 0 QuickTime for Windows, bit 1 Video for Windows
extern int16_t gCardWidth;
extern int16_t gCardHeight;
extern win::RECT gCardRect;
extern int16_t gStackDepth;
constexpr int kDefaultNameSize = 16;
extern char gDefaultSoundName[kDefaultNameSize];
extern char gDefaultTextName[kDefaultNameSize];
extern char gDefaultPictName[kDefaultNameSize];
extern char gDefaultUntitledName[kDefaultNameSize];
extern win::HCURSOR gOpenHandCursor;
extern win::HCURSOR gClosedHandCursor;

constexpr uint32_t kMediaCapQuickTime = 0x1;
constexpr uint32_t kMediaCapVideoForWindows = 0x2;
constexpr int16_t kDefaultCardWidth = 512;
constexpr int16_t kDefaultCardHeight = 342;

void InitPlayer(win::HINSTANCE module, win::HWND window, win::HGLOBAL* extrasList);
void InitPlayerGlobals(win::HINSTANCE module);
uint32_t GetMediaCaps();

// Test hook: while set, every start-up step reports its name before it runs.
using StartupTraceHook = void (*)(const char* step);
void SetStartupTraceHook(StartupTraceHook hook);
void TraceStartupStep(const char* step);
