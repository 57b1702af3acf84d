/*
 * Keeps a sprite as one handle with a fixed-size record, read and written at byte offsets, which
 * owns separate handles for its Film, its Path and a block A. UnflattenSprite splits the stored
 * big-endian form into these parts and FlattenSprite joins them again. StartSprite takes stored
 * data through unflattening, preparation, the stage, locking and the start position, and arms the
 * timers last. DrawSpriteInto goes the same way without a stage, draws once and disposes
 * everything. The record names its parts by handle, so a failure at a later step can be cleaned up
 * by DisposeSprite.
 */
#include "media/sprite.h"

#include <algorithm>
#include <cstring>

#include "document/stack_file.h"
#include "host/mac_helpers.h"
#include "media/anim_timers.h"
#include "media/film.h"
#include "media/path_layer.h"
#include "media/sprite_behaviour.h"
#include "media/sprite_host.h"
#include "media/stage.h"
#include "platform/byte_order.h"

namespace sr = sprite_record;

namespace {

// Runs fn on the locked record when the handle holds a whole one.
template <typename F>
void WithRecord(Handle sprite, F fn) {
    // With a null or short handle fn is not run, so the getters built on this return 0 and the
    // setters change nothing. Offsets are not checked: each field must lie wholly inside the
    // record.
    if (!sprite || GetHandlSize(sprite) < sr::kSize) return;
    fn(HLock(sprite));
    HUnlock(sprite);
}

Handle FilmOf(Handle sprite) { return Sprite32(sprite, sr::kFilmHandle); }
Handle PathOf(Handle sprite) { return Sprite32(sprite, sr::kPathHandle); }

// 5,000,000 seconds are 5,000,000,000 ms, more than 32 bits hold, and become 4,294,967,295 instead
// of wrapping to a short time.
uint32_t Clamp32(uint64_t v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(v); }

// Copies length bytes at offset of the data into a new handle.
int CopyOut(Handle data, uint32_t offset, uint32_t length, Handle* out) {
    *out = 0;
    // An empty part succeeds with handle 0, which stands for "no such part" in the record. The
    // caller has already checked that offset and length lie inside the data.
    if (!length) return 0;
    const uint8_t* p = HLock(data);
    int result = AnimPtrToHand(p + offset, out, length);
    HUnlock(data);
    return result;
}

// Frame and point indices must name entries of the Film and the Path.
bool IndicesInside(Handle sprite) {
    uint32_t frames = FilmOf(sprite) ? GetFilmFrameCount(FilmOf(sprite)) : 0;
    uint32_t points = PathOf(sprite) ? GetPathPointCount(PathOf(sprite)) : 0;
    auto inside = [&](uint32_t count, uint32_t start, uint32_t first, uint32_t limit) {
        // Without a Film or Path its indices are not used to reach anything, so any values pass.
        // The limit is exclusive: with 5 frames, start 4 and range 0 to 5 pass, while start 5 or
        // limit 6 fails.
        if (count == 0) return true;
        return start < count && first <= limit && limit <= count;
    };
    return inside(frames, Sprite32(sprite, sr::kStartFrame), Sprite32(sprite, sr::kFirstFrame),
                  Sprite32(sprite, sr::kFrameLimit)) &&
           inside(points, Sprite32(sprite, sr::kStartPoint), Sprite32(sprite, sr::kFirstPoint),
                  Sprite32(sprite, sr::kPointLimit));
}

void ReadPoint(Handle path, uint32_t index, int* x, int* y) {
    *x = *y = 0;
    // A point is two signed 16-bit numbers, x then y. If the Path cannot be locked or has no such
    // point the answer stays 0, 0.
    uint8_t* p = LockPath(path);
    uint8_t* at = nullptr;
    if (p && GetPathPointAddress(p, index, &at) == 0) {
        *x = int16_t(GetNative16(at));
        *y = int16_t(GetNative16(at + 2));
    }
    UnlockPath(path);
}

void PlaceAt(Handle sprite, int x, int y) {
    win::RECT r;
    GetSpriteRect(sprite, sr::kDestRect, &r);
    // The rectangle keeps its size and its top left corner goes to the point plus the current
    // frame's offset: point 100, 50 with offset -8, -4 gives 92, 46. The frame must therefore be
    // set before the sprite is placed.
    int dx = x + int16_t(Sprite16(sprite, sr::kFrameOffset)), dy = y + int16_t(Sprite16(sprite, sr::kFrameOffset + 2));
    win::OffsetRect(&r, dx - r.left, dy - r.top);
    SetSpriteRect(sprite, sr::kDestRect, &r);
    SetSpriteByte(sprite, sr::kChanged, 1);
}

}  // namespace

