/*
 * Builds, stores, mirrors, masks and draws a Film: one handle with a header, a table of fixed-size
 * frame entries and slots naming pictures kept in handles of their own. Films of the delta kind
 * use the second slot for raw delta data, and their main picture is the buffer each frame is
 * decoded into. In memory the fields are in native order; FlattenFilm appends the pictures as
 * blocks behind the table and swaps the bytes last, and UnflattenFilm undoes this after checking
 * the sizes. A reference count decides when ReleaseFilm disposes everything.
 */
#include "media/film.h"

#include <algorithm>
#include <cstring>

#include "document/stack_file.h"
#include "host/mac_helpers.h"
#include "host/window_helpers.h"
#include "media/path_layer.h"
#include "media/pixpak.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/memory_dc.h"

namespace fr = film_record;
namespace ff = film_frame;

namespace {

// The index is not checked, and the pointer holds only while the Film stays locked and keeps its
// size.
uint8_t* FrameAt(uint8_t* film, uint32_t i) { return film + fr::kFrames + i * fr::kFrameSize; }

// The int16_t casts restore the sign: a stored 0xFFFB reads as -5, not 65531.
void ReadRect(const uint8_t* at, win::RECT* r) {
    *r = {int16_t(GetNative16(at)), int16_t(GetNative16(at + 2)), int16_t(GetNative16(at + 4)),
          int16_t(GetNative16(at + 6))};
}

// Only the low 16 bits of each side are kept, so coordinates must lie within -32768 to 32767;
// 40000 would read back as -25536.
void WriteRect(uint8_t* at, const win::RECT* r) {
    PutNative16(at, uint16_t(r->left));
    PutNative16(at + 2, uint16_t(r->top));
    PutNative16(at + 4, uint16_t(r->right));
    PutNative16(at + 6, uint16_t(r->bottom));
}

// Right only while the Film is in native order; the stored form is big-endian, which is why
// UnflattenFilm reads the count with GetBE32.
uint32_t Count(const uint8_t* film) { return GetNative32(film + fr::kFrameCount); }

// Picture handles by slot.
Handle Picture(Handle film, uint32_t offset) { return HandleField32(film, offset); }

// Calls fn with the picture record of a slot, when there is one.
template <typename F>
int WithPicture(Handle picture, F fn) {
    // An empty slot answers -1, the same as a failing fn. Callers that walk slots which may be
    // empty therefore ignore the result.
    Offscreen* r = LockOffscreen(picture);
    if (!r) return -1;
    int result = fn(r);
    UnlockOffscreen(picture);
    return result;
}

// The horizontal flip turns the whole picture at once, so in a picture 100 wide a frame at 0 to 10
// lands at 90 to 100. The vertical flip works inside each frame's rectangle, so frames stacked
// above each other keep their places. The stored rectangles are not changed here.
void FlipFrames(Offscreen* r, uint8_t* film, bool horizontal, bool vertical) {
    if (horizontal) {
        win::RECT whole;
        GetOffscreenRect(r, &whole);
        FlipOffscreen(r, &whole, 1);
    }
    if (vertical) {
        for (uint32_t i = 0, n = Count(film); i < n; ++i) {
            win::RECT fr;
            ReadRect(FrameAt(film, i) + ff::kRect, &fr);
            FlipOffscreen(r, &fr, 0);
        }
    }
}

// Each handle is zeroed once its bitmap is deleted, so running this again, as DisposeFilm may
// after FreeFilmMasks, deletes nothing twice.
void DeleteFrameMasks(uint8_t* film) {
    for (uint32_t i = 0, n = Count(film); i < n; ++i) {
        uint8_t* f = FrameAt(film, i);
        for (uint32_t o : {ff::kMask, ff::kMirrorMask}) {
            if (win::HBITMAP b = GetNative32(f + o)) win::DeleteObject(b);
            PutNative32(f + o, 0);
        }
        // An origin is two 16-bit coordinates; one 32-bit write clears both.
        PutNative32(f + ff::kMaskOrigin, 0);
        PutNative32(f + ff::kMirrorMaskOrigin, 0);
    }
}

// The record's bitmap becomes the frame's mask (origin 0, 0); the record goes.
void TakeFrameMask(uint8_t* frame, Offscreen* record) {
    win::HBITMAP bitmap = 0;
    // The bitmap is taken out of the record before the record is disposed, so that it outlives it
    // and belongs to the frame.
    DetachOffscreenBitmap(record, 0, &bitmap, 0);
    DisposeOffscreen(record);
    if (win::HBITMAP old = GetNative32(frame + ff::kMask)) win::DeleteObject(old);
    PutNative32(frame + ff::kMask, bitmap);
    PutNative32(frame + ff::kMaskOrigin, 0);
}

// The operations of the kinds, by slot: 0 flatten, 1 unflatten, 2 draw.
int FlattenFrames(Handle film, int type);
int UnflattenFrames(Handle film);
int FlattenDeltas(Handle film, int type);
int UnflattenDeltas(Handle film);

// The table number sits above the low byte of each method word: slot 2 of the deltas table is
// 0x203, and DrawFilmFrame shifts it right by 8 to get 2 back.
constexpr uint32_t kFramesTable = 1, kDeltasTable = 2;

// The three block lengths are consecutive 32-bit fields; i runs from 0 to 2.
uint32_t BlockLength(const uint8_t* p, int i) { return GetNative32(p + fr::kBlock1Length + 4 * i); }

// A picture appended to the Film as a PixPak, its length recorded.
int AppendPixPak(Handle film, Handle picture, int type, int block) {
    // No picture is no failure: nothing is appended and the length field keeps its value, so
    // FlattenFrames zeroes the lengths beforehand.
    if (!picture) return 0;
    Handle packed = 0;
    uint32_t length = 0;
    int failed = WithPicture(picture, [&](Offscreen* r) { return SavePixPak(r, type, &packed, &length); });
    // Appending resizes the Film's handle, so no pointer into it may be kept across this call.
    if (!failed) failed = HandAndHand(packed, film);
    DisposeHandle(packed);
    if (failed) return -1;
    // Recorded only after the append succeeded, so the length never speaks of data that is not
    // there.
    SetHandleField32(film, fr::kBlock1Length + 4 * block, length);
    return 0;
}

int FlattenFrames(Handle film, int type) {
    // The lock is given up again at once, because the steps below resize the handle.
    uint8_t* p = HLock(film);
    uint16_t maskMode = GetNative16(p + fr::kMaskMode);
    HUnlock(film);
    // Masks of single frames are bitmap handles and cannot be stored, so they are first gathered
    // into one mask picture. A mask picture already present, such as one kept since
    // UnflattenFrames, is used as it is.
    if (maskMode == fr::kMaskModePerFrame && !Picture(film, fr::kMaskPicture) && CollectFilmMasks(film) != 0)
        return 5407;
    for (int i = 0; i < 3; ++i) SetHandleField32(film, fr::kBlock1Length + 4 * i, 0);
    const uint32_t slots[3] = {fr::kMainPicture, fr::kSecondPicture, fr::kMaskPicture};
    // The order main, second, mask is the order in which UnflattenFrames walks the blocks, so both
    // loops must change together. The mask picture is packed by rows whatever type was asked for.
    // Each picture is disposed as soon as it is packed, so a failure at a later block leaves the
    // earlier slots already empty.
    for (int i = 0; i < 3; ++i) {
        if (AppendPixPak(film, Picture(film, slots[i]), i == 2 ? pixpak::kTypeRows : type, i) != 0) return 5407;
        DisposeOffscreenHandle(Picture(film, slots[i]));
        SetHandleField32(film, slots[i], 0);
    }
    // The mirrored copy is not stored; PrepareFilmMirror can make it again from the main picture.
    DisposeOffscreenHandle(Picture(film, fr::kMirrorPicture));
    SetHandleField32(film, fr::kMirrorPicture, 0);
    p = HLock(film);
    DeleteFrameMasks(p);
    for (uint32_t i = 0, n = Count(p); i < n; ++i) {
        uint8_t* f = FrameAt(p, i);
        PutNative32(f + 36, 0);
        PutNative32(f + 40, 0);
        PutNative16(f + 82, 0);
    }
    HUnlock(film);
    return 0;
}

// True when each frame's rectangle is non-empty and within the picture: in a picture 100 wide a
// right side of 100 passes and 101 fails. A missing picture is false. Later copies and mask cuts
// use these rectangles unchecked.
bool FrameRectsInside(const uint8_t* p, Handle picture) {
    win::RECT whole{};
    if (WithPicture(picture, [&](Offscreen* r) {
            GetOffscreenRect(r, &whole);
            return 0;
        }) != 0)
        return false;
    for (uint32_t i = 0, n = Count(p); i < n; ++i) {
        win::RECT r;
        ReadRect(FrameAt(const_cast<uint8_t*>(p), i) + ff::kRect, &r);
        if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || r.right > whole.right ||
            r.bottom > whole.bottom)
            return false;
    }
    return true;
}

