// The card converter as it was before it worked on one buffer: every field
// through the handle, every reference replaced in the handle. Kept as the
// reference the one-pass converter is compared with.
#include "plain_card_convert.h"

#include <algorithm>
#include <span>

#include "display/mask_block.h"
#include "document/file_ref.h"
#include "document/stack_file.h"
#include "media/sprite_record.h"
#include "platform/byte_order.h"

namespace {

// Reads the stored big-endian value and writes it back in host order in place. Each field must
// pass through once: on a little-endian host a second pass would swap it back.
inline void Conv16(uint8_t* p) { PutNative16(p, GetBE16(p)); }
inline void Conv32(uint8_t* p) { PutNative32(p, GetBE32(p)); }
void Conv32At(uint8_t* base, std::span<const uint32_t> offsets) {
    for (uint32_t o : offsets) Conv32(base + o);
}

inline uint16_t Get16(const uint8_t* p) { return GetNative16(p); }
inline uint32_t Get32(const uint8_t* p) { return GetNative32(p); }

// Puts the in-memory form of a stored reference (pad as asked) in place of
// the bytes [at, at + oldLength) of h. delta receives the change of size.
int ReplaceWithHostRef(Handle h, uint32_t at, uint32_t oldLength, int pad, int* padAdded, int64_t* delta) {
    Handle ref;
    {
        // The lock covers just the reading of the old reference. It is released before
        // ReplaceHandleRange, which may change the size of h.
        HandleLock l(h);
        if (!l) return -1;
        int odd = 0;
        ref = MacPathToDos(l.get() + at, oldLength, &odd, pad);
        // Reports a pad only when one was both needed and asked for, so that the caller can set
        // the record's pad flag from it.
        if (padAdded) *padAdded = odd && pad;
    }
    if (!ref) return -1;
    uint32_t newLength = GetHandlSize(ref);
    // The temporary handle is disposed of before the result is looked at, so a failed replacement
    // does not leak it. delta is written on success alone: 20 old bytes replaced by 26 give +6.
    int rc = ReplaceHandleRange(h, ref, at, oldLength);
    DisposeHandle(ref);
    if (rc != 0) return -1;
    *delta = int64_t(newLength) - int64_t(oldLength);
    return 0;
}

// Changes the pad bit alone and leaves the other flags. It must be cleared as well as set, because
// the stored form may have had a pad byte where the new form needs none.
void SetPadFlag(uint8_t* flags, int padded) {
    uint16_t f = Get16(flags);
    PutNative16(flags, padded ? uint16_t(f | action_record::kFlagPad) : uint16_t(f & ~action_record::kFlagPad));
}

// Kind 56: a sprite record is left as stored; a frame animation has its head
// and items converted.
int FlipAnimationData(uint8_t* data, uint32_t length) {
    if (length >= 4 && GetBE32(data) == sprite_record::kSprt) return 0;
    if (length < frame_anim_head::kFirstItem) return -1;
    // The head is swapped before the item count is read, as Get16 expects host order.
    SwapFrameAnimHead(data);
    uint32_t count = Get16(data + frame_anim_head::kItemCount);
    uint32_t p = frame_anim_head::kFirstItem;
    for (uint32_t i = 0; i < count; ++i) {
        // p starts no further than length and each accepted item fits in what is left, so length -
        // p cannot wrap below zero.
        if (length - p < frame_anim_head::kItemHeadSize) return -1;
        Conv16(data + p);
        Conv32(data + p + frame_anim_head::kItemLength);
        uint32_t itemLength = Get32(data + p + frame_anim_head::kItemLength);
        // An item has to cover at least its own head and end inside the data. Without the lower
        // bound a zero length would keep p on the same item.
        if (itemLength < frame_anim_head::kItemHeadSize || itemLength > length - p) return -1;
        p += itemLength;
    }
    return 0;
}

// Kinds 60, 82 and 89: the reference at 32 becomes the held form, padded.
int FlipFileRefAction(Handle h, uint32_t a, uint32_t length, int64_t* delta) {
    int padAdded = 0;
    // The old range runs to the end of the action, so a stored pad byte is replaced along with the
    // reference and is not left behind the new form.
    if (ReplaceWithHostRef(h, a + action_record::kData, length - action_record::kData, 1, &padAdded, delta) != 0)
        return -1;
    // A fresh lock is taken because the replacement needed h unlocked. Length and pad flag are
    // then brought in line with the new bytes.
    HandleLock l(h);
    if (!l) return -1;
    PutNative32(l.get() + a + action_record::kLength, uint32_t(int64_t(length) + *delta));
    SetPadFlag(l.get() + a + action_record::kFlags, padAdded);
    return 0;
}

// Kind 59: the document and program references, back to back.
int FlipLaunchAction(Handle h, uint32_t a, uint32_t length, int64_t* delta) {
    uint32_t first, padByte;
    {
        HandleLock l(h);
        if (!l) return -1;
        first = Get32(l.get() + a + action_record::kLaunchFirstRef);
        // The pad state of the stored form is read now, because the flag is rewritten for the new
        // form at the end.
        padByte = (Get16(l.get() + a + action_record::kFlags) & action_record::kFlagPad) ? 1 : 0;
    }
    uint32_t dataLength = length - action_record::kData;
    if (first > dataLength) return -1;
    // Both converted references are gathered in a handle of their own, so that h is only read
    // while locked and is changed in a single replacement afterwards.
    Handle combined = NewHandle(0);
    if (!combined) return -1;
    uint32_t firstHeld = 0;
    int rc = 0;
    {
        HandleLock l(h);
        if (!l) rc = -1;
        if (rc == 0 && first != 0) {
            Handle r = MacPathToDos(l.get() + a + action_record::kData, first, nullptr, 0);
            if (!r)
                rc = -1;
            else {
                firstHeld = GetHandlSize(r);
                rc = HandAndHand(r, combined);
                DisposeHandle(r);
            }
        }
        // A second reference exists only if more than the pad byte follows the first. With 21 data
        // bytes, a first reference of 20 and a pad of 1, 21 > 21 fails and nothing is converted.
        if (rc == 0 && dataLength > first + padByte) {
            Handle r = MacPathToDos(l.get() + a + action_record::kData + first, dataLength - first, nullptr, 0);
            if (!r)
                rc = -1;
            else {
                rc = HandAndHand(r, combined);
                DisposeHandle(r);
            }
        }
    }
    int padded = 0;
    // The references were converted without padding, so evenness is restored once for the pair: 27
    // bytes get a zero appended and become 28, with padded set.
    if (rc == 0 && (GetHandlSize(combined) & 1)) {
        uint8_t zero = 0;
        rc = InsertHandleBytes(combined, &zero, GetHandlSize(combined), 1);
        padded = 1;
    }
    // Measured after the pad was added, so that the action's length below includes it.
    uint32_t combinedLength = GetHandlSize(combined);
    if (rc == 0) rc = ReplaceHandleRange(h, combined, a + action_record::kData, dataLength);
    DisposeHandle(combined);
    if (rc != 0) return -1;
    *delta = int64_t(combinedLength) - int64_t(dataLength);
    HandleLock l(h);
    if (!l) return -1;
    PutNative32(l.get() + a + action_record::kLength, action_record::kData + combinedLength);
    // The boundary between the two references is known only from this field, so it has to follow
    // the first one's new length. It becomes 0 when there is no first reference.
    PutNative32(l.get() + a + action_record::kLaunchFirstRef, firstHeld);
    SetPadFlag(l.get() + a + action_record::kFlags, padded);
    return 0;
}

// Converts one action record at a (kind and length already converted and
// checked). Fields that only one side of the original conversion touched
// are converted here too, so that the held record is wholly in host order.
int FlipAction(Handle h, uint32_t a, uint32_t length, int64_t* delta) {
    *delta = 0;
    uint16_t kind;
    {
        HandleLock l(h);
        if (!l) return -1;
        uint8_t* r = l.get() + a;
        kind = Get16(r + action_record::kKind);
        // The size is checked before the mask's fields are touched, since the swaps and the
        // zeroing below write at fixed offsets.
        if (kind == action_record::kButtonMask && length < action_record::kButtonMaskMinSize) return -1;
        // The table names the fields to convert for each kind. An offset of 0 marks an unused
        // slot, which is why zero entries are skipped; swapping there would undo the conversion of
        // the record's start.
        for (const action_record::KindSwap& k : action_record::kKindSwaps) {
            if (k.kind != kind) continue;
            for (uint32_t o : k.swap16)
                if (o) Conv16(r + o);
            if (k.swap32) Conv32(r + k.swap32);
            if (k.rect) FlipRect(r + action_record::kRect);
        }
        if (kind == action_record::kButtonMask) {
            PutNative16(r + action_record::kButtonMaskX, 0);
            PutNative16(r + action_record::kButtonMaskY, 0);
        }
        if (kind == action_record::kAnimation &&
            FlipAnimationData(r + action_record::kData, length - action_record::kData) != 0)
            return -1;
    }
    // Runs after the lock's block has closed, since these kinds replace bytes in h and may change
    // its size. kind was copied out for that reason.
    switch (kind) {
    case action_record::kLaunch: return FlipLaunchAction(h, a, length, delta);
    case action_record::kGoStack:
    case action_record::kSoundFile:
    case action_record::kMovie: return FlipFileRefAction(h, a, length, delta);
    default: return 0;
    }
}

// Whether a held-form host path (C:\...) is already there.
bool HoldsHostPath(const uint8_t* p, uint32_t length) { return length >= 3 && p[1] == ':' && p[2] == '\\'; }

}  // namespace