uint8_t SpriteByte(Handle s, uint32_t o) {
    uint8_t v = 0;
    WithRecord(s, [&](uint8_t* p) { v = p[o]; });
    return v;
}
void SetSpriteByte(Handle s, uint32_t o, uint8_t v) {
    WithRecord(s, [&](uint8_t* p) { p[o] = v; });
}
// This and the other multi-byte accessors use native byte order, so they give right values only
// after UnflattenSprite has swapped the record. Data still in stored form are read with GetBE32.
uint16_t Sprite16(Handle s, uint32_t o) {
    uint16_t v = 0;
    WithRecord(s, [&](uint8_t* p) { v = GetNative16(p + o); });
    return v;
}
void SetSprite16(Handle s, uint32_t o, uint16_t v) {
    WithRecord(s, [&](uint8_t* p) { PutNative16(p + o, v); });
}
uint32_t Sprite32(Handle s, uint32_t o) {
    uint32_t v = 0;
    WithRecord(s, [&](uint8_t* p) { v = GetNative32(p + o); });
    return v;
}
void SetSprite32(Handle s, uint32_t o, uint32_t v) {
    WithRecord(s, [&](uint8_t* p) { PutNative32(p + o, v); });
}
// Four signed 16-bit numbers: left, top, right, bottom. The answer is an empty rectangle when
// there is no whole record.
void GetSpriteRect(Handle s, uint32_t o, win::RECT* r) {
    *r = {};
    WithRecord(s, [&](uint8_t* p) {
        *r = {int16_t(GetNative16(p + o)), int16_t(GetNative16(p + o + 2)), int16_t(GetNative16(p + o + 4)),
              int16_t(GetNative16(p + o + 6))};
    });
}
// Coordinates are cut to 16 bits, so 40000 would be read back as -25536.
void SetSpriteRect(Handle s, uint32_t o, const win::RECT* r) {
    WithRecord(s, [&](uint8_t* p) {
        PutNative16(p + o, uint16_t(r->left));
        PutNative16(p + o + 2, uint16_t(r->top));
        PutNative16(p + o + 4, uint16_t(r->right));
        PutNative16(p + o + 6, uint16_t(r->bottom));
    });
}

// Serves both directions: UnflattenSprite calls it before it reads a field, FlattenSprite after it
// has written the last one. Each step must therefore undo itself when repeated.
void SwapSpriteRecord(uint8_t* p) {
    for (uint32_t o : sr::kSwap16) SwapShort(p + o);
    for (uint32_t o : sr::kSwap32) SwapLong(p + o);
    for (uint32_t o : sr::kFlipRects) FlipRect(p + o);
}

