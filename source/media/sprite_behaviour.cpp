/*
 * Turns a sprite's mode fields into a table of procedure numbers kept in its own record, then runs
 * those numbers on request. InstallSpriteBehaviour fills the table from a template for the
 * animation kind, refines it from the record and sets up the timers. CallSpriteProc later reads
 * one slot and passes its number to Run, which tests whether to go on, steps the frame or point,
 * or rearms a timer. The steps count a finished loop first and then ask SpriteContinues whether to
 * start over, so that order matters. All state lives in the record.
 */
#include "media/sprite_behaviour.h"

#include "media/anim_timers.h"
#include "media/film.h"
#include "media/path_layer.h"
#include "media/sprite.h"
#include "media/sprite_record.h"

namespace sr = sprite_record;
using namespace sprite_slot;

namespace {

// These numbers are stored in the record's slots. kNone must stay 0, because unused template
// entries are 0 and HasSpriteProc tests for it. The seven numbers from kEndAction0 up stand for
// layer modes 0 to 6.
enum Proc : uint32_t {
    kNone,
    kForEver,
    kSeconds,
    kFrameLoops,
    kPathLoops,
    kOnStopProc,
    kDrawFilm,
    kDrawEmpty,
    kFrameForward,
    kFrameBackward,
    kFrameUnbounded,
    kFrameHold,
    kFrameRearm,
    kPathForward,
    kPathBackward,
    kPathBackAndForth,
    kPathWrap,
    kPathRearm,
    kPointRearm,
    kPathWithFrame,
    kClearFrameFired,
    kEndAction0,
    kProcCount = kEndAction0 + 7,
};

uint32_t Slot(Handle s, int slot) { return Sprite32(s, sr::kProcedures + 4 * uint32_t(slot)); }
void SetSlot(Handle s, int slot, uint32_t proc) { SetSprite32(s, sr::kProcedures + 4 * uint32_t(slot), proc); }

// Indexes and increments are compared as signed values, since a backward step has a negative
// increment and can pass below 0.
int32_t S32(Handle s, uint32_t o) { return int32_t(Sprite32(s, o)); }

// Current frame or point after an increment, kept in 32 bits.
int64_t Advance(Handle s, uint32_t current, uint32_t increment) {
    return int64_t(S32(s, current)) + int64_t(S32(s, increment));
}

void StoreIndex(Handle s, uint32_t o, int64_t v) { SetSprite32(s, o, uint32_t(int32_t(v))); }

int ReloadFrame(Handle s) { return SetSpriteCurrentFrame(s, Sprite32(s, sr::kCurrentFrame)); }

// Moves the current frame by its increment and loads it; answers 1 only when the index really
// changed. Modes 1 and 2 count a loop at the end of the range, mode 3 wraps without counting, and
// mode 4 just reloads the same frame.
int FrameStep(Handle s, int mode) {
    uint32_t before = Sprite32(s, sr::kCurrentFrame);
    int64_t first = S32(s, sr::kFirstFrame), limit = S32(s, sr::kFrameLimit);
    int64_t current = Advance(s, sr::kCurrentFrame, sr::kFrameIncrement);
    int64_t increment = S32(s, sr::kFrameIncrement);
    if (mode == 4) {
        ReloadFrame(s);
        return 0;
    }
    // The loop is counted before SpriteContinues, whose loop test reads the counter. With first 0,
    // limit 5 and increment 1, frame 4 advances to 5: the sprite returns to 0 if it goes on,
    // otherwise it stays on 4.
    if (mode == 1 && current >= limit) {
        SetSprite32(s, sr::kFrameLoopsDone, Sprite32(s, sr::kFrameLoopsDone) + 1);
        current = SpriteContinues(s) == 1 ? first : current - increment;
    } else if (mode == 2 && current < first) {
        SetSprite32(s, sr::kFrameLoopsDone, Sprite32(s, sr::kFrameLoopsDone) + 1);
        current = SpriteContinues(s) == 1 ? limit - 1 : current - increment;
    } else if (mode == 3 && limit > first && (current < first || current >= limit)) {
        // The unbounded step wraps round the frame range.
        int64_t span = limit - first;
        // The added span keeps the remainder positive below the range. With first 2 and limit 6, 7
        // becomes 3 and 1 becomes 5. The limit > first test above keeps the span from being zero.
        current = first + ((current - first) % span + span) % span;
    }
    // Must come before ReloadFrame, which takes the frame number from the record.
    StoreIndex(s, sr::kCurrentFrame, current);
    ReloadFrame(s);
    return Sprite32(s, sr::kCurrentFrame) != before;
}

void AddPathLoop(Handle s) { SetSprite32(s, sr::kPathLoopsDone, Sprite32(s, sr::kPathLoopsDone) + 1); }

void MoveToCurrent(Handle s) { MoveSpriteToPoint(s, Sprite32(s, sr::kCurrentPoint)); }

// Steps along the Path and reverses at either end by negating the increment. Each end reached
// counts as one path loop, so a full round trip counts two; the loop test in Run halves the count.
void BackAndForth(Handle s) {
    // A sprite hidden at the last turn reappears on the step after it.
    if (SpriteByte(s, sr::kHiddenAtTurn)) {
        ShowSprite(s, 1);
        SetSpriteByte(s, sr::kHiddenAtTurn, 0);
    }
    int64_t first = S32(s, sr::kFirstPoint), limit = S32(s, sr::kPointLimit);
    int64_t increment = S32(s, sr::kPathIncrement);
    int64_t current = Advance(s, sr::kCurrentPoint, sr::kPathIncrement);
    bool startAtLast = S32(s, sr::kStartPoint) == limit - 1;
    // The ends differ: the first point turns when reached, the last only when the step would pass
    // it. With points 0 to 4 and increment 1, 4 advances to 5, is put back to 4, and the way back
    // turns on reaching 0.
    bool atFirst = increment < 0 && current <= first, atLast = increment >= 0 && current >= limit;
    if (atFirst || atLast) {
        current = atFirst ? first : limit - 1;
        AddPathLoop(s);
        StoreIndex(s, sr::kPathIncrement, -increment);
        // True when the end just reached is the one the sprite started from, whichever end that
        // was.
        bool startEnd = atLast == startAtLast;
        SetSpriteByte(s, sr::kTrail, SpriteByte(s, startEnd ? sr::kTrailAtStart : sr::kTrailAtOtherEnd));
        SetSpriteByte(s, sr::kInFront, SpriteByte(s, startEnd ? sr::kInFrontAtStart : sr::kInFrontAtOtherEnd));
        bool turning = SpriteByte(s, sr::kInFrontAtStart) != SpriteByte(s, sr::kInFrontAtOtherEnd);
        SetSpriteByte(s, sr::kHiddenAtTurn, turning ? 1 : 0);
        if (turning) ShowSprite(s, 0);
        StoreIndex(s, sr::kCurrentPoint, current);
        if (SpriteContinues(s) == 1) {
            Handle film = Sprite32(s, sr::kFilmHandle);
            bool flag = SpriteByte(s, atFirst ? sr::kMirrorAtFirst : sr::kMirrorAtLast);
            // The flag is inverted for the call: a set field passes 0, a clear one 1. This happens
            // only if the sprite goes on after the loop just counted.
            if (film) ToggleFilmMirror(film, flag ? 0 : 1);
            // The mask and its origin follow the Film's form.
            ReloadFrame(s);
        }
    }
    StoreIndex(s, sr::kCurrentPoint, current);
    MoveToCurrent(s);
}

// Modes 1 and 2 ask SpriteContinues at the end of the range and otherwise stay on the old point.
// Mode 4 wraps without asking, though it still counts the loop.
void PathStep(Handle s, int mode) {
    if (mode == 3) {
        BackAndForth(s);
        return;
    }
    int64_t first = S32(s, sr::kFirstPoint), limit = S32(s, sr::kPointLimit);
    int64_t increment = S32(s, sr::kPathIncrement);
    int64_t current = Advance(s, sr::kCurrentPoint, sr::kPathIncrement);
    if (mode == 1 && current >= limit) {
        AddPathLoop(s);
        current = SpriteContinues(s) == 1 ? first : current - increment;
    } else if (mode == 2 && current <= first) {
        AddPathLoop(s);
        current = SpriteContinues(s) == 1 ? limit - 1 : current - increment;
    } else if (mode == 4) {
        // The wrap lands exactly on the end point and drops any overshoot: with first 0, limit 10
        // and increment 3, point 8 goes to 0, not 1.
        if (increment >= 0 && current >= limit)
            current = first, AddPathLoop(s);
        else if (increment < 0 && current < first)
            current = limit - 1, AddPathLoop(s);
    }
    StoreIndex(s, sr::kCurrentPoint, current);
    MoveToCurrent(s);
}

// An interval below 1, read as signed, leaves both the timer and its flag as they were. The flag
// is the byte right after the timer block.
void Rearm(Handle s, uint32_t block, uint32_t interval) {
    if (int32_t(interval) < 1) return;
    SetSpriteByte(s, block + sr::kTimerBlockSize, 0);
    SetAnimTimer(s, block, interval);
}

// The meaning of the answer depends on the procedure: continue tests give 1 to go on, frame steps
// give 1 when the frame changed, and the rest give 0.
int Run(Handle s, uint32_t proc) {
    switch (proc) {
    case kForEver: return 1;
    case kSeconds: return SpriteByte(s, sr::kSecondsTimer + sr::kTimerBlockSize) ? 0 : 1;
    case kFrameLoops: return Sprite32(s, sr::kFrameLoopsDone) < Sprite32(s, sr::kFrameLoops) ? 1 : 0;
    case kPathLoops: {
        uint32_t done = Sprite32(s, sr::kPathLoopsDone);
        // Back and forth counts both ends. With two loops wanted, three ends give 3 / 2 = 1 and
        // the sprite goes on; the fourth gives 2 and stops it.
        if (Sprite16(s, sr::kPathStepMode) == 3) done /= 2;
        return done < Sprite32(s, sr::kPathLoops) ? 1 : 0;
    }
    case kOnStopProc: ShowSprite(s, SpriteByte(s, sr::kVisibleAfterStop)); return 0;
    case kFrameForward: return FrameStep(s, 1);
    case kFrameBackward: return FrameStep(s, 2);
    case kFrameUnbounded: return FrameStep(s, 3);
    case kFrameHold: return FrameStep(s, 4);
    case kFrameRearm: Rearm(s, sr::kFrameTimer, Sprite32(s, sr::kCurrentFrameInterval)); return 0;
    case kPathForward: PathStep(s, 1); return 0;
    case kPathBackward: PathStep(s, 2); return 0;
    case kPathBackAndForth: PathStep(s, 3); return 0;
    case kPathWrap: PathStep(s, 4); return 0;
    case kPathRearm: Rearm(s, sr::kPathTimer, Sprite32(s, sr::kCurrentPathInterval)); return 0;
    case kPointRearm: {
        Handle path = Sprite32(s, sr::kPathHandle);
        uint8_t* p = path ? HLock(path) : nullptr;
        uint64_t delay = p ? GetPathPointDelay(p, Sprite32(s, sr::kCurrentPoint)) : 0;
        if (p) HUnlock(path);
        // The scale is a percentage: a delay of 50 at 150 gives 75. The product is taken in 64
        // bits and capped below, because Rearm would read a larger value as negative and ignore
        // it. A result of 0 does not rearm.
        uint64_t interval = delay * Sprite32(s, sr::kDelayScale) / 100;
        if (interval >= 1) Rearm(s, sr::kPathTimer, interval > 0x7FFFFFFF ? 0x7FFFFFFF : uint32_t(interval));
        return 0;
    }
    // Runs the plain path step saved in the inner slot, then marks the frame timer as fired, so a
    // path step also makes a frame due.
    case kPathWithFrame:
        Run(s, Slot(s, kPathStepInner));
        SetSpriteByte(s, sr::kFrameTimerFired, 1);
        return 0;
    case kClearFrameFired: SetSpriteByte(s, sr::kFrameTimerFired, 0); return 0;
    default: return 0;  // the empty procedure and the end actions answer false
    }
}

struct Template {
    uint32_t slot[16];
};
// Slots 0, 1, 2, 4, 5, 6, 7, 8, 11 by animation kind.
constexpr Template kTemplates[5] = {
    {{kFrameLoops, kOnStopProc, kDrawFilm, 0, 0, 0, 0, 0, 0, 0, 0, kEndAction0}},
    {{kFrameLoops, kOnStopProc, kDrawFilm, 0, kFrameForward, kFrameRearm, 0, 0, 0, 0, 0, kEndAction0}},
    {{kSeconds, kOnStopProc, kDrawFilm, 0, 0, 0, 0, kPathForward, kPathRearm, 0, 0, kEndAction0}},
    {{kSeconds, kOnStopProc, kDrawFilm, 0, kFrameForward, kFrameRearm, 0, kPathForward, kPathRearm, 0, 0, kEndAction0}},
    {{kSeconds, kOnStopProc, kDrawFilm, 0, kFrameForward, 0, kPathForward, kPathWithFrame, 0, 0, 0, kEndAction0}},
};
constexpr uint32_t kFrameSteps[5] = {0, kFrameForward, kFrameBackward, kFrameUnbounded, kFrameHold};
constexpr uint32_t kPathSteps[5] = {0, kPathForward, kPathBackward, kPathBackAndForth, kPathWrap};
// Indexed by the continue test. An empty entry makes SpriteContinues answer 1, so those tests
// never stop the sprite.
constexpr uint32_t kContinueTests[6] = {kForEver, 0, kSeconds, 0, kFrameLoops, kPathLoops};

}  // namespace