int UnflattenFrames(Handle film) {
    uint8_t* p = HLock(film);
    // The table holds one entry more than there are frames, so the first block starts after n + 1
    // entries.
    uint32_t n = Count(p), at = fr::kFrames + (n + 1) * fr::kFrameSize;
    const uint32_t slots[3] = {fr::kMainPicture, fr::kSecondPicture, fr::kMaskPicture};
    for (uint32_t o = fr::kMainPicture; o < fr::kBlock1Length; o += 4) PutNative32(p + o, 0);
    int result = 0;
    for (int i = 0; i < 3 && result == 0; ++i) {
        uint32_t length = BlockLength(p, i);
        // A length of 0 means the slot had no picture: it stays 0 and the position does not move.
        if (length) {
            Handle picture = 0;
            result = LoadPixPak(p + at, length, &picture) == 0 ? 0 : -1;
            // Stored even when loading failed, so that whatever handle came back goes with the
            // Film when it is disposed.
            PutNative32(p + slots[i], picture);
        }
        at += length;
    }
    uint16_t maskMode = GetNative16(p + fr::kMaskMode);
    Handle main = GetNative32(p + fr::kMainPicture);
    // A Film without a main picture is refused, and the rectangles are checked before the masks
    // are cut by them.
    if (result == 0 && (!main || !FrameRectsInside(p, main))) result = -1;
    HUnlock(film);
    if (result == 0 && Picture(film, fr::kMaskPicture) && maskMode == fr::kMaskModePerFrame)
        result = BuildFilmMasksFromPicture(film);
    // The packed blocks are cut off now that their pictures are unpacked. The handle ends right
    // after the table, which is where FlattenFrames will append again.
    if (result == 0) result = SetHandleSize(film, fr::kFrames + (n + 1) * fr::kFrameSize) == 0 ? 0 : -1;
    return result;
}

