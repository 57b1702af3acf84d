// The stage: the sprite engine's compositor. At most one, made when the
// first sprite starts and disposed when its last sprite stops. It keeps the
// sprites in layers (back to front), the backdrop (the card as shown), a
// work picture and a picture standing for the player window.
#pragma once

#include <cstdint>
#include <vector>

#include "host/handles.h"
#include "media/offscreen.h"
#include "platform/win/win_types.h"

struct Stage {
    Handle handle = 0;
    Handle firstLayer = 0, lastLayer = 0;
    win::HBITMAP objectMask = 0;
    Offscreen* window = nullptr;
    Offscreen* backdrop = nullptr;
    win::RECT backdropRect{};
    Handle workHandle = 0;
    win::RECT workRect{};
    Handle firstFired = 0;
    // Which 16 x 16 cells of the object mask hold an object: a changed area
    // clear of them goes to the window without the mask.
    std::vector<uint8_t> objectCells;
    int cellColumns = 0, cellRows = 0;
};

int NewStage(Stage** out, win::HWND window, Offscreen* backdrop, win::HBITMAP objectMask);
void DisposeStage(Stage* stage);
Stage* CurrentStage();
int StepStage();
void FinishStage();
// The state at start: no stage (one left over is finished first).
void InitStage();
int HasStage();
int AddSpriteToStage(Stage* stage, Handle sprite);
int FindStageSprite(Stage* stage, uint32_t keyType, uint32_t keyValue, Handle* sprite);
void RemoveStageSprite(Stage* stage, Handle sprite);
// Removes and disposes every sprite the predicate answers true for; true
// when any sprite remains.
int RemoveStageSprites(Stage* stage, int (*predicate)(Handle sprite));
int CountStageSprites(Stage* stage);
void LockStage(Stage* stage);
void UnlockStage(Stage* stage);
void RedrawStage(Stage* stage);
void AppendStageLayer(Stage* stage, Handle layer);
void RemoveStageLayer(Stage* stage, Handle layer);
void SwapStageLayers(Stage* stage, Handle a, Handle b);
Handle NextStageLayer(Stage* stage, Handle layer);
int CountStageLayers(Stage* stage);
void SetStageObjectMask(Stage* stage, win::HBITMAP mask);
void SetStageBackdrop(Stage* stage, Offscreen* backdrop);
void SetStageWindow(Stage* stage, Offscreen* window);
