/*
 * Works on two kinds of record held in handles: paths, which are a header followed by packed
 * points, and layers, which chain sprites in order. Paths are shared by a reference count and are
 * big-endian when flattened, native otherwise; the point functions need the native form. A layer
 * holds just the two ends of its chain, while the links lie in the sprite records, so a sprite can
 * be in one chain at a time. Functions taking a byte pointer need the path locked by the caller.
 */
#include "media/path_layer.h"

#include <cstring>
#include <algorithm>
#include <cstdlib>

#include "host/memory_helpers.h"
#include "host/rects.h"
#include "media/sprite.h"
#include "media/sprite_record.h"
#include "platform/byte_order.h"

namespace {

uint16_t Field16(Handle h, uint32_t offset) {
    if (GetHandlSize(h) < offset + 2) return 0;
    uint16_t v = GetNative16(HLock(h) + offset);
    HUnlock(h);
    return v;
}

void SetField16(Handle h, uint32_t offset, uint16_t v) {
    if (GetHandlSize(h) < offset + 2) return;
    PutNative16(HLock(h) + offset, v);
    HUnlock(h);
}

// How many whole points the handle has room for; a partial one at the end is dropped. The stored
// count is checked against this before points are walked, so that a wrong count can't lead past
// the block.
uint32_t PointsHeld(Handle path) {
    uint32_t size = GetHandlSize(path);
    return size < path_record::kPoints ? 0 : (size - path_record::kPoints) / path_record::kPointSize;
}

}  // namespace

// A missing or short handle reads as 0. The chain walks below take that as the end of the chain,
// and the path functions as no points.
uint32_t HandleField32(Handle h, uint32_t offset) {
    if (!h || GetHandlSize(h) < offset + 4) return 0;
    uint32_t v = GetNative32(HLock(h) + offset);
    HUnlock(h);
    return v;
}

// A write that would not fit is dropped without notice.
void SetHandleField32(Handle h, uint32_t offset, uint32_t value) {
    if (!h || GetHandlSize(h) < offset + 4) return;
    PutNative32(HLock(h) + offset, value);
    HUnlock(h);
}

// Reverses the bytes in place, so a second call undoes the first. The number of points is passed
// in because the record's own count is in a different byte order before and after; callers read it
// first.
void SwapPath(uint8_t* p, uint32_t n) {
    for (uint32_t o : path_record::kSwap16) SwapShort(p + o);
    for (uint32_t o : path_record::kSwap32) SwapLong(p + o);
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t* point = p + path_record::kPoints + i * path_record::kPointSize;
        for (uint32_t o : path_point::kSwap16) SwapShort(point + o);
        for (uint32_t o : path_point::kSwap32) SwapLong(point + o);
    }
}

// The creator holds the first reference, and DisposePath gives it up.
int NewPath(Handle* out, uint16_t value, const win::RECT* rect1, const win::RECT* rect2) {
    *out = NewHandle(path_record::kNewSize);
    if (!*out) return -1;
    uint8_t* p = HLock(*out);
    PutNative32(p + path_record::kTag, path_record::kPath);
    PutNative16(p + path_record::kVersion, path_record::kCurrentVersion);
    PutHeldRect(p + path_record::kRect, *rect1);
    PutHeldRect(p + path_record::kSpriteRect, *rect2);
    PutNative16(p + path_record::kRefCount, 1);
    PutNative16(p + 28, value);
    HUnlock(*out);
    return 0;
}

// HandToHand replaces the handle it is given with a copy, hence the assignment first. The copy
// starts with one reference, however many the original has.
int DuplicatePath(Handle path, Handle* out, const win::RECT* rect2) {
    *out = path;
    if (HandToHand(out) != 0) {
        *out = 0;
        return -1;
    }
    uint8_t* p = HLock(*out);
    PutNative16(p + path_record::kRefCount, 1);
    PutHeldRect(p + path_record::kSpriteRect, *rect2);
    HUnlock(*out);
    return 0;
}

// Gives up one reference. A count of 3 becomes 2 and the path stays; at 1 or 0 the handle itself
// is freed.
void DisposePath(Handle path) {
    if (!path) return;
    uint16_t count = Field16(path, path_record::kRefCount);
    if (count > 1) {
        SetField16(path, path_record::kRefCount, uint16_t(count - 1));
        return;
    }
    DisposeHandle(path);
}