int FlattenDeltas(Handle film, int type) {
    uint32_t n = GetFilmFrameCount(film);
    // Cuts off the first frame's PixPak that UnflattenDeltas keeps behind the table, so that the
    // new block 1 starts where a reader looks for it.
    if (SetHandleSize(film, fr::kFrames + (n + 1) * fr::kFrameSize) != 0) return -1;
    SetHandleField32(film, fr::kBlock2Length, 0);
    SetHandleField32(film, fr::kBlock3Length, 0);
    // The main picture is packed as it stands now, and frame 0 will be decoded from this block, so
    // it should show frame 0 when the Film is flattened.
    if (AppendPixPak(film, Picture(film, fr::kMainPicture), type, 0) != 0) return -1;
    DisposeOffscreenHandle(Picture(film, fr::kMainPicture));
    SetHandleField32(film, fr::kMainPicture, 0);
    Handle deltas = Picture(film, fr::kSecondPicture);
    if (deltas) {
        uint32_t size = GetHandlSize(deltas);
        // The delta data is padded to an even length, and the padded size is the one recorded: 7
        // bytes are stored, and later read, as 8.
        if ((size & 1) && SetHandleSize(deltas, ++size) != 0) return -1;
        if (HandAndHand(deltas, film) != 0) return -1;
        SetHandleField32(film, fr::kBlock2Length, size);
        // Here the second slot is a plain data handle, not a picture record, so it takes
        // DisposeHandle.
        DisposeHandle(deltas);
        SetHandleField32(film, fr::kSecondPicture, 0);
    }
    return 0;
}

int UnflattenDeltas(Handle film) {
    uint8_t* p = HLock(film);
    uint32_t n = Count(p), at = fr::kFrames + (n + 1) * fr::kFrameSize;
    for (uint32_t o = fr::kMainPicture; o < fr::kBlock1Length; o += 4) PutNative32(p + o, 0);
    uint32_t first = BlockLength(p, 0), deltaLength = BlockLength(p, 1);
    Handle main = 0;
    // The first block is required: a length of 0 fails just as a PixPak that cannot be loaded
    // does.
    int result = first && LoadPixPak(p + at, first, &main) == 0 ? 0 : -1;
    PutNative32(p + fr::kMainPicture, main);
    if (result == 0 && !FrameRectsInside(p, main)) result = -1;
    // Each later frame's delta must lie inside the delta data.
    for (uint32_t i = 1; i < n && result == 0; ++i) {
        const uint8_t* f = FrameAt(p, i);
        // Added in 64 bits: an offset of 0xFFFFFFFF with a length of 1 would wrap to 0 in 32 bits
        // and pass. Frame 0 is left out because it comes from the PixPak.
        if (uint64_t(GetNative32(f + ff::kDeltaOffset)) + GetNative32(f + ff::kDeltaLength) > deltaLength) result = -1;
    }
    Handle deltas = 0;
    if (result == 0) {
        // Made even for a length of 0, so a Film of a single frame still has a data handle in its
        // slot.
        deltas = NewHandle(deltaLength);
        if (!deltas)
            result = -1;
        else if (deltaLength) {
            // The source lies within the handle because UnflattenFilm has already checked the sum
            // of the block lengths against its size.
            std::memcpy(HLock(deltas), p + at + first, deltaLength);
            HUnlock(deltas);
        }
    }
    PutNative32(p + fr::kSecondPicture, deltas);
    HUnlock(film);
    // The first frame's PixPak stays so that frame 0 can be decoded again.
    if (result == 0) result = SetHandleSize(film, at + first) == 0 ? 0 : -1;
    return result;
}

}  // namespace

// The same steps serve both directions. The count comes in native order as an argument, because
// the count in the record changes its byte order with the other fields. The spare entry after the
// last frame is not touched.
void SwapFilm(uint8_t* p, uint32_t n) {
    for (uint32_t o : fr::kSwap16) SwapShort(p + o);
    for (uint32_t o : fr::kSwap32) SwapLong(p + o);
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t* f = FrameAt(p, i);
        for (uint32_t o : ff::kFlipRects) FlipRect(f + o);
        for (uint32_t o : ff::kSwap16) SwapShort(f + o);
        for (uint32_t o : ff::kSwap32) SwapLong(f + o);
    }
}

int NewFilm(Handle* out, uint16_t kind, const win::RECT* rect1, const win::RECT* rect2) {
    *out = NewHandle(fr::kNewSize);
    if (!*out) return -1;
    uint8_t* p = HLock(*out);
    PutNative32(p + fr::kTag, fr::kFilm);
    PutNative16(p + fr::kVersion, fr::kCurrentVersion);
    WriteRect(p + fr::kRect, rect1);
    WriteRect(p + fr::kSpriteRect, rect2);
    // The new Film starts with one reference, the caller's; a single ReleaseFilm disposes it.
    PutNative16(p + fr::kRefCount, 1);
    PutNative16(p + fr::kKind, kind);
    HUnlock(*out);
    // Must follow the writing of the kind, which picks the table.
    InstallFilmMethods(*out);
    return 0;
}

