// The sprite host. Filled by the sprite code; until then no sprite is drawn.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "platform/win/win_types.h"

// Draws a show-on-card sprite into the card being drawn.
void DrawSpriteOnCard(const uint8_t* spriteData, win::HDC hdc);


// Whether the handle's data is a sprite record ('Sprt').
int IsSpriteData(Handle data);
// Takes the data: 1 when it is a sprite (started, or disposed on failure).
int PlaySpriteAction(Handle data, uint16_t objectId);
void AnimTimerProc(win::HWND window, win::UINT message, win::UINT_PTR id, win::DWORD time);
void SpriteIdle();
int IsSpriteRunning(uint16_t objectId);
// Every sprite ends; the stage's backdrop goes.
void KillSprites();