// Each call needs a matching ReleasePath or DisposePath.
void RetainPath(Handle path) {
    SetField16(path, path_record::kRefCount, uint16_t(Field16(path, path_record::kRefCount) + 1));
}
void ReleasePath(Handle path) { DisposePath(path); }
uint8_t* LockPath(Handle path) { return path ? HLock(path) : nullptr; }
void UnlockPath(Handle path) {
    if (path) HUnlock(path);
}

int FlattenPath(Handle path) {
    if (GetHandlSize(path) < path_record::kPoints) return -1;
    // Read before the swap, while the count is still native, and cut to the points really present.
    uint32_t n = std::min(HandleField32(path, path_record::kPointCount), PointsHeld(path));
    SwapPath(HLock(path), n);
    HUnlock(path);
    uint32_t size = GetHandlSize(path);
    // The flattened record gets an even length: 101 bytes become 102.
    if ((size & 1) && SetHandleSize(path, size + 1) != 0) return -1;
    return 0;
}

int UnflattenPath(Handle path) {
    uint32_t size = GetHandlSize(path);
    if (size < path_record::kPoints) return -1;
    uint8_t* p = HLock(path);
    uint32_t n = GetBE32(p + path_record::kPointCount);
    // Tag and count are checked in file order before any byte is changed, so a record that is
    // refused stays as it was.
    if (GetBE32(p + path_record::kTag) != path_record::kPath || n > PointsHeld(path)) {
        HUnlock(path);
        return -1;
    }
    SwapPath(p, n);
    HUnlock(path);
    return 0;
}

void SetPathRect2(Handle path, const win::RECT* rect) {
    if (GetHandlSize(path) < path_record::kPoints) return;
    PutHeldRect(HLock(path) + path_record::kSpriteRect, *rect);
    HUnlock(path);
}

void GetPathRect1(Handle path, win::RECT* rect) {
    *rect = {};
    if (GetHandlSize(path) < path_record::kPoints) return;
    *rect = GetHeldRect(HLock(path) + path_record::kRect);
    HUnlock(path);
}

uint32_t GetPathPointCount(Handle path) { return HandleField32(path, path_record::kPointCount); }

uint32_t GetPathPointDelay(const uint8_t* path, uint32_t index) {
    if (index >= GetNative32(path + path_record::kPointCount)) return 0;
    return GetNative32(path + path_record::kPoints + index * path_record::kPointSize + path_point::kDelay);
}

// The address points into the locked block, so it is good only until the path is unlocked or
// resized.
int GetPathPointAddress(uint8_t* path, uint32_t index, uint8_t** address) {
    *address = nullptr;
    if (index >= GetNative32(path + path_record::kPointCount)) return -1;
    *address = path + path_record::kPoints + index * path_record::kPointSize;
    return 0;
}

int GetPathPoint(const uint8_t* path, uint32_t index, uint8_t* point) {
    if (index >= GetNative32(path + path_record::kPointCount)) return -1;
    std::memcpy(point, path + path_record::kPoints + index * path_record::kPointSize, path_record::kPointSize);
    return 0;
}

// Overwrites an existing point as a whole; the count doesn't change, and an index at or past it
// gives -1.
int SetPathPoint(uint8_t* path, uint32_t index, const uint8_t* point) {
    if (index >= GetNative32(path + path_record::kPointCount)) return -1;
    std::memcpy(path + path_record::kPoints + index * path_record::kPointSize, point, path_record::kPointSize);
    return 0;
}

// Puts the points in front of the one at index; an index equal to the count appends them. The
// points handle is only read and stays the caller's.
int InsertPathPoints(Handle path, Handle points, uint32_t index) {
    uint32_t n = GetPathPointCount(path), added = GetHandlSize(points) / path_record::kPointSize;
    if (index > n || n > PointsHeld(path)) return -1;
    // Only the counted points are kept; the handle's spare room goes first.
    if (SetHandleSize(path, path_record::kPoints + n * path_record::kPointSize) != 0) return -1;
    // Bytes beyond the last whole point are left out, as they would shift every point after the
    // insertion.
    Handle whole = CopyHandleRange(points, 0, added * path_record::kPointSize);
    if (!whole) return -1;
    int failed = InsertHandle(path, whole, path_record::kPoints + index * path_record::kPointSize, 0);
    DisposeHandle(whole);
    if (failed) return -1;
    // The count grows only once the points are in place, so after a failed insertion it still
    // matches the path.
    SetHandleField32(path, path_record::kPointCount, n + added);
    return 0;
}