// Slots 0 to 6 get the table number and slot + 1, the remaining ones 0. Any kind but the delta
// kind gets the frames table. The kind is read in native order, so UnflattenFilm calls this only
// after swapping.
void InstallFilmMethods(Handle film) {
    uint32_t table = GetFilmKind(film) == fr::kKindDelta ? kDeltasTable : kFramesTable;
    for (uint32_t slot = 0; slot < fr::kMethodCount; ++slot)
        SetHandleField32(film, fr::kMethods + 4 * slot, slot < 7 ? (table << 8) | (slot + 1) : 0);
}

// On success the Film is in its stored form: pictures gone from their slots, fields big-endian.
// The other functions here cannot use it until UnflattenFilm has run.
int FlattenFilm(Handle film, int type) {
    if (GetHandlSize(film) < fr::kNewSize) return -1;
    int result = GetFilmKind(film) == fr::kKindDelta ? FlattenDeltas(film, type) : FlattenFrames(film, type);
    if (result != 0) return result;
    uint8_t* p = HLock(film);
    uint32_t n = Count(p);
    // Nothing of the runtime goes into the stored form.
    PutNative32(p + fr::kHandle, 0);
    // Clears from the methods up to, but not including, the block lengths, which the reader needs.
    std::memset(p + fr::kMethods, 0, fr::kBlock1Length - fr::kMethods);
    p[fr::kMirrorPrepared] = p[fr::kMirrored] = 0;
    p[fr::kMirrorHorizontal] = p[fr::kMirrorVertical] = 0;
    // Comes last, since the steps above read the fields in native order; n was taken beforehand
    // for the same reason.
    SwapFilm(p, n);
    HUnlock(film);
    uint32_t size = GetHandlSize(film);
    // An odd total gets one byte more, which no block length counts. UnflattenFilm therefore
    // accepts a handle larger than the sum of its parts.
    return (size & 1) && SetHandleSize(film, size + 1) != 0 ? -1 : 0;
}

// Answers 0, or -1 for a Film it refuses or cannot load. The handle is not disposed on failure;
// that is left to the caller.
int UnflattenFilm(Handle film) {
    uint32_t size = GetHandlSize(film);
    if (size < fr::kNewSize) return -1;
    uint8_t* p = HLock(film);
    uint32_t n = GetBE32(p + fr::kFrameCount);
    // Worked out in 64 bits: with a count of 0xFFFFFFFF, n + 1 would be 0 in 32 bits and the table
    // would seem to fit.
    uint64_t entries = uint64_t(fr::kFrames) + (uint64_t(n) + 1) * fr::kFrameSize;
    // Stored runtime fields name nothing here: cleared first, so that a Film
    // refused on the way can always be disposed.
    PutNative32(p + fr::kHandle, 0);
    std::memset(p + fr::kMethods, 0, fr::kBlock1Length - fr::kMethods);
    p[fr::kMirrorPrepared] = p[fr::kMirrored] = p[fr::kMirrorHorizontal] = p[fr::kMirrorVertical] = 0;
    // The count is not yet checked against the size, so the loop also stops at the last entry that
    // lies wholly in the handle.
    for (uint64_t i = 0; i < n && fr::kFrames + (i + 1) * fr::kFrameSize <= size; ++i) {
        uint8_t* f = FrameAt(p, uint32_t(i));
        std::memset(f + 36, 0, 24);
        PutNative16(f + 82, 0);
    }
    // Tag, kind, table and the three blocks must all fit before anything is swapped. The sum stays
    // in 64 bits because entries is 64 bits wide.
    bool whole =
        GetBE32(p + fr::kTag) == fr::kFilm && GetBE16(p + fr::kKind) <= fr::kKindDelta && entries <= size &&
        entries + GetBE32(p + fr::kBlock1Length) + GetBE32(p + fr::kBlock2Length) + GetBE32(p + fr::kBlock3Length) <=
            size;
    if (whole) SwapFilm(p, n);
    HUnlock(film);
    // A Film without frames is refused as well, though its header is swapped by then.
    if (!whole || n == 0) return -1;
    SetHandleField32(film, fr::kHandle, film);
    InstallFilmMethods(film);
    return GetFilmKind(film) == fr::kKindDelta ? UnflattenDeltas(film) : UnflattenFrames(film);
}

// Begins the use of each picture present and pins the record; the pointer is good until the
// matching UnlockFilm. A Film of 0 gives null.
uint8_t* LockFilm(Handle film) {
    if (!film) return nullptr;
    for (uint32_t o : {fr::kMainPicture, fr::kMirrorPicture, fr::kMaskPicture})
        WithPicture(Picture(film, o), [](Offscreen* r) { return BeginOffscreen(r), 0; });
    // Only in kind 0 is the second slot a picture; delta data must not be treated as an Offscreen.
    if (GetFilmKind(film) == 0)
        WithPicture(Picture(film, fr::kSecondPicture), [](Offscreen* r) { return BeginOffscreen(r), 0; });
    uint8_t* p = HLock(film);
    PutNative32(p + fr::kHandle, film);
    return p;
}

