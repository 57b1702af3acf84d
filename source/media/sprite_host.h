// The sprite host. Filled by the sprite code; until then no sprite is drawn.
#pragma once

#include <cstdint>

#include "platform/win/win_types.h"

// Draws a show-on-card sprite into the card being drawn.
void DrawSpriteOnCard(const uint8_t* spriteData, win::HDC hdc);

// One step of the sprite stage.
void SpriteIdle();
// The animation timers' procedure, called with the time in milliseconds.
void AnimTimerProc(win::HWND window, win::UINT message, win::UINT_PTR id, win::DWORD ms);