// On failure the handle is still the caller's, to be given to DisposeSprite. That works because
// the runtime handles are cleared before the first failure a whole record can meet, and the parts
// made later are entered even when a step has failed.
int UnflattenSprite(Handle sprite) {
    uint32_t size = GetHandlSize(sprite);
    if (size < sr::kSize) return -1;
    uint8_t* p = HLock(sprite);
    SwapSpriteRecord(p);
    uint32_t a = GetNative32(p + sr::kBlockALength), pl = GetNative32(p + sr::kPathLength);
    uint32_t fl = GetNative32(p + sr::kFilmLength);
    // Runtime fields carry nothing from the stored form.
    for (uint32_t o :
         {sr::kHandle, sr::kNextInLayer, sr::kPreviousInLayer, sr::kNextChanged, sr::kFrameEntry, sr::kBlockAHandle,
          sr::kBlockAHandle + 4, sr::kFilmHandle, sr::kFilm, sr::kPathHandle, sr::kPath})
        PutNative32(p + o, 0);
    std::memset(p + sr::kProcedures, 0, 4 * sr::kProcedureCount);
    win::RECT key{int16_t(GetNative16(p + 10)), int16_t(GetNative16(p + 12)), int16_t(GetNative16(p + 14)),
                  int16_t(GetNative16(p + 16))};
    // The record is unlocked before the parts are copied, as CopyOut locks the handle itself and
    // allocates memory. The rectangle at offset 10 has been read by then and goes to both the Path
    // and the Film.
    HUnlock(sprite);
    // Summed in 64 bits, because three 32-bit lengths could wrap to a small total and pass. Once
    // this holds, the 32-bit offsets below cannot overflow. Extra bytes after the parts are
    // allowed.
    if (uint64_t(sr::kSize) + a + pl + fl > size) return -1;
    Handle blockA = 0, path = 0, film = 0;
    int result = CopyOut(sprite, sr::kSize, a, &blockA);
    if (result == 0) result = CopyOut(sprite, sr::kSize + a, pl, &path);
    if (result == 0) result = CopyOut(sprite, sr::kSize + a + pl, fl, &film);
    SetSprite32(sprite, sr::kBlockAHandle, blockA);
    if (result == 0 && path) {
        // A Path that cannot be rebuilt is disposed here and its handle cleared, so that the
        // record never names it.
        if (UnflattenPath(path) != 0)
            DisposeHandle(path), path = 0, result = -1;
        else
            SetPathRect2(path, &key);
    }
    SetSprite32(sprite, sr::kPathHandle, path);
    if (result == 0 && film) {
        if (UnflattenFilm(film) != 0)
            DisposeFilm(film), film = 0, result = -1;
        else
            SetFilmRect2(film, &key);
    } else if (film) {
        // Never rebuilt: its stored runtime fields name nothing to dispose.
        DisposeHandle(film), film = 0;
    }
    SetSprite32(sprite, sr::kFilmHandle, film);
    // Checked only now, since the frame and point counts come from the rebuilt Film and Path.
    if (result == 0 && !IndicesInside(sprite)) result = -1;
    // The record alone remains; the parts could be cut off only after they were copied out.
    if (result == 0 && SetHandleSize(sprite, sr::kSize) != 0) result = -1;
    return result;
}

// The parts are appended in the order block A, Path, Film, the order UnflattenSprite computes its
// offsets from. Each handle is disposed once its bytes are in the sprite, so after success the
// sprite is one block of stored data and no longer usable as a running sprite.
int FlattenSprite(Handle sprite) {
    if (GetHandlSize(sprite) < sr::kSize) return -1;
    // A part that does not exist keeps length 0 and takes no room in the stored form.
    for (uint32_t o : {sr::kBlockALength, sr::kPathLength, sr::kFilmLength}) SetSprite32(sprite, o, 0);
    if (SetHandleSize(sprite, sr::kSize) != 0) return -1;
    if (Handle a = Sprite32(sprite, sr::kBlockAHandle)) {
        if (HandAndHand(a, sprite) != 0) return -1;
        SetSprite32(sprite, sr::kBlockALength, GetHandlSize(a));
        DisposeHandle(a);
    }
    if (Handle path = PathOf(sprite)) {
        if (FlattenPath(path) != 0 || HandAndHand(path, sprite) != 0) return -1;
        SetSprite32(sprite, sr::kPathLength, GetHandlSize(path));
        DisposeHandle(path);
    }
    if (Handle film = FilmOf(sprite)) {
        if (FlattenFilm(film, 4) != 0 || HandAndHand(film, sprite) != 0) return -1;
        SetSprite32(sprite, sr::kFilmLength, GetHandlSize(film));
        DisposeHandle(film);
    }
    uint32_t size = 0;
    // Evening the size comes after the last part, so that the stored length covers the whole
    // handle.
    if (AnimEvenHandleSize(sprite, &size) != 0) return -1;
    // The runtime fields are cleared at the end because the steps above still needed the handles
    // in them. The swap is last: a native write after it would be stored in the wrong byte order.
    WithRecord(sprite, [&](uint8_t* p) {
        for (uint32_t o :
             {sr::kHandle, sr::kNextInLayer, sr::kPreviousInLayer, sr::kNextChanged, sr::kFrameEntry, sr::kBlockAHandle,
              sr::kBlockAHandle + 4, sr::kFilmHandle, sr::kFilm, sr::kPathHandle, sr::kPath})
            PutNative32(p + o, 0);
        std::memset(p + sr::kProcedures, 0, 4 * sr::kProcedureCount);
        PutNative32(p + sr::kStoredLength, size);
        SwapSpriteRecord(p);
    });
    return 0;
}