// Ends the same slots LockFilm began. Main and mirror are both among them, so a ToggleFilmMirror
// in between that exchanges the two does not upset the pairing.
void UnlockFilm(Handle film) {
    if (!film) return;
    for (uint32_t o : {fr::kMainPicture, fr::kMirrorPicture, fr::kMaskPicture})
        WithPicture(Picture(film, o), [](Offscreen* r) { return EndOffscreen(r), 0; });
    if (GetFilmKind(film) == 0)
        WithPicture(Picture(film, fr::kSecondPicture), [](Offscreen* r) { return EndOffscreen(r), 0; });
    HUnlock(film);
}

void RetainFilm(Handle film) {
    if (GetHandlSize(film) < fr::kNewSize) return;
    uint8_t* p = HLock(film);
    PutNative16(p + fr::kRefCount, uint16_t(GetNative16(p + fr::kRefCount) + 1));
    HUnlock(film);
}

// A count of 2 drops to 1 and the Film stays; a count of 1, or 0, disposes it. The lock is
// released first, as the handle itself goes.
void ReleaseFilm(Handle film) {
    if (GetHandlSize(film) < fr::kNewSize) return;
    uint8_t* p = HLock(film);
    uint16_t count = GetNative16(p + fr::kRefCount);
    if (count > 1) PutNative16(p + fr::kRefCount, uint16_t(count - 1));
    HUnlock(film);
    if (count <= 1) DisposeFilm(film);
}

// Disposes at once, whatever the reference count says; shared Films go through ReleaseFilm. A
// handle too short to be a Film is only freed.
void DisposeFilm(Handle film) {
    if (GetHandlSize(film) < fr::kNewSize) {
        if (film) DisposeHandle(film);
        return;
    }
    bool deltas = GetFilmKind(film) == fr::kKindDelta;
    for (uint32_t o : {fr::kMainPicture, fr::kMirrorPicture, fr::kMaskPicture})
        DisposeOffscreenHandle(Picture(film, o));
    if (deltas)
        DisposeHandle(Picture(film, fr::kSecondPicture));
    else
        DisposeOffscreenHandle(Picture(film, fr::kSecondPicture));
    uint8_t* p = HLock(film);
    // A Film refused by UnflattenFilm may carry a count that does not match its size, so the
    // entries are walked only when the whole table is there.
    if (GetHandlSize(film) >= fr::kFrames + (uint64_t(Count(p)) + 1) * fr::kFrameSize) DeleteFrameMasks(p);
    HUnlock(film);
    DisposeHandle(film);
}

// Makes ready for ToggleFilmMirror without mirroring what is shown. Answers 0 when ready, -1 on
// failure, and 1 without doing anything for a kind other than 0.
int PrepareFilmMirror(Handle film, int horizontal, int vertical) {
    if (GetFilmKind(film) != 0) return 1;
    uint8_t* p = HLock(film);
    int result = 0;
    // With this byte set a flipped copy is kept, and toggling only exchanges two handles.
    // Otherwise just the directions are noted, and toggling flips the main picture in place.
    if (p[178]) {
        Handle main = Picture(film, fr::kMainPicture);
        Offscreen copy;
        result = WithPicture(main, [&](Offscreen* r) { return DuplicateOffscreen(r, &copy); });
        if (result == 0) {
            FlipFrames(&copy, p, horizontal, vertical);
            Handle h = NewOffscreenHandle(&copy);
            if (!h) {
                // The copy is disposed here only when no handle could be made to hold it.
                DisposeOffscreen(&copy);
                result = -1;
            }
            PutNative32(p + fr::kMirrorPicture, h);
        }
    } else {
        p[fr::kMirrorHorizontal] = uint8_t(horizontal ? 1 : 0);
        p[fr::kMirrorVertical] = uint8_t(vertical ? 1 : 0);
    }
    if (result == 0 && GetNative16(p + fr::kMaskMode) == fr::kMaskModePerFrame) {
        for (uint32_t i = 0, n = Count(p); i < n && result == 0; ++i) {
            uint8_t* f = FrameAt(p, i);
            win::HBITMAP mask = CopyBitmap(GetNative32(f + ff::kMask));
            // A frame for which no copy comes back is passed over; it does not fail the whole.
            if (!mask) continue;
            win::BITMAP bm{};
            win::GetObject(mask, sizeof bm, &bm);
            win::RECT whole{0, 0, bm.bmWidth, bm.bmHeight};
            // A mask flipped horizontally gets the origin 0, 0; otherwise it keeps the origin of
            // the normal mask.
            if (horizontal)
                FlipBitmapRect(&whole, 0, &mask, 1), PutNative32(f + ff::kMirrorMaskOrigin, 0);
            else
                PutNative32(f + ff::kMirrorMaskOrigin, GetNative32(f + ff::kMaskOrigin));
            if (vertical) FlipBitmapRect(&whole, 0, &mask, 0);
            if (win::HBITMAP old = GetNative32(f + ff::kMirrorMask)) win::DeleteObject(old);
            // Stored only after both flips, since they are given the address of the handle.
            PutNative32(f + ff::kMirrorMask, mask);
        }
    }
    if (result == 0) {
        // Set only when picture and masks are both done; ToggleFilmMirror does nothing until then.
        // The present state counts as not mirrored.
        p[fr::kMirrorPrepared] = 1;
        p[fr::kMirrored] = 0;
    }
    HUnlock(film);
    return result;
}

