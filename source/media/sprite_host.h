// The sprite host: the sprite engine's face to the player. It recognises
// sprite data in a button's animation action, grabs the card as the stage's
// backdrop, steps the stage on the player's messages, draws sprites shown
// on the card, and ends every sprite when the card changes.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "platform/win/win_types.h"

struct Offscreen;
struct Stage;

// Draws a show-on-card sprite, from length bytes of an action's data, into
// the card being drawn; the data are copied, so the card keeps its own.
void DrawSpriteOnCard(const uint8_t* spriteData, uint32_t length, win::HDC hdc);

// Whether the first four bytes read big-endian are 'Sprt'.
int IsSpriteRecord(const uint8_t* data);
int IsSpriteData(Handle data);
// Takes the data: 1 when it is a sprite (started, or disposed on failure).
int PlaySpriteAction(Handle data, uint16_t objectId);
void AnimTimerProc(win::HWND window, win::UINT message, win::UINT_PTR id, win::DWORD time);
void SpriteIdle();
int IsSpriteRunning(uint16_t objectId);
// Every sprite ends; the stage's backdrop goes.
void KillSprites();

int GrabSpriteBackdrop();
Offscreen* GetSpriteBackdrop();
win::HBITMAP GetSpriteClipRegion();
void DisposeSpriteBackdrop();

// The stage's hooks: at its start (0 lets it start), around compositing and
// at its disposal.
int SpriteStageStartHook(Stage* stage);
void SpriteStageBeforeComposite(Stage* stage);
void SpriteStageAfterComposite(Stage* stage);
void SpriteStageDisposeHook(Stage* stage);
// The top-left corner of a region's bounds.
void GetRegionCorner(win::HRGN region, win::POINT* corner);

// Every sprite ended and the engine's state back to its start.
void ResetSpriteHost();