int SetSpriteCurrentFrame(Handle sprite, uint32_t frame) {
    Handle film = FilmOf(sprite);
    // The frame must lie in the sprite's own range and in the Film. With a range of 2 to 5, frames
    // 2, 3 and 4 are accepted; for others the answer is 0 and the record is unchanged.
    if (!film || frame < Sprite32(sprite, sr::kFirstFrame) || frame >= Sprite32(sprite, sr::kFrameLimit) ||
        frame >= GetFilmFrameCount(film))
        return 0;
    uint8_t* f = HLock(film);
    // The frame entries follow each other at a fixed size. The fields needed for drawing are
    // copied into the record, so a caller that changes frames must come through here. The
    // destination is not moved or marked changed; PlaceAt does that with the new offset.
    const uint8_t* e = f + film_record::kFrames + frame * film_record::kFrameSize;
    WithRecord(sprite, [&](uint8_t* p) {
        PutNative32(p + sr::kCurrentFrame, frame);
        PutNative32(p + sr::kFrameEntry, frame);
        std::memcpy(p + sr::kSourceRect, e + film_frame::kRect, 8);
        std::memcpy(p + sr::kFrameOffset, e + film_frame::kOffset, 6);
        std::memcpy(p + sr::kMaskOrigin, e + film_frame::kMaskOrigin, 4);
        std::memcpy(p + sr::kFrameMask, e + film_frame::kMask, 4);
    });
    HUnlock(film);
    return 1;
}

void MoveSpriteToPoint(Handle sprite, uint32_t point) {
    Handle path = PathOf(sprite);
    if (!path || point >= GetPathPointCount(path)) return;
    int x, y;
    ReadPoint(path, point, &x, &y);
    // A point at 0, 0 leaves the sprite where it is, which also covers a point ReadPoint could not
    // fetch. PlaceAtStart has no such exception.
    if (x == 0 && y == 0) return;
    PlaceAt(sprite, x, y);
}

namespace {
void SetInterval(Handle sprite, uint32_t store, uint32_t block, int32_t interval) {
    SetSprite32(sprite, store, uint32_t(interval));
    // The byte right after a timer block is its fired flag. A negative interval clears the timer
    // and leaves the flag alone, 0 sets the flag on every call, and a positive one sets it only
    // when no timer is pending: 41 during a running wait just changes the stored interval.
    uint32_t fired = block + sr::kTimerBlockSize;
    if (interval < 0) {
        ClearAnimTimer(sprite, block);
        return;
    }
    if (interval == 0 || !AnimTimerPending(sprite, block)) SetSpriteByte(sprite, fired, 1);
}
}  // namespace

void SetPathInterval(Handle sprite, int32_t interval) {
    SetInterval(sprite, sr::kCurrentPathInterval, sr::kPathTimer, interval);
}
void SetFrameInterval(Handle sprite, int32_t interval) {
    SetInterval(sprite, sr::kCurrentFrameInterval, sr::kFrameTimer, interval);
}

void ArmSecondsTimer(Handle sprite) {
    SetAnimTimer(sprite, sr::kSecondsTimer, Clamp32(uint64_t(Sprite32(sprite, sr::kSeconds)) * 1000));
}

// Resets the loop counts and takes the current frame, point, trail and front settings from their
// start values. The stored settings are not consumed, so the same record can be prepared again.
// Only success sets the alive byte.
int PrepareSprite(Handle sprite) {
    InstallSpriteBehaviour(sprite);
    SetSprite32(sprite, sr::kFrameLoopsDone, 0);
    SetSprite32(sprite, sr::kCurrentFrame, Sprite32(sprite, sr::kStartFrame));
    SetSprite32(sprite, sr::kPathLoopsDone, 0);
    SetSprite32(sprite, sr::kCurrentPoint, Sprite32(sprite, sr::kStartPoint));
    SetSprite32(sprite, 100, 0);
    SetSpriteByte(sprite, sr::kHiddenAtTurn, 0);
    SetSpriteByte(sprite, sr::kTrail, SpriteByte(sprite, sr::kTrailAtStart));
    SetSpriteByte(sprite, sr::kInFront, SpriteByte(sprite, sr::kInFrontAtStart));
    if (SpriteByte(sprite, sr::kMirrorAtFirst) || SpriteByte(sprite, sr::kMirrorAtLast)) {
        Handle path = PathOf(sprite);
        uint32_t limit = Sprite32(sprite, sr::kPointLimit);
        // Chooses which pair of angles applies: with a point limit of 10, a start at point 9 takes
        // the pair for the last point, another start the other pair. The test for limit > 0 keeps
        // limit - 1 from wrapping. An angle of exactly 180 asks the Film for a mirror in that
        // direction.
        bool atLast = path && limit > 0 && Sprite32(sprite, sr::kStartPoint) == limit - 1;
        uint32_t turn = atLast ? sr::kTurnFromLast : sr::kTurnOtherwise;
        if (Handle film = FilmOf(sprite)) {
            int result = PrepareFilmMirror(film, Sprite16(sprite, turn) == 180, Sprite16(sprite, turn + 2) == 180);
            // Only a negative result is a failure. The timers are stopped here, so DrawSpriteInto
            // can go straight to DisposeSprite.
            if (result < 0) {
                StopSpriteTimers(sprite);
                return result;
            }
        }
    }
    SetSpriteByte(sprite, sr::kAlive, 1);
    return 0;
}