// Switches between the normal and the mirrored state. With onlyWhenMirrored it acts only on a
// mirrored Film, so it can be called at any time to get back to normal.
void ToggleFilmMirror(Handle film, int onlyWhenMirrored) {
    if (GetHandlSize(film) < fr::kNewSize) return;
    uint8_t* p = HLock(film);
    if (!p[fr::kMirrorPrepared] || (onlyWhenMirrored && !p[fr::kMirrored])) {
        HUnlock(film);
        return;
    }
    if (Handle mirror = GetNative32(p + fr::kMirrorPicture)) {
        PutNative32(p + fr::kMirrorPicture, GetNative32(p + fr::kMainPicture));
        PutNative32(p + fr::kMainPicture, mirror);
    } else {
        WithPicture(GetNative32(p + fr::kMainPicture), [&](Offscreen* r) {
            FlipFrames(r, p, p[fr::kMirrorHorizontal], p[fr::kMirrorVertical]);
            return 0;
        });
    }
    // Masks and origins change sides with the picture, so GetFilmFrameMask and
    // GetFilmFrameMaskOrigin answer for the side now shown.
    if (GetNative16(p + fr::kMaskMode) == fr::kMaskModePerFrame) {
        for (uint32_t i = 0, n = Count(p); i < n; ++i) {
            uint8_t* f = FrameAt(p, i);
            uint32_t a = GetNative32(f + ff::kMask), b = GetNative32(f + ff::kMaskOrigin);
            PutNative32(f + ff::kMask, GetNative32(f + ff::kMirrorMask));
            PutNative32(f + ff::kMaskOrigin, GetNative32(f + ff::kMirrorMaskOrigin));
            PutNative32(f + ff::kMirrorMask, a);
            PutNative32(f + ff::kMirrorMaskOrigin, b);
        }
    }
    p[fr::kMirrored] = uint8_t(!p[fr::kMirrored]);
    HUnlock(film);
}

int IsFilmMirrored(Handle film) {
    if (GetHandlSize(film) < fr::kNewSize) return 0;
    uint8_t* p = HLock(film);
    int mirrored = p[fr::kMirrorPrepared] ? p[fr::kMirrored] : 0;
    HUnlock(film);
    return mirrored;
}

// Cuts each frame's rectangle out of the mask picture into a bitmap of its own: a frame at 40, 10
// to 60, 40 gives a mask of 20 by 30 with origin 0, 0. Without a mask picture it answers -1. After
// a failure the masks already made stay with their frames.
int BuildFilmMasksFromPicture(Handle film) {
    Handle maskPicture = Picture(film, fr::kMaskPicture);
    uint8_t* p = HLock(film);
    int result = WithPicture(maskPicture, [&](Offscreen* mask) {
        // The selection is undone at the end only if it was made here, so a mask picture already
        // in use stays selected.
        bool was = mask->selected;
        SetOffscreen(mask);
        int failed = 0;
        for (uint32_t i = 0, n = Count(p); i < n && !failed; ++i) {
            uint8_t* f = FrameAt(p, i);
            win::RECT r;
            ReadRect(f + ff::kRect, &r);
            win::RECT size{0, 0, r.right - r.left, r.bottom - r.top};
            Offscreen one;
            if (NewOffscreen(&one, &size, 1, 1) != 0) {
                failed = -1;
                break;
            }
            SetOffscreen(&one);
            CopyOffscreenBits(mask, &one, &r, &size, 0, 0);
            TakeFrameMask(f, &one);
        }
        if (!was) RestoreOffscreen(mask);
        return failed;
    });
    HUnlock(film);
    return result;
}

// The reverse of BuildFilmMasksFromPicture: lays each frame's mask at its frame's place in one
// picture the size of the main one.
int CollectFilmMasks(Handle film) {
    Handle main = Picture(film, fr::kMainPicture);
    win::RECT whole{};
    if (WithPicture(main, [&](Offscreen* r) { return GetOffscreenRect(r, &whole), 0; }) != 0) return -1;
    Offscreen mask;
    if (NewOffscreen(&mask, &whole, 1, 1) != 0) return -1;
    SetOffscreen(&mask);
    // Places no mask covers stay white, so a frame without a mask comes back from storage with a
    // white one.
    win::PatBlt(mask.dc, 0, 0, whole.right, whole.bottom, win::WHITENESS);
    uint8_t* p = HLock(film);
    for (uint32_t i = 0, n = Count(p); i < n; ++i) {
        uint8_t* f = FrameAt(p, i);
        win::HBITMAP frameMask = GetNative32(f + ff::kMask);
        if (!frameMask) continue;
        win::RECT r;
        ReadRect(f + ff::kRect, &r);
        win::MemoryDC dc(mask.dc, frameMask);
        if (!dc) break;
        win::BitBlt(mask.dc, r.left, r.top, r.right - r.left, r.bottom - r.top, dc.get(), 0, 0, win::SRCCOPY);
    }
    HUnlock(film);
    EndOffscreen(&mask);
    Handle h = NewOffscreenHandle(&mask);
    if (!h) {
        DisposeOffscreen(&mask);
        return -1;
    }
    // The old mask picture goes only once the new one has its handle, so the failures above leave
    // the Film's slot as it was.
    DisposeOffscreenHandle(Picture(film, fr::kMaskPicture));
    SetHandleField32(film, fr::kMaskPicture, h);
    return 0;
}

