// Sprites: an animated object moving over the card, its Film shown along
// its Path with timing, looping and stopping rules. The record (600 bytes,
// sprite_record.h) lives in a handle in host order once rebuilt.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "media/offscreen.h"
#include "media/sprite_record.h"
#include "platform/win/win_types.h"

// Its own inverse.
void SwapSpriteRecord(uint8_t* record);

// 0, or -1 with the data handle disposed.
int StartSprite(win::HWND window, Offscreen* backdrop, win::HBITMAP objectMask, Handle data, uint16_t objectId);
// -1 for stored data whose lengths, Path or Film do not hold together.
int UnflattenSprite(Handle sprite);
int FlattenSprite(Handle sprite);
int PrepareSprite(Handle sprite);
void StopSpriteTimers(Handle sprite);
void DisposeSprite(Handle sprite);
void LockSprite(Handle sprite);
void UnlockSprite(Handle sprite);
void ShowSprite(Handle sprite, int visible);
void DrawSpriteInto(Handle data, Offscreen* picture, win::HBITMAP mask);
int NewSprite(Handle* out);
int SetSpriteFilm(Handle sprite, Handle film);
int SetSpritePath(Handle sprite, Handle path);
void SetSpriteKind(Handle sprite, uint16_t kind);
constexpr uint16_t kChooseSpriteKind = 32000;

// Loads the frame's data (source rectangle, offset, mask, origin, entry)
// when it lies within the frame range; 1 when loaded.
int SetSpriteCurrentFrame(Handle sprite, uint32_t frame);
// Moves the destination rectangle to the point (offset by the frame's);
// nothing for a point outside the Path or at (0, 0).
void MoveSpriteToPoint(Handle sprite, uint32_t point);
void SetPathInterval(Handle sprite, int32_t interval);
void SetFrameInterval(Handle sprite, int32_t interval);
void ArmSecondsTimer(Handle sprite);

// Fields in host order of a rebuilt sprite.
uint8_t SpriteByte(Handle sprite, uint32_t offset);
void SetSpriteByte(Handle sprite, uint32_t offset, uint8_t value);
uint16_t Sprite16(Handle sprite, uint32_t offset);
void SetSprite16(Handle sprite, uint32_t offset, uint16_t value);
uint32_t Sprite32(Handle sprite, uint32_t offset);
void SetSprite32(Handle sprite, uint32_t offset, uint32_t value);
void GetSpriteRect(Handle sprite, uint32_t offset, win::RECT* rect);
void SetSpriteRect(Handle sprite, uint32_t offset, const win::RECT* rect);

// Accessors of the record (most only for the authoring side).
void GetSpriteKey(Handle sprite, uint32_t* type, uint32_t* value);
void SetSpriteKey(Handle sprite, uint32_t type, uint32_t value);
int IsSpriteVisible(Handle sprite);
int IsSpriteAlive(Handle sprite);
int GetSpriteRestart(Handle sprite);
void SetSpriteRestart(Handle sprite, int restart);
uint16_t GetSpriteContinueKind(Handle sprite);
void SetSpriteContinueKind(Handle sprite, uint16_t kind);
uint32_t GetSpriteSeconds(Handle sprite);
void SetSpriteSeconds(Handle sprite, uint32_t seconds);
void GetSpriteLayer(Handle sprite, uint16_t* mode, uint16_t* number);
void SetSpriteLayer(Handle sprite, uint16_t mode, uint16_t number);
uint32_t GetSpriteStartFrame(Handle sprite);
void SetSpriteFrameRange(Handle sprite, uint32_t first, uint32_t limit);
void SetSpritePointRange(Handle sprite, uint32_t first, uint32_t limit);
void SetSpriteStoredFrameInterval(Handle sprite, uint32_t milliseconds);
void OffsetSprite(Handle sprite, int dx, int dy);
int PtInSprite(Handle sprite, win::POINT point);
int SpritesOverlap(Handle a, Handle b);