// Reads the record and the Film, so it has to run before the sprite is disposed.
void StopSpriteTimers(Handle sprite) {
    if (Sprite16(sprite, sr::kFrameTiming) == sr::kTimingTimer) RemoveAnimTimer(sprite, sr::kFrameTimer);
    if (Sprite16(sprite, sr::kPathTiming) == sr::kTimingTimer) RemoveAnimTimer(sprite, sr::kPathTimer);
    if (Sprite16(sprite, sr::kContinueTest) == sr::kForSeconds) RemoveAnimTimer(sprite, sr::kSecondsTimer);
    // Whatever a behaviour registered goes with the sprite.
    for (uint32_t o : {sr::kFrameTimer, sr::kPathTimer, sr::kSecondsTimer}) RemoveAnimTimer(sprite, o);
    if (Handle film = FilmOf(sprite)) ToggleFilmMirror(film, 1);
}

// Expects a record that went through UnflattenSprite; in stored data the handle fields would be
// meaningless numbers. A handle too short for a record has no parts and is disposed alone.
void DisposeSprite(Handle sprite) {
    if (!sprite) return;
    if (GetHandlSize(sprite) >= sr::kSize) {
        if (Handle film = FilmOf(sprite)) DisposeFilm(film);
        // Its own Path goes with it whatever count the stored form carried.
        if (Handle path = PathOf(sprite)) DisposeHandle(path);
        if (Handle a = Sprite32(sprite, sr::kBlockAHandle)) DisposeHandle(a);
    }
    DisposeHandle(sprite);
}

void LockSprite(Handle sprite) {
    // The Film and Path fields serve as marks that a lock was taken. UnlockSprite unlocks only
    // what is marked and then clears the marks, so it may be called for a sprite that was never
    // locked.
    if (Handle film = FilmOf(sprite)) LockFilm(film), SetSprite32(sprite, sr::kFilm, film);
    if (Handle path = PathOf(sprite)) LockPath(path), SetSprite32(sprite, sr::kPath, path);
}

void UnlockSprite(Handle sprite) {
    if (Sprite32(sprite, sr::kFilm)) UnlockFilm(FilmOf(sprite));
    if (Sprite32(sprite, sr::kPath)) UnlockPath(PathOf(sprite));
    SetSprite32(sprite, sr::kFilm, 0);
    SetSprite32(sprite, sr::kPath, 0);
}

void ShowSprite(Handle sprite, int visible) {
    SetSpriteByte(sprite, sr::kVisible, uint8_t(visible ? 1 : 0));
    SetSpriteByte(sprite, sr::kChanged, 1);
    // A hidden sprite asks for erasing, a shown one takes that request back. Both count as a
    // change.
    SetSpriteByte(sprite, sr::kNeedsErasing, uint8_t(visible ? 0 : 1));
}

namespace {

// Start frame and point, shown: the state a sprite starts in.
void PlaceAtStart(Handle sprite) {
    // The frame comes first because PlaceAt adds the offset that this copies into the record.
    SetSpriteCurrentFrame(sprite, Sprite32(sprite, sr::kStartFrame));
    if (Handle path = PathOf(sprite); path && GetPathPointCount(path) > 0) {
        int x, y;
        ReadPoint(path, Sprite32(sprite, sr::kStartPoint), &x, &y);
        PlaceAt(sprite, x, y);
    }
    win::RECT r;
    GetSpriteRect(sprite, sr::kDestRect, &r);
    // Previous and union rectangles start equal to the destination, so the sprite begins with no
    // earlier position.
    SetSpriteRect(sprite, sr::kPreviousRect, &r);
    SetSpriteRect(sprite, sr::kUnionRect, &r);
    ShowSprite(sprite, 1);
}

int StopAndDispose(Handle sprite, bool reachedStage) {
    StopSpriteTimers(sprite);
    if (!reachedStage) {
        UnlockSprite(sprite);
        DisposeSprite(sprite);
    }
    // When the sprite could not be added, a stage just made for it is empty and is finished here.
    // A stage with other sprites goes on.
    if (Stage* stage = CurrentStage(); stage && CountStageSprites(stage) == 0) FinishStage();
    return -1;
}

}  // namespace

