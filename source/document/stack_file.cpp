/*
 * Turns stored big-endian stack records into the host-order form held in memory, in which file
 * references are rewritten and may change length. A card goes through CardInto, which converts its
 * header and picture block, then copies each object to the output and hands it to the button,
 * graphic or text converter. Those work on a byte vector by offset, and each length change is
 * carried up into the lengths of the enclosing records. Single objects in a handle take the same
 * converters through ConvertInBytes. Conversion is done in place and is not repeatable, so a
 * record must pass through once. The first colour table met also decides whether the stack counts
 * as a Mac one.
 */
#include "document/stack_file.h"
#include "document/document_state.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "display/mask_block.h"
#include "document/card_list.h"
#include "document/file_ref.h"
#include "document/stack_fixups.h"
#include "document/stack_open.h"
#include "media/sprite_record.h"
#include "platform/byte_order.h"

// While this is 0, GetMacStackFlag answers 0 whatever the colour table showed.
int gStackHasFile = 0;

namespace {

// -1 while undecided, else the decision of the first colour table.
int gMacOrigin = -1;

// Stored big-endian to host order and back: each its own inverse.
inline void Conv16(uint8_t* p) { PutNative16(p, GetBE16(p)); }
inline void Conv32(uint8_t* p) { PutNative32(p, GetBE32(p)); }

// An offset listed twice would be swapped back on a little-endian host, so a field belongs in a
// table once.
void Conv16At(uint8_t* base, std::span<const uint32_t> offsets) {
    for (uint32_t o : offsets) Conv16(base + o);
}
void Conv32At(uint8_t* base, std::span<const uint32_t> offsets) {
    for (uint32_t o : offsets) Conv32(base + o);
}

inline uint16_t Get16(const uint8_t* p) { return GetNative16(p); }
inline uint32_t Get32(const uint8_t* p) { return GetNative32(p); }

// A record being converted: its bytes, grown or shrunk in place as
// references take their held form, and written back to its handle once.
using Bytes = std::vector<uint8_t>;

// Puts the in-memory form of a stored reference (pad as asked) in place of
// the bytes [at, at + oldLength) of b. delta receives the change of size.
int ReplaceWithHostRef(Bytes& b, uint32_t at, uint32_t oldLength, int pad, int* padAdded, int64_t* delta) {
    // The new form is built outside b, so the stored bytes stay readable until the conversion has
    // succeeded. A failure returns before b is changed.
    uint8_t held[kHeldRefMax];
    int odd = 0;
    uint32_t newLength = StoredRefToHeld(b.data() + at, oldLength, &odd, pad, held);
    if (padAdded) *padAdded = odd && pad;
    if (newLength == 0) return -1;
    // Bytes are added or removed at the end of the old reference, which shifts everything after
    // it. A reference growing from 20 to 26 bytes gives a delta of 6. The vector may move its
    // storage here, so callers must fetch their pointers again.
    if (newLength > oldLength)
        b.insert(b.begin() + at + oldLength, newLength - oldLength, 0);
    else
        b.erase(b.begin() + at + newLength, b.begin() + at + oldLength);
    std::memcpy(b.data() + at, held, newLength);
    *delta = int64_t(newLength) - int64_t(oldLength);
    return 0;
}

// Expects flags already in host order, and clears the bit as well as setting it, since the held
// form can need padding where the stored one did not.
void SetPadFlag(uint8_t* flags, int padded) {
    uint16_t f = Get16(flags);
    PutNative16(flags, padded ? uint16_t(f | action_record::kFlagPad) : uint16_t(f & ~action_record::kFlagPad));
}

// Kind 56: a sprite record is left as stored; a frame animation has its head
// and items converted.
int FlipAnimationData(uint8_t* data, uint32_t length) {
    // The sprite check reads the tag as stored, so it has to come before any swapping.
    if (length >= 4 && GetBE32(data) == sprite_record::kSprt) return 0;
    if (length < frame_anim_head::kFirstItem) return -1;
    SwapFrameAnimHead(data);
    uint32_t count = Get16(data + frame_anim_head::kItemCount);
    uint32_t p = frame_anim_head::kFirstItem;
    for (uint32_t i = 0; i < count; ++i) {
        // p never passes length, so the subtraction cannot wrap.
        if (length - p < frame_anim_head::kItemHeadSize) return -1;
        Conv16(data + p);
        Conv32(data + p + frame_anim_head::kItemLength);
        uint32_t itemLength = Get32(data + p + frame_anim_head::kItemLength);
        // The lower bound also guarantees progress: an item length of zero would leave the loop on
        // the same item and swap its fields back.
        if (itemLength < frame_anim_head::kItemHeadSize || itemLength > length - p) return -1;
        p += itemLength;
    }
    return 0;
}

// Kinds 60, 82 and 89: the reference at 32 becomes the held form, padded.
int FlipFileRefAction(Bytes& b, uint32_t a, uint32_t length, int64_t* delta) {
    int padAdded = 0;
    if (ReplaceWithHostRef(b, a + action_record::kData, length - action_record::kData, 1, &padAdded, delta) != 0)
        return -1;
    // The reference runs to the end of the action, so the action's length changes by the same
    // delta. The address is taken afresh because the replacement may have moved the bytes.
    PutNative32(b.data() + a + action_record::kLength, uint32_t(int64_t(length) + *delta));
    SetPadFlag(b.data() + a + action_record::kFlags, padAdded);
    return 0;
}

// Appends the held form of the stored reference at p; 0 or -1.
int AppendHostRef(const uint8_t* p, uint32_t available, Bytes* out) {
    uint8_t held[kHeldRefMax];
    // No padding is asked for here, because the caller pads the two joined references as one run.
    uint32_t n = StoredRefToHeld(p, available, nullptr, 0, held);
    if (n == 0) return -1;
    out->insert(out->end(), held, held + n);
    return 0;
}

// Kind 59: the document and program references, back to back.
int FlipLaunchAction(Bytes& b, uint32_t a, uint32_t length, int64_t* delta) {
    uint8_t* r = b.data() + a;
    // Length of the first reference, with 0 meaning there is none. What follows it, apart from a
    // pad byte, is the second.
    uint32_t first = Get32(r + action_record::kLaunchFirstRef);
    uint32_t padByte = (Get16(r + action_record::kFlags) & action_record::kFlagPad) ? 1 : 0;
    uint32_t dataLength = length - action_record::kData;
    if (first > dataLength) return -1;
    Bytes combined;
    uint32_t firstHeld = 0;
    if (first != 0) {
        if (AppendHostRef(r + action_record::kData, first, &combined) != 0) return -1;
        firstHeld = uint32_t(combined.size());
    }
    // A lone pad byte is not a second reference: with 41 data bytes, a first reference of 40 and
    // the pad flag set, 41 > 41 fails and nothing more is appended.
    if (dataLength > first + padByte &&
        AppendHostRef(r + action_record::kData + first, dataLength - first, &combined) != 0)
        return -1;
    int padded = 0;
    // The joined data is kept at an even length. References totalling 51 bytes become 52, with the
    // pad flag set to tell that the last byte is not data.
    if (combined.size() & 1) {
        combined.push_back(0);
        padded = 1;
    }
    uint32_t combinedLength = uint32_t(combined.size());
    uint32_t at = a + action_record::kData;
    if (combinedLength > dataLength)
        b.insert(b.begin() + at + dataLength, combinedLength - dataLength, 0);
    else
        b.erase(b.begin() + at + combinedLength, b.begin() + at + dataLength);
    if (combinedLength != 0) std::memcpy(b.data() + at, combined.data(), combinedLength);
    *delta = int64_t(combinedLength) - int64_t(dataLength);
    // The insert or erase above may have moved the buffer, so the old pointer cannot be used for
    // these writes.
    r = b.data() + a;
    PutNative32(r + action_record::kLength, action_record::kData + combinedLength);
    // The second reference is found by this length, so it must be the held length and not the
    // stored one.
    PutNative32(r + action_record::kLaunchFirstRef, firstHeld);
    SetPadFlag(r + action_record::kFlags, padded);
    return 0;
}

// Converts one action record at a (kind and length already converted and
// checked). Fields that only one side of the original conversion touched
// are converted here too, so that the held record is wholly in host order.
int FlipAction(Bytes& b, uint32_t a, uint32_t length, int64_t* delta) {
    *delta = 0;
    uint8_t* r = b.data() + a;
    uint16_t kind = Get16(r + action_record::kKind);
    // Checked before the table's swaps and the mask writes below, which reach beyond the common
    // action head.
    if (kind == action_record::kButtonMask && length < action_record::kButtonMaskMinSize) return -1;
    for (const action_record::KindSwap& k : action_record::kKindSwaps) {
        if (k.kind != kind) continue;
        // A zero offset is an unused place in the table's list.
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
    // Only the kinds that hold file references can change length. The others keep the delta of 0
    // set at the start.
    switch (kind) {
    case action_record::kLaunch: return FlipLaunchAction(b, a, length, delta);
    case action_record::kGoStack:
    case action_record::kSoundFile:
    case action_record::kMovie: return FlipFileRefAction(b, a, length, delta);
    default: return 0;
    }
}

// Whether a held-form host path (C:\...) is already there.
bool HoldsHostPath(const uint8_t* p, uint32_t length) { return length >= 3 && p[1] == ':' && p[2] == '\\'; }

int ButtonInBytes(Bytes& b, uint32_t offset) {
    uint32_t size = uint32_t(b.size());
    // Comparing the remaining size, instead of adding to offset, avoids a wrap for a large offset.
    // The length is then read in host order, so FlipObjectHead must have run on this record first.
    if (offset > size || size - offset < button_record::kHeadSize) return -1;
    uint32_t length = Get32(b.data() + offset + object_record::kLength);
    if (length < button_record::kHeadSize || length > size - offset) return -1;
    SwapButtonHead(b.data() + offset);
    int64_t total = 0;
    uint32_t a = offset + button_record::kHeadSize;
    uint32_t end = offset + length;
    while (a < end) {
        if (end - a < action_record::kHeadSize) return -1;
        uint8_t* r = b.data() + a;
        Conv16(r);
        Conv32(r + action_record::kLength);
        uint32_t actionLength = Get32(r + action_record::kLength);
        // Each action must hold at least its head and end inside the button, which keeps the walk
        // moving forward and within the record.
        if (actionLength < action_record::kHeadSize || actionLength > end - a) return -1;
        int64_t delta = 0;
        if (FlipAction(b, a, actionLength, &delta) != 0) return -1;
        // Both the position and the end move with the change. An action at 100 that grows from 60
        // to 66 bytes puts the next one at 166, and the button's end also moves by 6.
        a = uint32_t(a + actionLength + delta);
        end = uint32_t(end + delta);
        total += delta;
    }
    // Written once after the walk, with the changes of every action summed.
    PutNative32(b.data() + offset + object_record::kLength, uint32_t(length + total));
    return 0;
}

int GraphicInBytes(Bytes& b, uint32_t offset) {
    uint32_t size = uint32_t(b.size());
    if (offset > size || size - offset < graphic_record::kHeadSize) return -1;
    uint8_t* o = b.data() + offset;
    uint32_t length = Get32(o + object_record::kLength);
    if (length < graphic_record::kHeadSize || length > size - offset) return -1;
    SwapGraphicHead(o);
    // Held in 64 bits so that the sum of the 32-bit lengths below cannot wrap and slip past the
    // check.
    uint64_t mask = Get32(o + graphic_record::kMaskLength);
    // Stored as held (big-endian); the display steps over it after the mask.
    uint64_t after = GetBE32(o + graphic_record::kAfterMaskLength);
    uint16_t flags = Get16(o + object_record::kFlags);
    uint64_t pad = (flags & object_record::kFlagPad) ? 1 : 0;
    if (graphic_record::kHeadSize + mask + after + pad > length) return -1;
    if (mask != 0) {
        // The mask must at least reach through its y word, the last field touched here.
        if (mask < mask_block::kY + 2) return -1;
        // The mask is located from the record's end, since the data before it varies in length.
        // With length 500, pad 1, 20 bytes after the mask and a mask of 100, it starts at 379.
        uint8_t* m = o + length - pad - after - mask;
        uint8_t* width = m + mask_block::kWidth;
        uint8_t* height = m + mask_block::kHeight;
        Conv16(width);
        Conv16(height);
        // A nonzero width with a zero height is kept as stored. Any other pair is replaced by the
        // size of the object's rectangle: left 10 and right 110 give a width of 100.
        if (!(Get16(width) != 0 && Get16(height) == 0)) {
            const uint8_t* r = o + object_record::kRect;
            int16_t left = int16_t(Get16(r)), top = int16_t(Get16(r + 2));
            int16_t right = int16_t(Get16(r + 4)), bottom = int16_t(Get16(r + 6));
            // An upside-down rectangle makes an empty mask, not a negative one.
            PutNative16(width, uint16_t(std::clamp(right - left, 0, 32767)));
            PutNative16(height, uint16_t(std::clamp(bottom - top, 0, 32767)));
        }
        PutNative16(m + mask_block::kX, 0);
        PutNative16(m + mask_block::kY, 0);
    }
    if (!(flags & object_record::kFlagFileRef)) return 0;
    uint32_t refAt = offset + graphic_record::kHeadSize;
    // The reference fills what lies between the head and the mask. The earlier length check
    // ensures that this is not negative.
    uint32_t refLength = uint32_t(length - graphic_record::kHeadSize - mask - after - pad);
    // A path already in host form is left alone, as converting it again would read it as a stored
    // reference.
    if (HoldsHostPath(b.data() + refAt, refLength)) return 0;
    int64_t delta = 0;
    if (ReplaceWithHostRef(b, refAt, refLength, 1, nullptr, &delta) != 0) return -1;
    // Only the reference changed size; the mask, the bytes after it and the pad have moved along
    // with it unchanged.
    PutNative32(b.data() + offset + object_record::kLength, uint32_t(length + delta));
    return 0;
}

int TextInBytes(Bytes& b, uint32_t offset) {
    uint32_t size = uint32_t(b.size());
    if (offset > size || size - offset < field_record::kHeadSize) return -1;
    uint32_t length = Get32(b.data() + offset + object_record::kLength);
    if (length < field_record::kHeadSize || length > size - offset) return -1;
    SwapTextHead(b.data() + offset);
    uint16_t flags = Get16(b.data() + offset + object_record::kFlags);
    uint32_t p = offset + field_record::kHeadSize;
    uint32_t end = offset + length;
    // The file reference can stand only in the first sub-record, so later ones are taken as plain
    // text whatever the flags say.
    bool first = true;
    // A remainder shorter than a sub-record head is the record's pad.
    while (end - p >= field_text_record::kHeadSize) {
        uint8_t* s = b.data() + p;
        SwapTextSubHead(s);
        uint32_t subLength = Get32(s + field_text_record::kLength);
        uint32_t textLength = Get32(s + field_text_record::kTextLength);
        if (subLength < field_text_record::kHeadSize || subLength > end - p) return -1;
        // Subtracting the head is sound because the line before has ensured that the sub-record
        // holds one.
        if (textLength > subLength - field_text_record::kHeadSize) return -1;
        if (first && (flags & object_record::kFlagFileRef) &&
            !HoldsHostPath(s + field_text_record::kHeadSize, textLength)) {
            int64_t delta = 0;
            if (ReplaceWithHostRef(b, p + field_text_record::kHeadSize, textLength, 1, nullptr, &delta) != 0) return -1;
            s = b.data() + p;
            // The change reaches three nested lengths: the text, its sub-record and the whole
            // object. If the reference grows by 6, each of them and the end of the walk grow by 6,
            // so the next sub-record is still found.
            PutNative32(s + field_text_record::kTextLength, uint32_t(textLength + delta));
            subLength = uint32_t(subLength + delta);
            PutNative32(s + field_text_record::kLength, subLength);
            end = uint32_t(end + delta);
            PutNative32(b.data() + offset + object_record::kLength, end - offset);
        }
        first = false;
        p += subLength;
    }
    return 0;
}

// The stored record c (converted in place as it is read) put together in
// its held form in out.
int CardInto(uint8_t* c, uint32_t size, Bytes& out) {
    // Refused before its objects, the record is held as far as converted.
    auto refuse = [&] {
        out.assign(c, c + size);
        return -1;
    };
    // This minimum comes first because later checks subtract the tail size from size and rely on
    // that not wrapping.
    if (size < card_record::kMinSize) return refuse();
    SwapCardHeader(c);
    uint32_t p = card_record::kHeadSize;
    // Only a card with its own background has a picture block in front of its objects. Otherwise
    // the object list starts right after the card head.
    if (Get16(c + card_record::kBkgndKind) == card_record::kBkgndOwn) {
        // The block head, then the object list's end after the block.
        if (size - card_record::kTailSize - card_record::kPicture < card_record::kPictureHeadSize) return refuse();
        uint8_t* blk = c + card_record::kPicture;
        SwapPictureBlockHeader(blk);
        uint32_t blockLength = Get32(blk + picture_block::kLength);
        uint32_t ctab = Get32(blk + picture_block::kCTabLength);
        if (blockLength < card_record::kPictureHeadSize ||
            blockLength > size - card_record::kTailSize - card_record::kPicture)
            return refuse();
        if (ctab > blockLength - card_record::kPictureHeadSize) return refuse();
        // Picture data follows the colour table. The table itself is not swapped here, which is
        // why its entries are read as big-endian below.
        uint8_t* data = blk + card_record::kPictureHeadSize + ctab;
        if (Get16(blk + picture_block::kFormat) == picture_block::kFormatFilled) {
            if (blockLength - card_record::kPictureHeadSize - ctab < picture_block::kFillPrefixSize) return refuse();
            Conv32At(data, picture_block::kFillSwap32);
        }
        // Decided once, by the first card that has a colour table. Sixteen bytes cover the 8-byte
        // table head and one 8-byte entry; if that entry's red, green and blue are all 0xFFFF, the
        // table starts with white and the stack counts as a Mac one.
        if (gMacOrigin < 0 && ctab != 0) {
            const uint8_t* entry = blk + card_record::kPictureHeadSize + 8;
            gMacOrigin = ctab >= 16 && GetBE16(entry + 2) == 0xFFFF && GetBE16(entry + 4) == 0xFFFF &&
                                 GetBE16(entry + 6) == 0xFFFF
                             ? 1
                             : 0;
        }
        p += blockLength;
    }
    // Each object is converted where it is put, at the end of the card
    // being put together, so that a reference changing length moves only
    // the rest of its object. Abandoned, the card keeps what was done.
    out.assign(c, c + p);
    int rc = 0;
    for (;;) {
        // Every record lies before the list's end word and the end mark.
        if (p > size - card_record::kTailSize) {
            rc = -1;
            break;
        }
        // The kind is converted apart from the rest of the head because it is needed first: zero
        // ends the list, and any other value decides how long the head must be.
        Conv16(c + p);
        uint16_t kind = Get16(c + p);
        if (kind == 0) break;
        uint32_t head = ObjectHeadSize(kind);
        if (size - card_record::kTailSize - p < head) {
            rc = -1;
            break;
        }
        FlipObjectHead(c + p);
        uint32_t length = Get32(c + p + object_record::kLength);
        // Bounds the object before it is copied, so neither the copy nor the next step can run
        // into the card's tail.
        if (length < head || length > size - card_record::kTailSize - p) {
            rc = -1;
            break;
        }
        // An object of another kind gets no converter: its common head is in host order and the
        // rest is copied as stored.
        int (*convert)(Bytes&, uint32_t) = kind == object_record::kGraphic  ? GraphicInBytes
                                           : kind == object_record::kButton ? ButtonInBytes
                                           : kind == object_record::kText   ? TextInBytes
                                                                            : nullptr;
        // An offset and not a pointer, since both the insert below and the converter may move the
        // output's storage.
        const uint32_t at = uint32_t(out.size());
        out.insert(out.end(), c + p, c + p + length);
        // Advances by the stored length, before conversion. From the first reference that changes
        // length, positions in the source and in the output no longer agree.
        p += length;
        if (!convert) continue;
        rc = convert(out, at);
        if (rc != 0) {
            rc = -1;
            break;
        }
    }
    // On success this is the zero kind word and the tail. After a failure it is everything not yet
    // read, so the card keeps its remaining bytes.
    out.insert(out.end(), c + p, c + size);
    return rc;
}

int CardInBytes(Bytes& b) {
    // The swap trades storage with the caller, so the caller's old buffer becomes the next call's
    // output and is reused. The shared buffer also means that calls must not overlap.
    static Bytes out;
    int rc = CardInto(b.data(), uint32_t(b.size()), out);
    b.swap(out);
    return rc;
}

// Runs convert on a copy of h's bytes and puts the result, finished or not,
// back in h: the handle is resized at most once however many references
// change their length.
int ConvertInBytes(Handle h, int (*convert)(Bytes&, uint32_t), uint32_t offset) {
    // Kept between calls so that a load reuses one buffer for every card.
    static Bytes b;
    uint32_t size = GetHandlSize(h);
    {
        // The lock ends with this block, so the handle is unlocked when it may have to be resized
        // below.
        HandleLock l(h);
        if (!l) return -1;
        b.assign(l.get(), l.get() + size);
    }
    int rc = convert(b, offset);
    // Comes before the copy back, which needs the new size. If resizing fails, nothing has been
    // written to the handle.
    if (b.size() != size && SetHandleSize(h, uint32_t(b.size())) != 0) return -1;
    if (!b.empty()) {
        HandleLock l(h);
        if (!l) return -1;
        std::memcpy(l.get(), b.data(), b.size());
    }
    // A refused record is written back too, so the caller must go by this result and not by the
    // contents having changed.
    return rc;
}

}  // namespace

// An unknown kind gets the common head size, which lets CardInto step over objects it has no
// converter for.
uint32_t ObjectHeadSize(uint16_t kind) {
    switch (kind) {
    case object_record::kGraphic: return graphic_record::kHeadSize;
    case object_record::kButton: return button_record::kHeadSize;
    case object_record::kText: return field_record::kHeadSize;
    default: return object_record::kHeadSize;
    }
}

void SwapStackHeader(uint8_t* h) {
    Conv16At(h, stack_header::kSwap16);
    Conv32At(h, stack_header::kSwap32);
}

void SwapCardHeader(uint8_t* c) {
    Conv16At(c, card_record::kSwap16);
    Conv32At(c, card_record::kSwap32);
}

void SwapPictureBlockHeader(uint8_t* b) {
    Conv16At(b, picture_block::kSwap16);
    Conv32At(b, picture_block::kSwap32);
}

void FlipRect(uint8_t* r) {
    for (uint32_t o = 0; o < 8; o += 2) Conv16(r + o);
    // Besides the byte order, the order of the sides changes from top, left, bottom, right to
    // left, top, right, bottom. Stored 10, 20, 110, 220 becomes 20, 10, 220, 110.
    uint16_t a = Get16(r), b = Get16(r + 2), c = Get16(r + 4), d = Get16(r + 6);
    PutNative16(r, b);
    PutNative16(r + 2, a);
    PutNative16(r + 4, d);
    PutNative16(r + 6, c);
}

// Leaves the kind word alone, because CardInto has converted it by then and a second swap would
// undo that.
void FlipObjectHead(uint8_t* o) {
    Conv16(o + object_record::kID);
    FlipRect(o + object_record::kRect);
    Conv32(o + object_record::kLength);
    Conv16(o + object_record::kFlags);
}

void SwapButtonHead(uint8_t* o) { Conv16At(o, button_record::kSwap16); }

void SwapGraphicHead(uint8_t* o) {
    Conv16At(o, graphic_record::kSwap16);
    Conv32At(o, graphic_record::kSwap32);
    // The bounds need their sides reordered as well as swapped, so they go through FlipRect and
    // not through the offset tables.
    FlipRect(o + graphic_record::kBounds);
}

void SwapTextHead(uint8_t* o) {
    Conv16At(o, field_record::kSwap16);
    Conv32At(o, field_record::kSwap32);
}

void SwapTextSubHead(uint8_t* s) {
    Conv16At(s, field_text_record::kSwap16);
    Conv32At(s, field_text_record::kSwap32);
}

void SwapFrameAnimHead(uint8_t* h) { Conv16At(h, frame_anim_head::kSwap16); }

void FlipStackHeader(uint8_t* header) {
    SwapStackHeader(header);
    // A new header means a new stack, so its own first colour table has to decide again. Cards
    // must therefore be converted after this call for the decision to hold.
    gMacOrigin = -1;
}

// Undecided, as when no colour table has been met yet, counts as not Mac.
int GetMacStackFlag() { return gStackHasFile && gMacOrigin == 1 ? 1 : 0; }

int IsMacStack() {
    HandleLock lock(gStackHeader);
    const uint8_t* header = lock.get();
    // Either sign is enough: the flag in the header or the colour table's decision. Without a
    // readable header the latter alone answers.
    return (header && (Get16(header + stack_header::kFlags) & stack_header::kFlagMacOrder)) || GetMacStackFlag() ? 1
                                                                                                                 : 0;
}

// Copies the whole handle, converts the one record at offset and writes everything back. The
// record's common head must already be in host order, since its length is read first.
int FlipButton(Handle h, uint32_t offset) { return ConvertInBytes(h, ButtonInBytes, offset); }

int FlipGraphic(Handle h, uint32_t offset) { return ConvertInBytes(h, GraphicInBytes, offset); }

int FlipText(Handle h, uint32_t offset) { return ConvertInBytes(h, TextInBytes, offset); }

int FlipCardData(Handle card) {
    // A card is converted from its first byte, so the wrapper drops the offset that ConvertInBytes
    // passes to its converters.
    return ConvertInBytes(
        card, [](Bytes& b, uint32_t) { return CardInBytes(b); }, 0);
}

int FlipCardBytes(std::vector<uint8_t>& card) { return CardInBytes(card); }

// Converts the stored bytes in place while filling held, so they cannot be passed in a second
// time, and held must be a separate buffer.
int FlipCardRecord(uint8_t* stored, uint32_t size, std::vector<uint8_t>& held) { return CardInto(stored, size, held); }

void ResetStackFileState() {
    gStackHasFile = 0;
    // Forgets the last stack's decision, which would otherwise stand because CardInto decides only
    // while this is negative.
    gMacOrigin = -1;
    ResetStackOpenCalls();
    gCardLoadNotes = CardLoadNotes{};
}