// The template decides which slots a kind uses; the mode fields then replace the filled ones. The
// Film, Path and mode fields must be set beforehand. A kind above 4 is treated as kind 0.
int InstallSpriteBehaviour(Handle s) {
    uint16_t kind = Sprite16(s, sr::kAnimationKind);
    const Template& t = kTemplates[kind < 5 ? kind : 0];
    for (int i = 0; i < 16; ++i) SetSlot(s, i, t.slot[i]);
    SetSlot(s, kDraw, Sprite32(s, sr::kBlockAHandle) ? kDrawEmpty : kDrawFilm);
    if (Slot(s, kFrameStep) && Sprite32(s, sr::kFilmHandle)) {
        uint16_t mode = Sprite16(s, sr::kFrameStepMode);
        SetSlot(s, kFrameStep, mode < 5 ? kFrameSteps[mode] : 0);
        if (Sprite16(s, sr::kFrameTiming) == sr::kTimingTimer) {
            SetSlot(s, kFrameTimer, kFrameRearm);
            AddAnimTimer(s, sr::kFrameTimer);
            // kFrameRearm reads the current interval, not the stored one, so it is seeded here.
            SetSprite32(s, sr::kCurrentFrameInterval, Sprite32(s, sr::kFrameInterval));
            SetSpriteByte(s, sr::kFrameTimerFired, 0);
        }
    }
    if (Slot(s, kPathStep) && Sprite32(s, sr::kPathHandle)) {
        uint16_t mode = Sprite16(s, sr::kPathStepMode);
        uint32_t step = mode < 5 ? kPathSteps[mode] : 0;
        SetSlot(s, kPathStep, step);
        // Has to follow the frame section, since it replaces the frame timer slot set there: the
        // path step now raises the flag and this procedure clears it.
        if (SpriteByte(s, sr::kFramesFollowPath)) {
            SetSlot(s, kPathStepInner, step);
            SetSlot(s, kPathStep, kPathWithFrame);
            SetSlot(s, kFrameTimer, kClearFrameFired);
        }
        if (Sprite16(s, sr::kPathTiming) == sr::kTimingTimer) {
            AddAnimTimer(s, sr::kPathTimer);
            // Source 1 takes the delay from each Path point, beginning with the start point;
            // otherwise one fixed interval serves the whole Path.
            if (Sprite16(s, sr::kPathIntervalSource) == 1) {
                Handle path = Sprite32(s, sr::kPathHandle);
                uint8_t* p = HLock(path);
                SetSprite32(s, sr::kCurrentPathInterval, p ? GetPathPointDelay(p, Sprite32(s, sr::kStartPoint)) : 0);
                if (p) HUnlock(path);
                SetSlot(s, kPathTimer, kPointRearm);
            } else {
                SetPathInterval(s, int32_t(Sprite32(s, sr::kPathInterval)));
                SetSlot(s, kPathTimer, kPathRearm);
            }
            SetSpriteByte(s, sr::kPathTimerFired, 0);
        }
        uint16_t layerMode = Sprite16(s, sr::kLayerMode);
        SetSlot(s, kEndAction, kEndAction0 + (layerMode < 7 ? layerMode : 0));
    }
    if (Slot(s, kContinue)) {
        uint16_t test = Sprite16(s, sr::kContinueTest);
        SetSlot(s, kContinue, test < 6 ? kContinueTests[test] : 0);
        if (test == sr::kForSeconds) {
            AddAnimTimer(s, sr::kSecondsTimer);
            // The seconds test answers 1 for as long as this byte is 0.
            SetSpriteByte(s, sr::kSecondsTimer + sr::kTimerBlockSize, 0);
        }
    }
    return 0;
}

int HasSpriteProc(Handle s, int slot) { return Slot(s, slot) != kNone; }

// An empty slot, or a number outside the enum, answers 0 just like a procedure that says no;
// HasSpriteProc tells an empty slot apart.
int CallSpriteProc(Handle s, int slot) {
    uint32_t proc = Slot(s, slot);
    return proc < kProcCount ? Run(s, proc) : 0;
}

int SpriteContinues(Handle s) { return HasSpriteProc(s, kContinue) ? CallSpriteProc(s, kContinue) : 1; }

int CallSpriteDraw(Handle s, Offscreen* picture, const win::RECT*, const win::RECT*) {
    if (Slot(s, kDraw) != kDrawFilm) return 0;
    Handle film = Sprite32(s, sr::kFilmHandle);
    if (!film) return 0;
    // The whole current frame is drawn, whatever rectangles the caller gives.
    win::RECT source, destination;
    GetSpriteRect(s, sr::kSourceRect, &source);
    GetSpriteRect(s, sr::kDestRect, &destination);
    return DrawFilmFrame(film, Sprite32(s, sr::kCurrentFrame), picture, &source, &destination,
                         Sprite32(s, sr::kFrameMask), 1);
}