int TrimPath(Handle path) {
    uint32_t size = GetHandlSize(path), cut = GetPathPointCount(path) * path_record::kPointSize;
    if (cut > size - path_record::kPoints) return -1;
    return SetHandleSize(path, size - cut) == 0 ? 0 : -1;
}

// Finds the first point within a square around the given one. The limit itself is excluded: a
// tolerance of 3 accepts differences up to 2, and 0 accepts none. *index is left alone when
// nothing is found.
int FindPathPointNear(Handle path, win::POINT point, int tolerance, uint32_t* index) {
    uint32_t n = std::min(GetPathPointCount(path), PointsHeld(path));
    const uint8_t* p = HLock(path);
    int found = 0;
    for (uint32_t i = 0; i < n && !found; ++i) {
        const uint8_t* at = p + path_record::kPoints + i * path_record::kPointSize;
        // Coordinates are signed but stored as 16 raw bits, so 0xFFFB must be read as -5.
        int x = int16_t(GetNative16(at + path_point::kX)), y = int16_t(GetNative16(at + path_point::kY));
        if (std::abs(x - point.x) < tolerance && std::abs(y - point.y) < tolerance) {
            *index = i;
            found = 1;
        }
    }
    HUnlock(path);
    return found;
}

// The sums are cut to 16 bits, which makes negative values come out right: -2 is stored as 65534,
// and adding 5 gives 65539, kept as 3.
void OffsetPath(Handle path, int dx, int dy, int dz) {
    uint32_t n = std::min(GetPathPointCount(path), PointsHeld(path));
    uint8_t* p = HLock(path);
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t* at = p + path_record::kPoints + i * path_record::kPointSize;
        PutNative16(at + path_point::kX, uint16_t(GetNative16(at + path_point::kX) + dx));
        PutNative16(at + path_point::kY, uint16_t(GetNative16(at + path_point::kY) + dy));
        PutNative16(at + path_point::kZ, uint16_t(GetNative16(at + path_point::kZ) + dz));
    }
    if (p) HUnlock(path);
}

// Both ends are included, so 1 to 3 adds three delays. A last index beyond the path stops at its
// final point, and a first index after last gives 0.
uint32_t SumPathDelays(Handle path, uint32_t first, uint32_t last) {
    uint32_t n = std::min(GetPathPointCount(path), PointsHeld(path));
    const uint8_t* p = HLock(path);
    uint32_t sum = 0;
    for (uint32_t i = first; i <= last && i < n; ++i)
        sum += GetNative32(p + path_record::kPoints + i * path_record::kPointSize + path_point::kDelay);
    if (p) HUnlock(path);
    return sum;
}

int NewLayer(Handle* out, uint16_t number) {
    *out = NewHandle(layer_record::kSize);
    if (!*out) return -1;
    uint8_t* p = HLock(*out);
    // The layer carries its own handle, so code that has only the pointer can still find it.
    PutNative32(p + layer_record::kHandle, *out);
    PutNative16(p + layer_record::kNumber, number);
    return 0;  // stays locked while it lives
}

// Undoes the lock held since NewLayer. Sprites still in the chain are neither freed nor unlinked.
void DisposeLayer(Handle layer) {
    if (!layer) return;
    HUnlock(layer);
    DisposeHandle(layer);
}

// Adds the sprite at the end. After A and B, C gets B as its previous, B gets C as its next, and
// the layer's last becomes C; in an empty layer C becomes first and last. The old links are
// overwritten, so the sprite must already be out of any other chain.
void AppendLayerSprite(Handle layer, Handle sprite) {
    Handle last = HandleField32(layer, layer_record::kLast);
    SetHandleField32(sprite, sprite_record::kNextInLayer, 0);
    SetHandleField32(sprite, sprite_record::kPreviousInLayer, last);
    if (last)
        SetHandleField32(last, sprite_record::kNextInLayer, sprite);
    else
        SetHandleField32(layer, layer_record::kFirst, sprite);
    SetHandleField32(layer, layer_record::kLast, sprite);
}

