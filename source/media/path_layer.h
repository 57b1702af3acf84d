// Paths (a sprite's route: points, each with a delay) and layers (a chain
// of sprites at one depth of the stage, back to front, linked through the
// sprites' next and previous fields).
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "media/path_record.h"
#include "platform/win/win_types.h"

// Its own inverse over n points (n given, so the count is swapped once).
void SwapPath(uint8_t* path, uint32_t n);

int NewPath(Handle* out, uint16_t value, const win::RECT* rect1, const win::RECT* rect2);
int DuplicatePath(Handle path, Handle* out, const win::RECT* rect2);
void DisposePath(Handle path);
void RetainPath(Handle path);
void ReleasePath(Handle path);
uint8_t* LockPath(Handle path);
void UnlockPath(Handle path);
int FlattenPath(Handle path);
// -1 for a stored Path whose count the handle does not hold.
int UnflattenPath(Handle path);
void SetPathRect2(Handle path, const win::RECT* rect);
void GetPathRect1(Handle path, win::RECT* rect);
uint32_t GetPathPointCount(Handle path);
uint32_t GetPathPointDelay(const uint8_t* path, uint32_t index);
int GetPathPointAddress(uint8_t* path, uint32_t index, uint8_t** address);
int GetPathPoint(const uint8_t* path, uint32_t index, uint8_t* point);
int SetPathPoint(uint8_t* path, uint32_t index, const uint8_t* point);
int InsertPathPoints(Handle path, Handle points, uint32_t index);
int TrimPath(Handle path);
int FindPathPointNear(Handle path, win::POINT point, int tolerance, uint32_t* index);
void OffsetPath(Handle path, int dx, int dy, int dz);
uint32_t SumPathDelays(Handle path, uint32_t first, uint32_t last);

// Layers: 26-byte handles (own handle, next and previous layer, first and
// last sprite, a spare, the number).
namespace layer_record {
constexpr uint32_t kHandle = 0, kNext = 4, kPrevious = 8, kFirst = 12, kLast = 16, kNumber = 24, kSize = 26;
}
int NewLayer(Handle* out, uint16_t number);
void DisposeLayer(Handle layer);
void AppendLayerSprite(Handle layer, Handle sprite);
void RemoveLayerSprite(Handle layer, Handle sprite);
void RemoveAllLayerSprites(Handle layer);
void SwapLayerSprites(Handle layer, Handle a, Handle b);
Handle NextLayerSprite(Handle layer, Handle sprite);
// Backwards from start (the last sprite for 0), the first with the key.
Handle FindLayerSpriteBack(Handle layer, Handle start, uint32_t keyType, uint32_t keyValue);
int IsLayerEmpty(Handle layer);
int CountLayerSprites(Handle layer);
void LockLayerSprites(Handle layer);
void UnlockLayerSprites(Handle layer);
uint16_t GetLayerNumber(Handle layer);

// A u32 field of a handle in host order, 0 for a short or bad handle.
uint32_t HandleField32(Handle h, uint32_t offset);
void SetHandleField32(Handle h, uint32_t offset, uint32_t value);