// Data without the sprite tag give 0 and are left undisposed. From then on the handle is taken
// over: it goes to the stage, or is disposed when the sprite already runs or a step fails. The
// answer is -1 on failure.
int StartSprite(win::HWND window, Offscreen* backdrop, win::HBITMAP objectMask, Handle data, uint16_t objectId) {
    uint32_t size = GetHandlSize(data);
    if (size < 4) return 0;
    const uint8_t* raw = HLock(data);
    bool sprite = GetBE32(raw) == sr::kSprt;
    // The data are still big-endian and may be shorter than a record, so each field is read only
    // when the size reaches it.
    uint32_t keyType = size >= 14 ? GetBE32(raw + sr::kKeyType) : 0;
    uint8_t restart = size > sr::kRestart ? raw[sr::kRestart] : 0;
    HUnlock(data);
    if (!sprite) return 0;
    Handle running = 0;
    // A sprite with the same key type and object id is already on the stage. The new data are
    // dropped unless their restart byte is set.
    if (Stage* stage = CurrentStage(); stage && FindStageSprite(stage, keyType, objectId, &running) && !restart) {
        DisposeHandle(data);
        return 0;
    }
    if (UnflattenSprite(data) != 0) {
        DisposeSprite(data);
        return -1;
    }
    SetSprite32(data, sr::kHandle, data);
    // The object id becomes the key value, so that the search above finds this sprite when its
    // object asks again.
    SetSprite32(data, sr::kKeyValue, objectId);
    if (PrepareSprite(data) != 0) return StopAndDispose(data, false);
    bool newStage = false;
    if (!CurrentStage()) {
        Stage* stage = nullptr;
        if (NewStage(&stage, window, backdrop, objectMask) != 0) return StopAndDispose(data, false);
        if (SpriteStageStartHook(stage) != 0) {
            DisposeStage(stage);
            return StopAndDispose(data, false);
        }
        newStage = true;
    }
    if (AddSpriteToStage(CurrentStage(), data) != 0) return StopAndDispose(data, false);
    // A new stage is locked as a whole once the sprite is in it; on a stage that was there before,
    // only the new sprite is locked.
    if (newStage)
        LockStage(CurrentStage());
    else
        LockSprite(data);
    PlaceAtStart(data);
    // Nothing below can make the start fail any more, so the timers set here need no undoing in
    // this function.
    if (Sprite16(data, sr::kFrameTiming) == sr::kTimingTimer)
        SetAnimTimer(data, sr::kFrameTimer, Sprite32(data, sr::kCurrentFrameInterval));
    if (Sprite16(data, sr::kPathTiming) == sr::kTimingTimer)
        SetAnimTimer(data, sr::kPathTimer, Sprite32(data, sr::kCurrentPathInterval));
    if (Sprite16(data, sr::kContinueTest) == sr::kForSeconds) ArmSecondsTimer(data);
    return 0;
}

// Takes over the data on every path, drawn or not. Only sprites whose show-on-card byte is 1 are
// drawn.
void DrawSpriteInto(Handle data, Offscreen* picture, win::HBITMAP) {
    uint32_t size = GetHandlSize(data);
    const uint8_t* raw = size ? HLock(data) : nullptr;
    // The size test comes first, as raw is null for an empty handle and a short one ends before
    // the later bytes.
    bool drawn = size >= sr::kSize && GetBE32(raw) == sr::kSprt && raw[sr::kShowOnCard] == 1;
    if (raw) HUnlock(data);
    // Data never rebuilt hold no handles of their own to dispose.
    if (!drawn) {
        DisposeHandle(data);
        return;
    }
    if (UnflattenSprite(data) != 0) {
        DisposeSprite(data);
        return;
    }
    SetSprite32(data, sr::kHandle, data);
    if (PrepareSprite(data) == 0) {
        LockSprite(data);
        PlaceAtStart(data);
        // A picture that was already selected stays selected for the caller; otherwise the
        // selection made here is undone.
        bool was = picture->selected;
        SetOffscreen(picture);
        win::RECT source, destination;
        GetSpriteRect(data, sr::kSourceRect, &source);
        GetSpriteRect(data, sr::kDestRect, &destination);
        CallSpriteDraw(data, picture, &source, &destination);
        if (!was) RestoreOffscreen(picture);
        StopSpriteTimers(data);
        UnlockSprite(data);
    }
    DisposeSprite(data);
}

