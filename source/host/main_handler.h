// The player window's main message handler: idle work for the media and
// modules, the 55 ms timer tick, click, key and pointer routing, repaints
// and palette messages; and the one-step message pump of modal waits.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "platform/win/win_types.h"

// Nonzero when the message is consumed; *result, when given, then holds the
// window procedure's answer.
int HandlePlayerMessage(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam,
                        win::LRESULT* result = nullptr);

// One step of a modal pump: 0 when no message waits.
int ProcessOneEvent();

// 1 when the current card has a click action and it ran.
int DoCardClickAction();
// Whether the 'Actn' resource of the id would do anything on a click.
int HasClickActions(uint16_t actionId);
win::LRESULT OnMouseMove(win::HWND window, win::WPARAM wParam, win::LPARAM lParam, int fieldTracking, int cardClickRan,
                         int zoomGrab);
win::LRESULT OnParentNotify(win::HWND window, win::WPARAM wParam, win::LPARAM lParam);
void OnPlayerSize(win::HWND window, win::WPARAM sizeType, int clientHeight, Handle stackHeader);

// Ends the zoom grab (the navigator's Escape and click), putting back the
// pointer it saved.
void EndZoomGrab();

// 1 when a palette was selected.
int RealizePlayerPalette(win::HWND window, win::HPALETTE palette);
void UpdatePlayerColors(win::HWND window, win::HPALETTE palette);
int IsCursorInClient(win::HWND window);

// The modeless dialogs the pumps offer messages to.
void AddModelessDialog(win::HWND dialog);
void RemoveModelessDialog(win::HWND dialog);

// A message hook (lParam is the MSG) for the pointers of movies and
// overlays, the tool palette and the colour window.
win::LRESULT PlayerMsgHook(int code, win::WPARAM wParam, win::LPARAM lParam);

constexpr win::UINT kSoundFinishedMessage = 0x0709;

// Test hook: while set, each step of the tick and of the routing of clicks
// and keys reports its name (with the id or text it is given) before it runs.
using HandlerTraceHook = void (*)(const char* step, int value, const char* text);
void SetHandlerTraceHook(HandlerTraceHook hook);