// Joins the neighbours: taking B from A, B, C links A and C. A side without a neighbour moves the
// layer's end instead, but only if that end is this sprite, so one with no links that isn't in the
// layer changes nothing.
void RemoveLayerSprite(Handle layer, Handle sprite) {
    Handle next = HandleField32(sprite, sprite_record::kNextInLayer);
    Handle previous = HandleField32(sprite, sprite_record::kPreviousInLayer);
    if (previous)
        SetHandleField32(previous, sprite_record::kNextInLayer, next);
    else if (HandleField32(layer, layer_record::kFirst) == sprite)
        SetHandleField32(layer, layer_record::kFirst, next);
    if (next)
        SetHandleField32(next, sprite_record::kPreviousInLayer, previous);
    else if (HandleField32(layer, layer_record::kLast) == sprite)
        SetHandleField32(layer, layer_record::kLast, previous);
    // Cleared links make a repeated removal harmless and leave no way into the old chain.
    SetHandleField32(sprite, sprite_record::kNextInLayer, 0);
    SetHandleField32(sprite, sprite_record::kPreviousInLayer, 0);
}

// Starts from the first sprite each time, because removal clears the very link needed to walk on.
void RemoveAllLayerSprites(Handle layer) {
    while (Handle first = HandleField32(layer, layer_record::kFirst)) RemoveLayerSprite(layer, first);
}

// Both sprites must be in the layer.
void SwapLayerSprites(Handle layer, Handle a, Handle b) {
    if (a == b) return;
    // Rebuild the chain with the two exchanged: simple and right for
    // neighbours as for distant sprites.
    Handle order[4096];
    int n = 0;
    for (Handle s = HandleField32(layer, layer_record::kFirst); s && n < 4096;
         s = HandleField32(s, sprite_record::kNextInLayer))
        order[n++] = s;
    // With A, B, C, D and a swap of A and C the list becomes C, B, A, D.
    for (int i = 0; i < n; ++i) order[i] = order[i] == a ? b : order[i] == b ? a : order[i];
    // The order is fully noted by now, so the ends can be emptied. Appending then rewrites both
    // links of each sprite, and the old ones need no clearing.
    SetHandleField32(layer, layer_record::kFirst, 0);
    SetHandleField32(layer, layer_record::kLast, 0);
    for (int i = 0; i < n; ++i) AppendLayerSprite(layer, order[i]);
}

// Passing 0 gives the first sprite and 0 comes back after the last, so a walk both starts and ends
// with 0.
Handle NextLayerSprite(Handle layer, Handle sprite) {
    return sprite ? HandleField32(sprite, sprite_record::kNextInLayer) : HandleField32(layer, layer_record::kFirst);
}

// Searches towards the front for a sprite matching both key fields. The start sprite is itself
// tested, and 0 as start means the last one.
Handle FindLayerSpriteBack(Handle layer, Handle start, uint32_t keyType, uint32_t keyValue) {
    for (Handle s = start ? start : HandleField32(layer, layer_record::kLast); s;
         s = HandleField32(s, sprite_record::kPreviousInLayer))
        if (HandleField32(s, sprite_record::kKeyType) == keyType &&
            HandleField32(s, sprite_record::kKeyValue) == keyValue)
            return s;
    return 0;
}

int IsLayerEmpty(Handle layer) { return HandleField32(layer, layer_record::kFirst) == 0; }

// No count is stored, so the whole chain is walked.
int CountLayerSprites(Handle layer) {
    int n = 0;
    for (Handle s = HandleField32(layer, layer_record::kFirst); s; s = HandleField32(s, sprite_record::kNextInLayer))
        ++n;
    return n;
}

// UnlockLayerSprites walks the chain anew, so the same sprites must still be in it for each lock
// to be undone.
void LockLayerSprites(Handle layer) {
    for (Handle s = HandleField32(layer, layer_record::kFirst); s; s = HandleField32(s, sprite_record::kNextInLayer))
        LockSprite(s);
}

void UnlockLayerSprites(Handle layer) {
    for (Handle s = HandleField32(layer, layer_record::kFirst); s; s = HandleField32(s, sprite_record::kNextInLayer))
        UnlockSprite(s);
}

uint16_t GetLayerNumber(Handle layer) { return Field16(layer, layer_record::kNumber); }
