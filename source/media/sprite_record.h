// The sprite record (Sprite): 600 bytes, stored big-endian in a kind 56
// action's data, followed by block A, the Path (path_record.h) and the Film
// (film_record.h), each as long as its length field says. Fields marked
// runtime are filled when the sprite is rebuilt.
#pragma once

#include <cstdint>

namespace sprite_record {
constexpr uint32_t kSize = 600;
constexpr uint32_t kTag = 0, kStoredLength = 4, kVersion = 8, kKeyType = 10, kKeyValue = 14;
// Runtime links.
constexpr uint32_t kHandle = 26, kNextInLayer = 30, kPreviousInLayer = 34, kNextChanged = 38;
constexpr uint32_t kAnimationKind = 50, kContinueTest = 52;
constexpr uint32_t kSecondsTimer = 56, kSecondsElapsed = 78, kSeconds = 84;
constexpr uint32_t kRestart = 124, kHiddenAtTurn = 125, kAlive = 126, kVisible = 127;
constexpr uint32_t kChanged = 128, kNeedsErasing = 129, kShowOnCard = 130;
constexpr uint32_t kVisibleAfterStop = 131, kTrail = 132, kTrailAtStart = 133;
constexpr uint32_t kTrailAtOtherEnd = 134, kInFront = 135, kInFrontAtStart = 136;
constexpr uint32_t kInFrontAtOtherEnd = 137, kMirrorAtFirst = 138, kMirrorAtLast = 139;
constexpr uint32_t kLayerMode = 140, kLayerNumber = 142;
constexpr uint32_t kTurnFromLast = 150, kTurnOtherwise = 156;
constexpr uint32_t kFrameEntry = 162, kSourceRect = 166, kFrameOffset = 174;
constexpr uint32_t kMaskOrigin = 180, kFrameMask = 184, kDestRect = 188;
constexpr uint32_t kPreviousRect = 196, kUnionRect = 204;
constexpr uint32_t kBlockAHandle = 220, kFilmHandle = 236, kFilm = 240;
constexpr uint32_t kFrameTiming = 244, kFrameTimer = 248, kFrameTimerFired = 270;
constexpr uint32_t kFrameStepMode = 272, kFramesFollowPath = 274, kFrameInterval = 276;
constexpr uint32_t kCurrentFrameInterval = 284, kFrameIncrement = 288, kFrameLoopsDone = 292;
constexpr uint32_t kFrameLoops = 296, kCurrentFrame = 300, kStartFrame = 304, kFirstFrame = 308;
constexpr uint32_t kFrameLimit = 312;
constexpr uint32_t kPathHandle = 324, kPath = 328, kPathTiming = 332, kPathIntervalSource = 334;
constexpr uint32_t kPathTimer = 336, kPathTimerFired = 358, kPathStepMode = 360;
constexpr uint32_t kPathInterval = 364, kDelayScale = 368, kCurrentPathInterval = 372;
constexpr uint32_t kPathIncrement = 376, kPathLoopsDone = 380, kPathLoops = 384;
constexpr uint32_t kCurrentPoint = 388, kStartPoint = 392, kFirstPoint = 396, kPointLimit = 400;
constexpr uint32_t kBlockALength = 452, kPathLength = 456, kFilmLength = 460;
constexpr uint32_t kProcedures = 472, kProcedureCount = 16;
// 64 bytes after the procedure slots end the record.
static_assert(kProcedures + 4 * kProcedureCount + 64 == kSize);
// Byte order, stored to held and back: the fields that are numbers (the
// rectangles at 10 and 18 as two u32 each), and the rectangle reordered
// between Macintosh and held order.
inline constexpr uint32_t kSwap16[] = {8,   50,  52,  54,  80,  140, 142, 144, 146, 148, 150, 152, 154,
                                       156, 158, 160, 174, 176, 178, 180, 182, 244, 246, 272, 332, 334,
                                       360, 404, 406, 408, 410, 412, 414, 416, 418, 420, 422, 424, 426};
inline constexpr uint32_t kSwap32[] = {0,   4,   10,  14,  18,  22,  84,  88,  92,  96,  104, 112, 116, 120,
                                       212, 216, 228, 232, 276, 280, 284, 288, 296, 304, 308, 312, 316, 320,
                                       364, 368, 372, 376, 384, 392, 396, 400, 448, 452, 456, 460};
inline constexpr uint32_t kFlipRects[] = {kDestRect};
// The tag and key type, 'Sprt' read big-endian.
constexpr uint32_t kSprt = 0x53707274u;
// A timer block (22 bytes) is followed directly by its fired flag.
constexpr uint32_t kTimerBlockSize = 22;
// Continue tests.
constexpr uint16_t kForEver = 0, kForSeconds = 2, kForFrameLoops = 4, kForPathLoops = 5;
// Timing: advances on a timer.
constexpr uint16_t kTimingTimer = 2;
}  // namespace sprite_record