// Makes a mask for each frame from one colour; without rgb it is that of the main picture's pixel
// 0, 0.
int BuildFilmColorMasks(Handle film, int, const uint16_t* rgb) {
    uint16_t colour[3] = {0, 0, 0};
    Handle main = Picture(film, fr::kMainPicture);
    if (rgb)
        std::copy(rgb, rgb + 3, colour);
    else
        WithPicture(main, [&](Offscreen* r) { return GetOffscreenPixel(r, {0, 0}, colour), 0; });
    int failed = 0;
    uint8_t* p = HLock(film);
    for (uint32_t i = 0, n = Count(p); i < n && !failed; ++i) {
        uint8_t* f = FrameAt(p, i);
        win::RECT r;
        ReadRect(f + ff::kRect, &r);
        Offscreen mask;
        failed = WithPicture(main, [&](Offscreen* s) { return MakeColorMask(s, &r, colour, &mask); });
        if (failed) break;
        TakeFrameMask(f, &mask);
    }
    HUnlock(film);
    // One failed frame undoes the whole: masks freed, mode 0 and colour black, so no Film is left
    // with masks on some frames only.
    if (failed) {
        FreeFilmMasks(film);
        colour[0] = colour[1] = colour[2] = 0;
    } else {
        SetFilmMaskMode(film, fr::kMaskModePerFrame);
    }
    SetFilmMaskColor(film, colour);
    return failed ? -1 : 0;
}

// The mask picture goes too, since FlattenFrames would otherwise still append it as block 3.
void FreeFilmMasks(Handle film) {
    DisposeOffscreenHandle(Picture(film, fr::kMaskPicture));
    SetHandleField32(film, fr::kMaskPicture, 0);
    uint8_t* p = HLock(film);
    DeleteFrameMasks(p);
    PutNative16(p + fr::kMaskMode, 0);
    HUnlock(film);
}

// Copies from the main picture to the destination. The frame number picks no rectangle: in a Film
// of the frames kind it is only checked for range, and source must already be that frame's
// rectangle. In a delta Film it says what to decode first, so showing frame 3 takes calls for 0,
// 1, 2 and 3.
int DrawFilmFrame(Handle film, uint32_t frame, Offscreen* destination, const win::RECT* source,
                  const win::RECT* destinationRect, win::HBITMAP mask, int) {
    if (GetHandlSize(film) < fr::kNewSize) return -1;
    uint8_t* p = HLock(film);
    uint32_t n = Count(p);
    uint16_t maskMode = GetNative16(p + fr::kMaskMode);
    bool deltas = (GetNative32(p + fr::kMethods + 8) >> 8) == kDeltasTable;
    Handle main = GetNative32(p + fr::kMainPicture);
    int result = frame < n ? 0 : -1;
    if (result == 0 && deltas) {
        // Deltas apply to what the picture shows, so frames go in order from 0.
        uint32_t at = fr::kFrames + (n + 1) * fr::kFrameSize;
        if (frame == 0) {
            // Frame 0 is unpacked whole from the PixPak kept behind the table, which is how
            // playback can start over.
            result = WithPicture(
                main, [&](Offscreen* r) { return UnpackPixPakInto(r, p + at, GetNative32(p + fr::kBlock1Length)); });
        } else {
            const uint8_t* f = FrameAt(p, frame);
            Handle data = GetNative32(p + fr::kSecondPicture);
            uint32_t offset = GetNative32(f + ff::kDeltaOffset), length = GetNative32(f + ff::kDeltaLength);
            if (uint64_t(offset) + length > GetHandlSize(data))
                result = -1;
            else {
                const uint8_t* d = HLock(data);
                result = WithPicture(main, [&](Offscreen* r) { return ApplyFrameDelta(r, d + offset, length); });
                HUnlock(data);
            }
        }
    }
    HUnlock(film);
    if (result != 0) return result;
    return WithPicture(main, [&](Offscreen* r) {
        // The caller's mask counts only when the Film has a mask mode; with mode 0 the copy is
        // plain.
        CopyOffscreenBits(r, destination, source, destinationRect, maskMode > 0 ? mask : 0, 0);
        return 0;
    });
}

// A handle too short to be a Film also answers 0, the same as a real Film of kind 0.
uint16_t GetFilmKind(Handle film) {
    if (GetHandlSize(film) < fr::kNewSize) return 0;
    uint16_t kind = GetNative16(HLock(film) + fr::kKind);
    HUnlock(film);
    return kind;
}

// The former picture is not disposed; the caller has to see to it. The new one goes with the Film
// in DisposeFilm.
void SetFilmPicture(Handle film, Handle picture) { SetHandleField32(film, fr::kMainPicture, picture); }
Handle GetFilmPictureHandle(Handle film) { return HandleField32(film, fr::kMainPicture); }

void SetFilmRect1(Handle film, const win::RECT* rect) {
    if (GetHandlSize(film) < fr::kNewSize) return;
    WriteRect(HLock(film) + fr::kRect, rect);
    HUnlock(film);
}