// Expects the record's length to be in host order already; PlainFlipCardData sees to that with
// FlipObjectHead. On failure -1 is returned and fields converted so far stay converted, so the
// handle cannot simply be passed in again.
int PlainFlipButton(Handle h, uint32_t offset) {
    uint32_t size = GetHandlSize(h);
    uint32_t length;
    {
        HandleLock l(h);
        // offset > size is tested before size - offset is formed, because the unsigned difference
        // would otherwise wrap to a huge value and pass.
        if (!l || offset > size || size - offset < button_record::kHeadSize) return -1;
        length = Get32(l.get() + offset + object_record::kLength);
        if (length < button_record::kHeadSize || length > size - offset) return -1;
        SwapButtonHead(l.get() + offset);
    }
    int64_t total = 0;
    uint32_t a = offset + button_record::kHeadSize;
    uint32_t end = offset + length;
    while (a < end) {
        if (end - a < action_record::kHeadSize) return -1;
        uint32_t actionLength;
        {
            // Locked for the head alone, as FlipAction takes its own locks and may resize the
            // handle.
            HandleLock l(h);
            if (!l) return -1;
            Conv16(l.get() + a);
            Conv32(l.get() + a + action_record::kLength);
            actionLength = Get32(l.get() + a + action_record::kLength);
        }
        if (actionLength < action_record::kHeadSize || actionLength > end - a) return -1;
        int64_t delta = 0;
        if (FlipAction(h, a, actionLength, &delta) != 0) return -1;
        // Both the next action and the button's end shift by the change in size. An action at 100
        // of length 60 that grows by 6 puts the next one at 166 and moves end on by 6; without
        // that the last actions would be cut off.
        a = uint32_t(a + actionLength + delta);
        end = uint32_t(end + delta);
        total += delta;
    }
    HandleLock l(h);
    if (!l) return -1;
    PutNative32(l.get() + offset + object_record::kLength, uint32_t(length + total));
    return 0;
}

