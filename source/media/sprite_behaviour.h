// Sprite behaviours: the 16 procedure slots of a sprite record, filled from
// the template of its animation kind and adapted to its modes. Slots hold
// procedure numbers of this file's table.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "media/offscreen.h"
#include "platform/win/win_types.h"

namespace sprite_slot {
constexpr int kContinue = 0, kOnStop = 1, kDraw = 2, kFrameStep = 4, kFrameTimer = 5, kPathStepInner = 6;
constexpr int kPathStep = 7, kPathTimer = 8, kEndAction = 11;
}  // namespace sprite_slot

int InstallSpriteBehaviour(Handle sprite);
// Whether the slot holds a procedure.
int HasSpriteProc(Handle sprite, int slot);
// Runs a step, test or timer slot: its answer (0 for an empty slot).
int CallSpriteProc(Handle sprite, int slot);
// The continue test's answer; 1 when the sprite has none.
int SpriteContinues(Handle sprite);
// Runs the draw slot; -1 when the frame could not be drawn.
int CallSpriteDraw(Handle sprite, Offscreen* picture, const win::RECT* source, const win::RECT* destination);
