// The player's window: taking over the browser's window, the 55 ms timer,
// the subclass, and the window services the rest of the system uses on the
// player window.
#pragma once

#include <cstdint>

#include "display/printing.h"
#include "host/handles.h"
#include "host/player_globals.h"
#include "platform/win/win_types.h"

// The top-level window FitWindowToCard sizes; none in the plug-in.
extern win::HWND gFrameWindow;
// The standalone player's second window, whose menu goes with the frame's.
extern win::HWND gStandaloneTwinWindow;
// Set around every change of the window's menu.
extern int gMenuChanging;
extern int gFirstFit;
extern uint8_t gIdentityColorMap[256];
extern uint8_t gIdentityColorMap2[256];
// Both maps to the identity, as the window that the player takes needs.
void FillIdentityColorMaps();
extern win::HGLOBAL gExtrasList;
// The printer chosen and the print job, for the player's life.
extern PrintJob gPrintJob;

constexpr win::UINT_PTR kPlayerTimerId = 1;
constexpr win::UINT kPlayerTimerPeriod = 55;
constexpr win::UINT_PTR kSplashTimerId = 2;
constexpr win::UINT kEndSplashTime = 3000;
constexpr int kPlayerDLLCount = 10;

constexpr win::DWORD kDllProcessDetach = 0;
constexpr win::DWORD kDllProcessAttach = 1;
constexpr win::DWORD kDllThreadAttach = 2;
constexpr win::DWORD kDllThreadDetach = 3;

win::BOOL DllMain(win::HINSTANCE module, win::DWORD reason, void* reserved);
win::HINSTANCE GetInstance(win::HWND window);

// The player starts on the first window it is attached to. A later attach
// moves the running player to the new window: the previous window gets its
// own procedure back and loses its timer, and the player's state, handles
// and open stack carry on unchanged.
void AttachPlayerWindow(win::HWND window);
// Gives the window its saved procedure back and stops its timer; nothing
// when the player is not attached to it.
void DetachPlayerWindow(win::HWND window);
// Whether the player has started, and whether it is attached to a window.
int IsPlayerStarted();
int IsPlayerAttached();

// The procedure put on the player window: the main handler first, then the
// browser's saved procedure for what the handler did not consume.
win::LRESULT PlayerSubclassProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
win::LRESULT CallSavedPlayerProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

void SetCardSize(int width, int height, int depth);
void FitWindowToCard(int width, int height);
void FitWindowHeight(win::HWND window, int menuHeight, int cardHeight);
void ResizeCardDisplay(win::HWND window, int width, int height, int depth);
void RefreshCardRect(win::HWND window, int left, int top, int right, int bottom);

int HasMenuBar();
int GetMenuBarHeight(win::HWND window);
void ToggleMenuBar(win::HWND window);
void ToggleMenuBarIfUnlocked(Handle stackHeader);
void RedrawMenuBar(win::HWND window);
void DestroyPlayerMenus(win::HWND window);
void FrameMenuBar(win::HWND window);

int GetStackTimersFlag(Handle stackHeader, int defaultValue);
// Width in the low 16 bits, height in the high 16 bits.
uint32_t MeasureText(win::HDC dc, const char* text, int length);
win::POINT PointFromLParam(win::LPARAM lParam);
void GetDIBResourceSize(win::HINSTANCE module, const char* name, int* width, int* height);
void AlertRegisterClass(win::HINSTANCE module, const char* className);
void EndTextEditing();
int IsToolClickBlocked();
int GetToolPaletteFlag();
int ToggleToolPaletteFlag();
int GetPlayerFlagA();
int GetPlayerFlagB();

win::INT_PTR ShowEndSplash(win::HWND owner);

win::HMODULE LoadPlayerDLL(const char* fileName);
void FreePlayerDLLs();
// Frees one library LoadPlayerDLL loaded and forgets it, so that the shut-
// down does not free it again (its id may name another library by then).
void FreePlayerDLL(win::HMODULE module);