int PlainFlipGraphic(Handle h, uint32_t offset) {
    uint32_t size = GetHandlSize(h);
    uint32_t length, refAt = offset + graphic_record::kHeadSize, refLength = 0;
    bool convertRef = false;
    {
        HandleLock l(h);
        if (!l || offset > size || size - offset < graphic_record::kHeadSize) return -1;
        uint8_t* o = l.get() + offset;
        length = Get32(o + object_record::kLength);
        if (length < graphic_record::kHeadSize || length > size - offset) return -1;
        SwapGraphicHead(o);
        // Lengths are widened to 64 bits so that the sum checked below cannot wrap around and slip
        // under the record's length.
        uint64_t mask = Get32(o + graphic_record::kMaskLength);
        // Stored as held (big-endian); the display steps over it after the mask.
        uint64_t after = GetBE32(o + graphic_record::kAfterMaskLength);
        uint16_t flags = Get16(o + object_record::kFlags);
        uint64_t pad = (flags & object_record::kFlagPad) ? 1 : 0;
        if (graphic_record::kHeadSize + mask + after + pad > length) return -1;
        if (mask != 0) {
            if (mask < mask_block::kY + 2) return -1;
            // The mask is found from the record's end, where the pad comes last and the after-mask
            // block before it. With length 500, pad 1, after 20 and mask 100 it starts at 379.
            uint8_t* m = o + length - pad - after - mask;
            uint8_t* width = m + mask_block::kWidth;
            uint8_t* height = m + mask_block::kHeight;
            Conv16(width);
            Conv16(height);
            // Only a mask with a nonzero width and a zero height keeps its stored size. In each
            // other case, 40 x 20 included, the size is taken from the object's rectangle.
            if (!(Get16(width) != 0 && Get16(height) == 0)) {
                const uint8_t* r = o + object_record::kRect;
                int16_t left = int16_t(Get16(r)), top = int16_t(Get16(r + 2));
                int16_t right = int16_t(Get16(r + 4)), bottom = int16_t(Get16(r + 6));
                // An inverted rectangle gives a negative difference, which becomes 0: left 10 and
                // right 5 store a width of 0. The upper bound keeps the value in signed 16-bit
                // range.
                PutNative16(width, uint16_t(std::clamp(right - left, 0, 32767)));
                PutNative16(height, uint16_t(std::clamp(bottom - top, 0, 32767)));
            }
            PutNative16(m + mask_block::kX, 0);
            PutNative16(m + mask_block::kY, 0);
        }
        if (flags & object_record::kFlagFileRef) {
            // The reference is what remains between the head and the mask. The sum checked above
            // keeps this subtraction from going negative.
            refLength = uint32_t(length - graphic_record::kHeadSize - mask - after - pad);
            convertRef = !HoldsHostPath(o + graphic_record::kHeadSize, refLength);
        }
    }
    if (!convertRef) return 0;
    int64_t delta = 0;
    if (ReplaceWithHostRef(h, refAt, refLength, 1, nullptr, &delta) != 0) return -1;
    HandleLock l(h);
    if (!l) return -1;
    PutNative32(l.get() + offset + object_record::kLength, uint32_t(length + delta));
    return 0;
}