int NewSprite(Handle* out) {
    *out = NewHandle(sr::kSize);
    if (!*out) return -1;
    // The values are written in native order, as in a sprite already unflattened. FlattenSprite
    // brings them into stored order.
    WithRecord(*out, [](uint8_t* p) {
        PutNative32(p + sr::kTag, sr::kSprt);
        PutNative16(p + sr::kVersion, 100);
        PutNative32(p + sr::kKeyType, sr::kSprt);
        PutNative32(p + 18, 0x3F3F3F3Fu);
        PutNative32(p + 280, 100);
        PutNative32(p + sr::kDelayScale, 100);
        PutNative32(p + sr::kFrameLoops, 1);
        PutNative32(p + sr::kPathLoops, 1);
    });
    return 0;
}

void SetSpriteKind(Handle sprite, uint16_t kind) {
    if (kind == kChooseSpriteKind) {
        uint32_t frames = FilmOf(sprite) ? GetFilmFrameCount(FilmOf(sprite)) : 0;
        uint32_t points = PathOf(sprite) ? GetPathPointCount(PathOf(sprite)) : 0;
        // 0 is still, 1 changes frames, 2 moves, 3 does both; fewer than two entries count as
        // nothing to step through. Six frames with a one-point Path give 1, with ten points 3.
        kind = points < 2 ? (frames >= 2 ? 1 : 0) : (frames < 2 ? 2 : 3);
    }
    SetSprite16(sprite, sr::kAnimationKind, kind);
}

int SetSpriteFilm(Handle sprite, Handle film) {
    // The sprite takes over the Film. The old one is disposed unless the same handle is being set
    // again.
    if (Handle old = FilmOf(sprite); old && old != film) DisposeFilm(old);
    SetSprite32(sprite, sr::kFilmHandle, film);
    uint32_t n = GetFilmFrameCount(film);
    bool moving = n >= 2;
    SetSprite16(sprite, sr::kFrameStepMode, moving ? 1 : 0);
    SetSprite16(sprite, sr::kFrameTiming, moving ? sr::kTimingTimer : 0);
    // 41 ms is about 24 frames a second. A Film of one frame gets no timer, interval or increment.
    SetSprite32(sprite, sr::kFrameInterval, moving ? 41 : 0);
    SetSprite16(sprite, 246, 0);
    SetSprite32(sprite, sr::kFrameIncrement, moving ? 1 : 0);
    // Must follow the new handle, because the choice counts the frames through the record.
    SetSpriteKind(sprite, kChooseSpriteKind);
    SetSprite32(sprite, sr::kStartFrame, 0);
    SetSprite32(sprite, sr::kFirstFrame, 0);
    SetSprite32(sprite, sr::kFrameLimit, n);
    win::RECT r, d;
    GetFilmFrameRect(film, 0, &r);
    GetSpriteRect(sprite, sr::kDestRect, &d);
    // The top left corner stays and the size becomes that of frame 0: left 20 with a frame 64 wide
    // gives right 84.
    d.right = d.left + (r.right - r.left);
    d.bottom = d.top + (r.bottom - r.top);
    SetSpriteRect(sprite, sr::kDestRect, &d);
    return 0;
}

int SetSpritePath(Handle sprite, Handle path) {
    // Works as SetSpriteFilm does: the Path is taken over, and only one with two points or more
    // gets stepping and a timer. The destination is not moved until the sprite is placed.
    if (Handle old = PathOf(sprite); old && old != path) DisposePath(old);
    SetSprite32(sprite, sr::kPathHandle, path);
    uint32_t n = GetPathPointCount(path);
    bool moving = n >= 2;
    SetSprite16(sprite, sr::kPathStepMode, moving ? 1 : 0);
    SetSprite16(sprite, sr::kPathTiming, moving ? sr::kTimingTimer : 0);
    SetSprite32(sprite, sr::kPathInterval, moving ? 41 : 0);
    SetSprite16(sprite, sr::kPathIntervalSource, moving ? 1 : 0);
    SetSprite32(sprite, sr::kPathIncrement, moving ? 1 : 0);
    SetSprite32(sprite, sr::kFirstPoint, 0);
    SetSprite32(sprite, sr::kPointLimit, n);
    SetSprite32(sprite, sr::kStartPoint, 0);
    SetSpriteKind(sprite, kChooseSpriteKind);
    return 0;
}

