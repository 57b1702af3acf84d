/*
 * Runs the sprites tick by tick and repaints only the areas they changed. StageTick steps the
 * sprites whose timers fired, composites the changed ones through the work picture into the
 * window, then disposes those no longer alive, and ends the stage when none is left. Layers and
 * the sprites in them are linked through fields of their handles, and that order is the drawing
 * order. The stage owns its work and window pictures; the backdrop and object mask are borrowed.
 */
#include "media/stage.h"

#include <algorithm>
#include <vector>

#include "media/film.h"
#include "media/path_layer.h"
#include "media/sprite.h"
#include "media/sprite_behaviour.h"
#include "media/sprite_host.h"
#include "media/sprite_record.h"

namespace sr = sprite_record;
namespace lr = layer_record;

namespace {

Stage* gStage = nullptr;

// Locks the work picture: a caller that gets one must unlock workHandle when done.
Offscreen* Work(Stage* s) { return LockOffscreen(s->workHandle); }

// Visits sprites from back to front. fn may remove the sprite it is given, but not the layer,
// whose link is read after its sprites are done; this is why empty layers are dropped only after a
// walk.
template <typename F>
void ForEachSprite(Stage* s, F fn) {
    for (Handle layer = s->firstLayer; layer; layer = HandleField32(layer, lr::kNext)) {
        for (Handle sprite = HandleField32(layer, lr::kFirst); sprite;) {
            // The next is taken first: fn may take the sprite out.
            Handle next = HandleField32(sprite, sr::kNextInLayer);
            fn(layer, sprite);
            sprite = next;
        }
    }
}

Handle LayerOf(Stage* s, Handle sprite) {
    Handle found = 0;
    ForEachSprite(s, [&](Handle layer, Handle x) {
        if (x == sprite) found = layer;
    });
    return found;
}

void DropEmptyLayers(Stage* s) {
    for (Handle layer = s->firstLayer; layer;) {
        // Removal clears the layer's links and disposal ends the handle, so the next is read
        // first.
        Handle next = HandleField32(layer, lr::kNext);
        if (IsLayerEmpty(layer)) {
            RemoveStageLayer(s, layer);
            DisposeLayer(layer);
        }
        layer = next;
    }
}

Handle NewStageLayer(Stage* s, uint16_t number, bool atBack) {
    Handle layer = 0;
    if (NewLayer(&layer, number) != 0) return 0;
    // On a stage without layers, back and front are the same place, and appending also sets
    // lastLayer.
    if (atBack && s->firstLayer) {
        SetHandleField32(layer, lr::kNext, s->firstLayer);
        SetHandleField32(s->firstLayer, lr::kPrevious, layer);
        s->firstLayer = layer;
    } else {
        AppendStageLayer(s, layer);
    }
    return layer;
}

// Path steps come before frame steps, and the continue test runs on each tick, fired timer or not.
// firstFired ends as the rearmost sprite whose path timer fired, or 0.
void StepSprites(Stage* s) {
    s->firstFired = 0;
    ForEachSprite(s, [&](Handle, Handle sprite) {
        if (SpriteByte(sprite, sr::kPathTimerFired)) {
            if (!s->firstFired) s->firstFired = sprite;
            CallSpriteProc(sprite, sprite_slot::kPathStep);
            CallSpriteProc(sprite, sprite_slot::kPathTimer);
        }
        if (SpriteByte(sprite, sr::kFrameTimerFired)) {
            if (CallSpriteProc(sprite, sprite_slot::kFrameStep)) {
                win::RECT d, f;
                GetSpriteRect(sprite, sr::kDestRect, &d);
                GetSpriteRect(sprite, sr::kSourceRect, &f);
                // The new frame may differ in size: the top-left corner stays and the far edges
                // follow. With left 100 and a frame 40 wide, right becomes 140.
                d.right = d.left + (f.right - f.left);
                d.bottom = d.top + (f.bottom - f.top);
                SetSpriteRect(sprite, sr::kDestRect, &d);
                SetSpriteByte(sprite, sr::kChanged, 1);
            }
            CallSpriteProc(sprite, sprite_slot::kFrameTimer);
        }
        if (HasSpriteProc(sprite, sprite_slot::kContinue)) {
            int alive = CallSpriteProc(sprite, sprite_slot::kContinue);
            SetSpriteByte(sprite, sr::kAlive, uint8_t(alive));
            // The stopped sprite stays for this tick's compositing, so what the stop procedure
            // changes can still be shown before the sprite is removed.
            if (alive != 1 && HasSpriteProc(sprite, sprite_slot::kOnStop)) CallSpriteProc(sprite, sprite_slot::kOnStop);
        }
    });
}

constexpr int kCell = 16;

// The cells of the object mask with a black (object) pixel in them.
void FindObjectCells(Stage* s) {
    // The cells are emptied first, so a mask that cannot be read leaves none and MeetsObjects
    // falls back to whether a mask exists.
    s->objectCells.clear();
    s->cellColumns = s->cellRows = 0;
    win::BITMAP bm{};
    if (!s->objectMask || !win::GetObject(s->objectMask, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return;
    std::vector<uint32_t> pixels(size_t(bm.bmWidth) * size_t(bm.bmHeight));
    win::BITMAPINFO info;
    info.bmiHeader.biWidth = bm.bmWidth;
    // A negative height asks for rows from the top down, so that y * width + x finds a pixel; 32
    // bits a pixel means rows need no padding.
    info.bmiHeader.biHeight = -bm.bmHeight;
    info.bmiHeader.biBitCount = 32;
    win::HDC dc = win::GetDC(0);
    int rows = win::GetDIBits(dc, s->objectMask, 0, win::UINT(bm.bmHeight), pixels.data(), &info, win::DIB_RGB_COLORS);
    win::ReleaseDC(0, dc);
    if (rows != bm.bmHeight) return;
    // Rounded up so that a partial cell at the edge counts: a width of 100 gives 7 columns. Pixel
    // 35, 20 then falls in column 2, row 1, which is cell 9.
    s->cellColumns = (bm.bmWidth + kCell - 1) / kCell;
    s->cellRows = (bm.bmHeight + kCell - 1) / kCell;
    s->objectCells.assign(size_t(s->cellColumns) * size_t(s->cellRows), 0);
    for (int y = 0; y < bm.bmHeight; ++y)
        for (int x = 0; x < bm.bmWidth; ++x)
            if ((pixels[size_t(y) * size_t(bm.bmWidth) + size_t(x)] & 0xFFFFFF) == 0)
                s->objectCells[size_t(y / kCell) * size_t(s->cellColumns) + size_t(x / kCell)] = 1;
}

// Whether the mask may hold an object inside the rectangle.
bool MeetsObjects(const Stage* s, const win::RECT& r) {
    if (s->objectCells.empty()) return s->objectMask != 0;
    // The right and bottom edges are exclusive: a rectangle from 0 to 16 touches only the first
    // cell. An object elsewhere in a touched cell also answers true, which merely costs a masked
    // copy.
    for (int cy = std::max(0, int(r.top) / kCell); cy <= std::min(s->cellRows - 1, int(r.bottom - 1) / kCell); ++cy)
        for (int cx = std::max(0, int(r.left) / kCell); cx <= std::min(s->cellColumns - 1, int(r.right - 1) / kCell);
             ++cx)
            if (s->objectCells[size_t(cy) * size_t(s->cellColumns) + size_t(cx)]) return true;
    return false;
}

// A frame that cannot be made (a bad delta) ends its sprite.
void Draw(Handle sprite, Offscreen* picture) {
    win::RECT source, destination;
    GetSpriteRect(sprite, sr::kSourceRect, &source);
    GetSpriteRect(sprite, sr::kDestRect, &destination);
    // In a tick the continue test has already written kAlive, so this 0 lasts until the removal
    // that follows compositing.
    if (CallSpriteDraw(sprite, picture, &source, &destination) != 0) SetSpriteByte(sprite, sr::kAlive, 0);
}

// Works in three passes: restore the backdrop under the old places, draw into the work picture,
// copy to the window. Restoring must finish before any drawing, or erasing one sprite would wipe
// out another just drawn. The window receives finished areas only.
void CompositeStage(Stage* s) {
    Offscreen* work = Work(s);
    if (!work) return;
    SpriteStageBeforeComposite(s);
    std::vector<Handle> collected;
    ForEachSprite(s, [&](Handle, Handle sprite) {
        bool visible = SpriteByte(sprite, sr::kVisible);
        // A sprite changed while hidden, with nothing to erase, is passed over and keeps kChanged
        // until it is visible.
        if (!((SpriteByte(sprite, sr::kChanged) && visible) || (SpriteByte(sprite, sr::kNeedsErasing) && !visible)))
            return;
        if (!collected.empty()) SetSprite32(collected.back(), sr::kNextChanged, sprite);
        SetSprite32(sprite, sr::kNextChanged, 0);
        collected.push_back(sprite);
        win::RECT previous, current, both;
        GetSpriteRect(sprite, sr::kPreviousRect, &previous);
        GetSpriteRect(sprite, sr::kDestRect, &current);
        // Old and new place go to the window in one copy. A sprite moved from 10..50 to 14..54
        // gives 10..54. An empty previous rectangle adds nothing.
        win::UnionRect(&both, &previous, &current);
        SetSpriteRect(sprite, sr::kUnionRect, &both);
        // What lies outside the card is never copied.
        if (win::IntersectRect(&previous, &previous, &s->workRect))
            CopyOffscreenBits(s->backdrop, work, &previous, &previous, 0, 0);
    });
    std::vector<win::RECT> unions;
    for (Handle c : collected) {
        win::RECT u;
        GetSpriteRect(c, sr::kUnionRect, &u);
        // An area wholly off the card stays in the list as empty, because unions and collected
        // share their indexes.
        if (!win::IntersectRect(&u, &u, &s->workRect)) u = {};
        unions.push_back(u);
    }
    ForEachSprite(s, [&](Handle, Handle sprite) {
        if (!SpriteByte(sprite, sr::kVisible)) return;
        if (SpriteByte(sprite, sr::kChanged)) {
            Draw(sprite, work);
            // With the sprite painted into the backdrop too, later erasing brings its image back,
            // and that is the trail.
            if (SpriteByte(sprite, sr::kTrail) && s->backdrop) Draw(sprite, s->backdrop);
            return;
        }
        // Covered by a changed area: drawn again so that the order holds.
        win::RECT current, meet;
        GetSpriteRect(sprite, sr::kDestRect, &current);
        // Restoring the backdrop may also have wiped part of this unchanged sprite. One drawing is
        // enough however many areas it meets.
        for (const win::RECT& u : unions) {
            if (win::IntersectRect(&meet, &u, &current)) {
                Draw(sprite, work);
                break;
            }
        }
    });
    for (size_t i = 0; i < collected.size(); ++i) {
        Handle sprite = collected[i];
        // The mask is left out for a sprite in front of the card's objects, for one hidden at its
        // turn, and where no object lies in the area.
        bool plain =
            SpriteByte(sprite, sr::kInFront) || SpriteByte(sprite, sr::kHiddenAtTurn) || !MeetsObjects(s, unions[i]);
        if (!win::IsRectEmpty(&unions[i]))
            CopyOffscreenBits(work, s->window, &unions[i], &unions[i], plain ? 0 : s->objectMask, 0);
        win::RECT current;
        GetSpriteRect(sprite, sr::kDestRect, &current);
        // The place now on the window becomes the one to erase at the next change.
        SetSpriteRect(sprite, sr::kPreviousRect, &current);
        SetSpriteRect(sprite, sr::kUnionRect, &current);
        SetSpriteByte(sprite, sr::kChanged, 0);
        SetSpriteByte(sprite, sr::kNeedsErasing, 0);
    }
    UnlockOffscreen(s->workHandle);
    SpriteStageAfterComposite(s);
}

int NotAlive(Handle sprite) { return SpriteByte(sprite, sr::kAlive) != 1; }
int Always(Handle) { return 1; }

// Sprites go before the stage, since DisposeStage does not dispose them. The stage is deleted on
// return.
int StageFinish(Stage* s) {
    RemoveStageSprites(s, Always);
    DisposeStage(s);
    return 0;
}

// A stage without sprites ends at its first tick, so the first sprite must be added before that.
// StageFinish may delete s, so nothing may use it afterwards. The answer is 1 even for the tick
// that ends the stage.
int StageTick(Stage* s) {
    if (s->firstLayer) {
        StepSprites(s);
        CompositeStage(s);
        RemoveStageSprites(s, NotAlive);
    }
    if (CountStageSprites(s) == 0) StageFinish(s);
    return 1;
}

}  // namespace

// Call this with no stage present, as gStage is simply overwritten. On failure the result is -1,
// out is null and the backdrop and mask remain the caller's.
int NewStage(Stage** out, win::HWND window, Offscreen* backdrop, win::HBITMAP objectMask) {
    *out = nullptr;
    auto* s = new Stage{};
    s->handle = NewHandle(106);
    s->objectMask = objectMask;
    FindObjectCells(s);
    s->backdrop = backdrop;
    if (backdrop) GetOffscreenRect(backdrop, &s->backdropRect);
    Offscreen work;
    bool ok = s->handle && backdrop && NewWindowOffscreen(window, &s->window) == 0 &&
              DuplicateOffscreen(backdrop, &work) == 0;
    if (ok) {
        s->workHandle = NewOffscreenHandle(&work);
        // Without a handle the stage does not yet hold the duplicate, so DisposeStage would miss
        // it.
        if (!s->workHandle)
            DisposeOffscreen(&work), ok = false;
        else
            GetOffscreenRect(&work, &s->workRect);
    }
    if (!ok) {
        DisposeStage(s);
        return -1;
    }
    HLock(s->handle);
    // Set only now, so that a half-made stage is never current.
    gStage = s;
    *out = s;
    return 0;
}

// Takes null and a stage that NewStage could not complete. Layers and sprites are not touched here
// and must be removed beforehand.
void DisposeStage(Stage* s) {
    if (!s) return;
    SpriteStageDisposeHook(s);
    DisposeOffscreenHandle(s->workHandle);
    FreeWindowOffscreen(s->window);
    if (s->handle) DisposeHandle(s->handle);
    if (gStage == s) gStage = nullptr;
    delete s;
}

Stage* CurrentStage() { return gStage; }
int StepStage() { return gStage ? StageTick(gStage) : 0; }

void FinishStage() {
    if (gStage) StageFinish(gStage);
}

void InitStage() { FinishStage(); }

int HasStage() { return gStage != nullptr; }

// A sprite that runs for ever does not count as running, even while it is on the stage.
int IsSpriteRunning(uint16_t objectId) {
    Handle sprite = 0;
    return gStage && FindStageSprite(gStage, sr::kSprt, objectId, &sprite) &&
           Sprite16(sprite, sr::kContinueTest) != sr::kForEver;
}

// The first sprite gets a layer numbered 0 whatever its mode. Afterwards modes 0 and 4 to 6 use
// the second layer from the back, 1 the front layer, 2 a new layer at the back, 3 the layer with
// the given number, and other modes the back layer.
int AddSpriteToStage(Stage* s, Handle sprite) {
    uint16_t mode = Sprite16(sprite, sr::kLayerMode), number = Sprite16(sprite, sr::kLayerNumber);
    int layers = CountStageLayers(s);
    Handle layer = 0;
    if (layers == 0) {
        layer = NewStageLayer(s, 0, false);
    } else if (mode == 0 || (mode >= 4 && mode <= 6)) {
        // With a single layer a second is made in front of it, so the first sprite keeps the back
        // to itself; a third sprite of mode 0 then joins the second layer.
        layer = layers >= 2 ? HandleField32(s->firstLayer, lr::kNext) : NewStageLayer(s, 0, false);
    } else if (mode == 1) {
        layer = layers >= 2 ? s->lastLayer : NewStageLayer(s, 0, false);
    } else if (mode == 2) {
        layer = NewStageLayer(s, 0, true);
    } else if (mode == 3) {
        for (Handle l = s->firstLayer; l && !layer; l = HandleField32(l, lr::kNext))
            if (GetLayerNumber(l) == number) layer = l;
        if (!layer) layer = NewStageLayer(s, number, false);
    } else {
        layer = s->firstLayer;
    }
    if (!layer) return -1;
    AppendLayerSprite(layer, sprite);
    return 0;
}

int FindStageSprite(Stage* s, uint32_t keyType, uint32_t keyValue, Handle* sprite) {
    *sprite = 0;
    ForEachSprite(s, [&](Handle, Handle x) {
        // The walk cannot stop early, so the test for an empty result keeps the rearmost match.
        if (!*sprite && Sprite32(x, sr::kKeyType) == keyType && Sprite32(x, sr::kKeyValue) == keyValue) *sprite = x;
    });
    return *sprite != 0;
}

// Unlike RemoveStageSprites this does not dispose the sprite: the caller still has the handle. A
// sprite not on the stage is left alone.
void RemoveStageSprite(Stage* s, Handle sprite) {
    Handle layer = LayerOf(s, sprite);
    if (!layer) return;
    RemoveLayerSprite(layer, sprite);
    StopSpriteTimers(sprite);
    UnlockSprite(sprite);
    DropEmptyLayers(s);
}

int RemoveStageSprites(Stage* s, int (*predicate)(Handle)) {
    ForEachSprite(s, [&](Handle layer, Handle sprite) {
        if (!predicate(sprite)) return;
        RemoveLayerSprite(layer, sprite);
        // The timer blocks lie inside the sprite's record, so they are stopped before the record
        // is disposed.
        StopSpriteTimers(sprite);
        UnlockSprite(sprite);
        DisposeSprite(sprite);
    });
    DropEmptyLayers(s);
    return CountStageSprites(s) > 0;
}

int CountStageSprites(Stage* s) {
    int n = 0;
    for (Handle layer = s->firstLayer; layer; layer = HandleField32(layer, lr::kNext)) n += CountLayerSprites(layer);
    return n;
}

void LockStage(Stage* s) {
    if (Offscreen* work = Work(s)) {
        SetOffscreen(work);
        UnlockOffscreen(s->workHandle);
    }
    SetOffscreen(s->window);
    for (Handle layer = s->firstLayer; layer; layer = HandleField32(layer, lr::kNext)) LockLayerSprites(layer);
}

// Undoes LockStage in reverse order; the two must be called in pairs.
void UnlockStage(Stage* s) {
    for (Handle layer = s->firstLayer; layer; layer = HandleField32(layer, lr::kNext)) UnlockLayerSprites(layer);
    RestoreOffscreen(s->window);
    if (Offscreen* work = Work(s)) {
        RestoreOffscreen(work);
        UnlockOffscreen(s->workHandle);
    }
}

// Repaints the whole card without the object mask. Change flags and previous rectangles are left
// as they were, so pending changes still reach the next tick.
void RedrawStage(Stage* s) {
    Offscreen* work = Work(s);
    if (!work) return;
    CopyOffscreenBits(s->backdrop, work, &s->workRect, &s->workRect, 0, 0);
    ForEachSprite(s, [&](Handle, Handle sprite) {
        if (SpriteByte(sprite, sr::kVisible)) Draw(sprite, work);
    });
    CopyOffscreenBits(work, s->window, &s->workRect, &s->workRect, 0, 0);
    UnlockOffscreen(s->workHandle);
}

void AppendStageLayer(Stage* s, Handle layer) {
    SetHandleField32(layer, lr::kNext, 0);
    SetHandleField32(layer, lr::kPrevious, s->lastLayer);
    if (s->lastLayer)
        SetHandleField32(s->lastLayer, lr::kNext, layer);
    else
        s->firstLayer = layer;
    s->lastLayer = layer;
}

// Only unlinks: the layer and its sprites stay with the caller.
void RemoveStageLayer(Stage* s, Handle layer) {
    Handle next = HandleField32(layer, lr::kNext), previous = HandleField32(layer, lr::kPrevious);
    if (previous)
        SetHandleField32(previous, lr::kNext, next);
    else if (s->firstLayer == layer)
        s->firstLayer = next;
    if (next)
        SetHandleField32(next, lr::kPrevious, previous);
    else if (s->lastLayer == layer)
        s->lastLayer = previous;
    SetHandleField32(layer, lr::kNext, 0);
    SetHandleField32(layer, lr::kPrevious, 0);
}

// Rebuilding the list spares a special case for neighbours: 1, 2, 3, 4 with 2 and 4 swapped
// becomes 1, 4, 3, 2. Both layers must be on the stage.
void SwapStageLayers(Stage* s, Handle a, Handle b) {
    if (a == b) return;
    std::vector<Handle> order;
    for (Handle l = s->firstLayer; l; l = HandleField32(l, lr::kNext)) order.push_back(l == a ? b : l == b ? a : l);
    s->firstLayer = s->lastLayer = 0;
    for (Handle l : order) AppendStageLayer(s, l);
}

// Passing 0 starts at the back; the walk ends when 0 comes back.
Handle NextStageLayer(Stage* s, Handle layer) { return layer ? HandleField32(layer, lr::kNext) : s->firstLayer; }

int CountStageLayers(Stage* s) {
    int n = 0;
    for (Handle l = s->firstLayer; l; l = HandleField32(l, lr::kNext)) ++n;
    return n;
}

// The mask must be changed through here, or the cells would describe the old one. The old bitmap
// is not deleted.
void SetStageObjectMask(Stage* s, win::HBITMAP mask) {
    s->objectMask = mask;
    FindObjectCells(s);
}
void SetStageBackdrop(Stage* s, Offscreen* backdrop) { s->backdrop = backdrop; }
// DisposeStage will free the picture given here; the one it replaces is not freed.
void SetStageWindow(Stage* s, Offscreen* window) { s->window = window; }