int PlainFlipText(Handle h, uint32_t offset) {
    uint32_t size = GetHandlSize(h);
    uint32_t length;
    uint16_t flags;
    {
        HandleLock l(h);
        if (!l || offset > size || size - offset < field_record::kHeadSize) return -1;
        length = Get32(l.get() + offset + object_record::kLength);
        if (length < field_record::kHeadSize || length > size - offset) return -1;
        SwapTextHead(l.get() + offset);
        // Copied out after the head was swapped, since the flags are needed later when this lock
        // is gone.
        flags = Get16(l.get() + offset + object_record::kFlags);
    }
    uint32_t p = offset + field_record::kHeadSize;
    uint32_t end = offset + length;
    bool first = true;
    // A remainder shorter than a sub-record head is the record's pad.
    while (end - p >= field_text_record::kHeadSize) {
        uint32_t subLength, textLength;
        bool convertRef = false;
        {
            HandleLock l(h);
            if (!l) return -1;
            uint8_t* s = l.get() + p;
            SwapTextSubHead(s);
            subLength = Get32(s + field_text_record::kLength);
            textLength = Get32(s + field_text_record::kTextLength);
            // The sub-record must cover its head and end within the record. That makes p advance
            // on each round and keeps end - p from wrapping.
            if (subLength < field_text_record::kHeadSize || subLength > end - p) return -1;
            if (textLength > subLength - field_text_record::kHeadSize) return -1;
            // Just the first sub-record can hold a file reference; the text of later ones is left
            // alone. A path already in host form is not converted again.
            convertRef = first && (flags & object_record::kFlagFileRef) &&
                         !HoldsHostPath(s + field_text_record::kHeadSize, textLength);
        }
        if (convertRef) {
            int64_t delta = 0;
            if (ReplaceWithHostRef(h, p + field_text_record::kHeadSize, textLength, 1, nullptr, &delta) != 0) return -1;
            HandleLock l(h);
            if (!l) return -1;
            // Three nested lengths grow together. If 20 bytes of text become 26, the text length,
            // the sub-record's length and the whole record's length each rise by 6.
            uint32_t newText = uint32_t(textLength + delta);
            PutNative32(l.get() + p + field_text_record::kTextLength, newText);
            subLength = uint32_t(subLength + delta);
            PutNative32(l.get() + p + field_text_record::kLength, subLength);
            end = uint32_t(end + delta);
            PutNative32(l.get() + offset + object_record::kLength, end - offset);
        }
        first = false;
        p += subLength;
    }
    return 0;
}