void GetSpriteKey(Handle sprite, uint32_t* type, uint32_t* value) {
    *type = Sprite32(sprite, sr::kKeyType);
    *value = Sprite32(sprite, sr::kKeyValue);
}

// A value set here lasts only until StartSprite, which puts the object id in its place.
void SetSpriteKey(Handle sprite, uint32_t type, uint32_t value) {
    SetSprite32(sprite, sr::kKeyType, type);
    SetSprite32(sprite, sr::kKeyValue, value);
}

int IsSpriteVisible(Handle sprite) { return SpriteByte(sprite, sr::kVisible); }
int IsSpriteAlive(Handle sprite) { return SpriteByte(sprite, sr::kAlive); }
int GetSpriteRestart(Handle sprite) { return SpriteByte(sprite, sr::kRestart); }
// A single byte needs no swapping, which lets StartSprite read it from data still in stored form.
void SetSpriteRestart(Handle sprite, int restart) { SetSpriteByte(sprite, sr::kRestart, uint8_t(restart ? 1 : 0)); }
uint16_t GetSpriteContinueKind(Handle sprite) { return Sprite16(sprite, sr::kContinueTest); }
void SetSpriteContinueKind(Handle sprite, uint16_t kind) { SetSprite16(sprite, sr::kContinueTest, kind); }
uint32_t GetSpriteSeconds(Handle sprite) { return Sprite32(sprite, sr::kSeconds); }
void SetSpriteSeconds(Handle sprite, uint32_t seconds) { SetSprite32(sprite, sr::kSeconds, seconds); }

void GetSpriteLayer(Handle sprite, uint16_t* mode, uint16_t* number) {
    *mode = Sprite16(sprite, sr::kLayerMode);
    *number = Sprite16(sprite, sr::kLayerNumber);
}

void SetSpriteLayer(Handle sprite, uint16_t mode, uint16_t number) {
    SetSprite16(sprite, sr::kLayerMode, mode);
    SetSprite16(sprite, sr::kLayerNumber, number);
}

uint32_t GetSpriteStartFrame(Handle sprite) { return Sprite32(sprite, sr::kStartFrame); }

// The limit is one past the last frame. Nothing is checked here; a range outside the Film makes
// UnflattenSprite fail when the stored sprite is loaded.
void SetSpriteFrameRange(Handle sprite, uint32_t first, uint32_t limit) {
    SetSprite32(sprite, sr::kFirstFrame, first);
    SetSprite32(sprite, sr::kFrameLimit, limit);
}

void SetSpritePointRange(Handle sprite, uint32_t first, uint32_t limit) {
    SetSprite32(sprite, sr::kFirstPoint, first);
    SetSprite32(sprite, sr::kPointLimit, limit);
}

// Sets the interval kept in the stored form, not the current one of a running sprite, which
// SetFrameInterval changes.
void SetSpriteStoredFrameInterval(Handle sprite, uint32_t milliseconds) {
    SetSprite32(sprite, sr::kFrameInterval, milliseconds);
    SetSprite16(sprite, 246, 0);
}

// Moves from the present place without regard to Path or frame offset. The next PlaceAt sets an
// absolute position, so the shift does not last beyond it.
void OffsetSprite(Handle sprite, int dx, int dy) {
    win::RECT r;
    GetSpriteRect(sprite, sr::kDestRect, &r);
    win::OffsetRect(&r, dx, dy);
    SetSpriteRect(sprite, sr::kDestRect, &r);
    SetSpriteByte(sprite, sr::kChanged, 1);
}

int PtInSprite(Handle sprite, win::POINT point) {
    win::RECT r;
    GetSpriteRect(sprite, sr::kDestRect, &r);
    // Tests the rectangle alone, not the mask. Left and top edges belong to it, right and bottom
    // do not: from 10 to 20, 19 is inside and 20 is not.
    return win::PtInRect(&r, point) ? 1 : 0;
}

int SpritesOverlap(Handle a, Handle b) {
    win::RECT ra, rb, meet;
    GetSpriteRect(a, sr::kDestRect, &ra);
    GetSpriteRect(b, sr::kDestRect, &rb);
    // Rectangles that merely touch do not overlap, and an empty one overlaps nothing. Visibility
    // plays no part.
    return win::IntersectRect(&meet, &ra, &rb) ? 1 : 0;
}