// The rectangle is emptied first, so a handle that is no Film gives an empty one, not leftovers.
void GetFilmRect1(Handle film, win::RECT* rect) {
    *rect = {};
    if (GetHandlSize(film) < fr::kNewSize) return;
    ReadRect(HLock(film) + fr::kRect, rect);
    HUnlock(film);
}

void SetFilmRect2(Handle film, const win::RECT* rect) {
    if (GetHandlSize(film) < fr::kNewSize) return;
    WriteRect(HLock(film) + fr::kSpriteRect, rect);
    HUnlock(film);
}

// The size of the record's own handle; pictures and delta data in other handles are not counted.
uint32_t GetFilmSize(Handle film) { return GetHandlSize(film); }

uint16_t GetFilmVersion(Handle film) {
    if (GetHandlSize(film) < fr::kNewSize) return 0;
    uint16_t v = GetNative16(HLock(film) + fr::kVersion);
    HUnlock(film);
    return v;
}

uint32_t GetFilmFrameCount(Handle film) { return HandleField32(film, fr::kFrameCount); }

namespace {
// The frame entry's bytes, when the Film holds it.
template <typename F>
void WithFrame(Handle film, uint32_t frame, F fn) {
    uint32_t n = GetFilmFrameCount(film);
    // With 4 frames, frame 4 is refused. When fn is not called, the default the caller set
    // beforehand stands.
    if (frame >= n || GetHandlSize(film) < fr::kFrames + (uint64_t(n) + 1) * fr::kFrameSize) return;
    fn(FrameAt(HLock(film), frame));
    HUnlock(film);
}
}  // namespace

void GetFilmFrameRect(Handle film, uint32_t frame, win::RECT* rect) {
    *rect = {};
    WithFrame(film, frame, [&](uint8_t* f) { ReadRect(f + ff::kRect, rect); });
}

// Width and height are found separately: frames of 10 by 40 and 30 by 20 give 30 by 40, which no
// single frame need have.
void GetFilmMaxFrameSize(Handle film, int* width, int* height) {
    *width = *height = 0;
    for (uint32_t i = 0, n = GetFilmFrameCount(film); i < n; ++i) {
        win::RECT r;
        GetFilmFrameRect(film, i, &r);
        *width = std::max(*width, int(r.right - r.left));
        *height = std::max(*height, int(r.bottom - r.top));
    }
}

// The bitmap still belongs to the Film, which deletes it with its masks; 0 when the frame has
// none.
win::HBITMAP GetFilmFrameMask(Handle film, uint32_t frame) {
    win::HBITMAP mask = 0;
    WithFrame(film, frame, [&](uint8_t* f) { mask = GetNative32(f + ff::kMask); });
    return mask;
}

// Unlike TakeFrameMask this neither deletes the former mask nor resets the origin. The new bitmap
// becomes the Film's to delete.
void SetFilmFrameMask(Handle film, uint32_t frame, win::HBITMAP mask) {
    WithFrame(film, frame, [&](uint8_t* f) { PutNative32(f + ff::kMask, mask); });
}

void GetFilmFrameMaskOrigin(Handle film, uint32_t frame, win::POINT* origin) {
    *origin = {};
    WithFrame(film, frame, [&](uint8_t* f) {
        *origin = {int16_t(GetNative16(f + ff::kMaskOrigin)), int16_t(GetNative16(f + ff::kMaskOrigin + 2))};
    });
}

// For a handle too short to be a Film rgb is left untouched, so the caller should preset it.
void GetFilmMaskColor(Handle film, uint16_t* rgb) {
    if (GetHandlSize(film) < fr::kNewSize) return;
    uint8_t* p = HLock(film);
    for (int i = 0; i < 3; ++i) rgb[i] = GetNative16(p + fr::kTransparent + 2 * i);
    HUnlock(film);
}

void SetFilmMaskColor(Handle film, const uint16_t* rgb) {
    if (GetHandlSize(film) < fr::kNewSize) return;
    uint8_t* p = HLock(film);
    for (int i = 0; i < 3; ++i) PutNative16(p + fr::kTransparent + 2 * i, rgb[i]);
    HUnlock(film);
}

uint16_t GetFilmMaskMode(Handle film) {
    if (GetHandlSize(film) < fr::kNewSize) return 0;
    uint16_t v = GetNative16(HLock(film) + fr::kMaskMode);
    HUnlock(film);
    return v;
}

// Changes the mode only; no masks are made or freed.
void SetFilmMaskMode(Handle film, uint16_t mode) {
    if (GetHandlSize(film) < fr::kNewSize) return;
    PutNative16(HLock(film) + fr::kMaskMode, mode);
    HUnlock(film);
}

// The point counts from the frame's corner: x 3 in a frame whose left side is 40 reads column 43
// of the picture. Without a picture the answer is 0 and rgb is not written.
win::COLORREF GetFilmFramePixel(Handle film, uint32_t frame, win::POINT point, uint16_t* rgb) {
    win::RECT r;
    GetFilmFrameRect(film, frame, &r);
    win::COLORREF c = 0;
    WithPicture(GetFilmPictureHandle(film), [&](Offscreen* o) {
        c = GetOffscreenPixel(o, {r.left + point.x, r.top + point.y}, rgb);
        return 0;
    });
    return c;
}

// This and the next do nothing and answer 0 for any Film.
int FilmSlot5(Handle) { return 0; }
int FilmSlot6(Handle) { return 0; }