int PlainFlipCardData(Handle card) {
    uint32_t size = GetHandlSize(card);
    if (size < card_record::kMinSize) return -1;
    uint32_t p;
    {
        HandleLock l(card);
        if (!l) return -1;
        uint8_t* c = l.get();
        SwapCardHeader(c);
        p = card_record::kHeadSize;
        // Only a card with its own background has a picture block here. For the others the object
        // list starts straight after the card head.
        if (Get16(c + card_record::kBkgndKind) == card_record::kBkgndOwn) {
            // The block head, then the object list's end after the block.
            if (size - card_record::kTailSize - card_record::kPicture < card_record::kPictureHeadSize) return -1;
            uint8_t* b = c + card_record::kPicture;
            SwapPictureBlockHeader(b);
            uint32_t blockLength = Get32(b + picture_block::kLength);
            uint32_t ctab = Get32(b + picture_block::kCTabLength);
            if (blockLength < card_record::kPictureHeadSize ||
                blockLength > size - card_record::kTailSize - card_record::kPicture)
                return -1;
            if (ctab > blockLength - card_record::kPictureHeadSize) return -1;
            uint8_t* data = b + card_record::kPictureHeadSize + ctab;
            if (Get16(b + picture_block::kFormat) == picture_block::kFormatFilled) {
                // A filled picture has to hold its whole prefix after the ctab bytes, because the
                // swaps that follow write at fixed offsets inside it.
                if (blockLength - card_record::kPictureHeadSize - ctab < picture_block::kFillPrefixSize) return -1;
                Conv32At(data, picture_block::kFillSwap32);
            }
            p += blockLength;
        }
    }
    for (;;) {
        // Every record lies before the list's end word and the end mark.
        if (p > size - card_record::kTailSize) return -1;
        uint16_t kind;
        uint32_t length;
        {
            HandleLock l(card);
            if (!l) return -1;
            // The kind is converted by itself first, because the end mark is a bare zero kind with
            // no object head behind it. Reaching it is the one successful way out of the loop.
            Conv16(l.get() + p);
            kind = Get16(l.get() + p);
            if (kind == 0) return 0;
            uint32_t head = ObjectHeadSize(kind);
            if (size - card_record::kTailSize - p < head) return -1;
            FlipObjectHead(l.get() + p);
            length = Get32(l.get() + p + object_record::kLength);
            if (length < head || length > size - card_record::kTailSize - p) return -1;
        }
        int rc = 0;
        if (kind == object_record::kGraphic)
            rc = PlainFlipGraphic(card, p);
        else if (kind == object_record::kButton)
            rc = PlainFlipButton(card, p);
        else if (kind == object_record::kText)
            rc = PlainFlipText(card, p);
        if (rc != 0) return -1;
        // Reference conversion may have resized the card, so the bound for the next record is
        // taken afresh.
        size = GetHandlSize(card);
        HandleLock l(card);
        if (!l) return -1;
        // Steps by the length as it stands after conversion, since the converters rewrite it. The
        // length read earlier would land inside a record that has grown.
        p += Get32(l.get() + p + object_record::kLength);
    }
}
