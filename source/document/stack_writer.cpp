/*
 * Turns the header, cards, objects and resource records held in memory into their big-endian
 * stored form and passes the bytes to one Sink. Each walker copies a fixed head, converts the
 * copy, puts it out and sends the rest of the record from held memory, checking nested lengths
 * against the room left as it goes. Cards and 'Actn' or 'Hlnk' records are first gathered in a
 * vector and read back, and they reach the file only when the result equals what is held. Several
 * functions keep static scratch vectors, so a writer must not run on two threads at once.
 */
#include "document/stack_writer.h"

#include <cstring>
#include <vector>

#include "display/mask_block.h"
#include "document/card_list.h"
#include "document/card_record.h"
#include "document/file_ref.h"
#include "document/object_record.h"
#include "document/resource_store.h"
#include "document/stack_file.h"
#include "document/stack_header.h"
#include "document/stack_resources.h"
#include "document/stack_save.h"
#include "host/alerts.h"
#include "host/file_slots.h"
#include "media/sprite_record.h"
#include "objects/action_record.h"
#include "objects/hot_link_record.h"
#include "platform/byte_order.h"

namespace {

constexpr uint32_t kActn = 0x4163746Eu;  // 'Actn'
constexpr uint32_t kHlnk = hot_link_record::kType;

// Reads the bytes as big-endian and puts them back in native order. Where the two orders differ
// this is a plain byte swap, its own inverse, so the same call also turns held numbers into stored
// ones.
inline void Conv16(uint8_t* p) { PutNative16(p, GetBE16(p)); }
inline void Conv32(uint8_t* p) { PutNative32(p, GetBE32(p)); }
inline uint16_t Get16(const uint8_t* p) { return GetNative16(p); }
inline uint32_t Get32(const uint8_t* p) { return GetNative32(p); }

// Where the bytes go: the save's buffer, or the file itself, or (to be
// looked at before they go on) a vector.
struct Sink {
    win::HFILE file;
    win::HGLOBAL buffer;
    // When set, bytes are appended here and file and buffer are not used, which is why the
    // gathering callers pass 0 for both.
    std::vector<uint8_t>* collect = nullptr;
    int Put(const void* p, uint32_t n) const {
        // An empty piece succeeds at once, so the walkers can put a tail or pad without first
        // testing whether there is one.
        if (n == 0) return 0;
        // BufferedWrite takes a signed 32-bit count; a larger length would turn negative in the
        // cast below.
        if (n > 0x7FFFFFFFu) return kBrokenRecord;
        if (collect) {
            const auto* b = static_cast<const uint8_t*>(p);
            collect->insert(collect->end(), b, b + n);
            return 0;
        }
        return BufferedWrite(file, int32_t(n), p, buffer);
    }
};

// Leaves the enclosing function with the first nonzero code. The do/while makes it a single
// statement, so it can stand under an if without braces.
#define SW_TRY(expr) \
    do { \
        if (int rc_ = (expr)) return rc_; \
    } while (0)

// The common head of an object on a copy: its kind and FlipObjectHead.
void StoreObjectHead(uint8_t* head) {
    Conv16(head + object_record::kKind);
    FlipObjectHead(head);
}

// The stored reference takes exactly as many bytes as the held one, so the length fields of the
// record around it stay right without being recomputed.
int RefOut(const uint8_t* held, uint32_t length, const Sink& s) {
    uint8_t stored[kHeldRefMax];
    if (length == 0 || length > sizeof stored) return kBrokenRecord;
    // The converter returns 0 when no whole reference lies in the given bytes. Bytes beyond the
    // reference, such as a pad, are copied along, so the full length goes out.
    if (HeldRefToStored(held, length, stored) == 0) return kBrokenRecord;
    return s.Put(stored, length);
}

// Kind 56: a sprite record as held; a frame animation with its head and
// items converted on a copy.
int AnimationDataOut(const uint8_t* data, uint32_t length, const Sink& s) {
    // The sprite tag is compared in big-endian order even in memory, and such a record needs no
    // conversion at all. The length test comes first so that the tag is read only when four bytes
    // exist.
    if (length >= 4 && GetBE32(data) == sprite_record::kSprt) return s.Put(data, length);
    if (length < frame_anim_head::kFirstItem) return kBrokenRecord;
    static std::vector<uint8_t> copy;
    copy.assign(data, data + length);
    // The count and the item lengths below are read from the held data, not from the copy, whose
    // numbers are already in stored order once they have been converted.
    uint32_t count = Get16(data + frame_anim_head::kItemCount);
    SwapFrameAnimHead(copy.data());
    uint32_t p = frame_anim_head::kFirstItem;
    for (uint32_t i = 0; i < count; ++i) {
        // p starts within length and moves by at most length - p, so this subtraction cannot wrap.
        if (length - p < frame_anim_head::kItemHeadSize) return kBrokenRecord;
        uint32_t itemLength = Get32(data + p + frame_anim_head::kItemLength);
        // The lower bound also makes each step move forward; an item length of 0 would otherwise
        // visit the same item again.
        if (itemLength < frame_anim_head::kItemHeadSize || itemLength > length - p) return kBrokenRecord;
        Conv16(copy.data() + p);
        Conv32(copy.data() + p + frame_anim_head::kItemLength);
        p += itemLength;
    }
    return s.Put(copy.data(), length);
}

// Kind 59: the document's and the program's references back to back, the
// first of the length at 18.
int LaunchDataOut(const uint8_t* r, uint32_t length, const Sink& s) {
    // This writer gets the whole action record rather than its data, because the first reference's
    // length and the pad flag lie in the record itself.
    uint32_t dataLength = length - action_record::kData;
    uint32_t first = Get32(r + action_record::kLaunchFirstRef);
    uint32_t padByte = (Get16(r + action_record::kFlags) & action_record::kFlagPad) ? 1 : 0;
    if (first > dataLength) return kBrokenRecord;
    const uint8_t* data = r + action_record::kData;
    if (first != 0) SW_TRY(RefOut(data, first, s));
    uint32_t rest = dataLength - first;
    // Only more than the pad counts as a second reference. With 41 data bytes, a first reference
    // of 20 and the pad flag set, rest is 21 and goes through RefOut, pad included. With 21 data
    // bytes rest is 1, just the pad, and is put out as held.
    if (rest > padByte) return RefOut(data + first, rest, s);
    return s.Put(data + first, rest);
}

// One action record (kind and length in bounds): the head, and for kind 130
// the mask's first words, converted on a copy; then the data.
int ActionOut(const uint8_t* r, uint32_t length, const uint8_t* button, const Sink& s) {
    uint16_t kind = Get16(r + action_record::kKind);
    // The caller has checked only the common action head. This kind copies a longer head below, so
    // it needs its own minimum before the memcpy.
    if (kind == action_record::kButtonMask && length < action_record::kButtonMaskMinSize) return kBrokenRecord;
    uint8_t head[action_record::kButtonMaskMinSize];
    uint32_t headLength =
        kind == action_record::kButtonMask ? action_record::kButtonMaskMinSize : action_record::kHeadSize;
    std::memcpy(head, r, headLength);
    for (const action_record::KindSwap& k : action_record::kKindSwaps) {
        // The table says which fields of a kind are numbers. An offset of 0 in it marks an unused
        // place, so it is skipped rather than converting the start of the record.
        if (k.kind != kind) continue;
        for (uint32_t o : k.swap16)
            if (o) Conv16(head + o);
        if (k.swap32) Conv32(head + k.swap32);
        if (k.rect) FlipRect(head + action_record::kRect);
    }
    Conv16(head + action_record::kKind);
    Conv32(head + action_record::kLength);
    if (kind == action_record::kButtonMask) {
        // The button's place when saved; read back as 0.
        const uint8_t* rect = button + object_record::kRect;
        // The words come from the held button, still in native order, and PutBE16 does the
        // conversion itself. Callers must therefore pass the original button record and not the
        // converted copy of its head.
        PutBE16(head + action_record::kButtonMaskX, Get16(rect));
        PutBE16(head + action_record::kButtonMaskY, Get16(rect + 2));
    }
    SW_TRY(s.Put(head, headLength));
    const uint8_t* data = r + headLength;
    uint32_t dataLength = length - headLength;
    // The kind was read from the held record before the head was converted, so it can still be
    // compared here. Kinds without a case have data that goes out byte for byte.
    switch (kind) {
    case action_record::kAnimation: return AnimationDataOut(data, dataLength, s);
    case action_record::kLaunch: return LaunchDataOut(r, length, s);
    case action_record::kGoStack:
    case action_record::kSoundFile:
    case action_record::kMovie: return RefOut(data, dataLength, s);
    default: return s.Put(data, dataLength);
    }
}

int ButtonOut(const uint8_t* o, uint32_t length, const Sink& s) {
    uint8_t head[button_record::kHeadSize];
    // KindOut has already made sure that length covers the head, so the fixed copy stays inside
    // the record. The other object writers rely on the same check.
    std::memcpy(head, o, sizeof head);
    StoreObjectHead(head);
    SwapButtonHead(head);
    SW_TRY(s.Put(head, sizeof head));
    uint32_t a = button_record::kFirstAction;
    while (a < length) {
        // The actions must fill the button exactly. A remainder too short for an action head fails
        // the write, unlike in a text object, where it is taken as the pad.
        if (length - a < action_record::kHeadSize) return kBrokenRecord;
        uint32_t actionLength = Get32(o + a + action_record::kLength);
        // Read from the held record. The lower bound keeps the walk moving and the upper one keeps
        // the action inside its button.
        if (actionLength < action_record::kHeadSize || actionLength > length - a) return kBrokenRecord;
        SW_TRY(ActionOut(o + a, actionLength, o, s));
        a += actionLength;
    }
    return 0;
}

int GraphicOut(const uint8_t* o, uint32_t length, const Sink& s) {
    uint8_t head[graphic_record::kHeadSize];
    std::memcpy(head, o, sizeof head);
    StoreObjectHead(head);
    SwapGraphicHead(head);
    SW_TRY(s.Put(head, sizeof head));
    // The lengths are summed in 64 bits because two large values could wrap in 32: 0xFFFFFFF0 and
    // 0x20 would add up to 0x10 and pass the bounds check.
    uint64_t mask = Get32(o + graphic_record::kMaskLength);
    // This length is kept big-endian in the held record too, so it is read that way and not with
    // Get32.
    uint64_t after = GetBE32(o + graphic_record::kAfterMaskLength);
    uint16_t flags = Get16(o + object_record::kFlags);
    uint64_t pad = (flags & object_record::kFlagPad) ? 1 : 0;
    if (graphic_record::kHeadSize + mask + after + pad > length) return kBrokenRecord;
    // A mask that is present must reach at least through its position words, since that many bytes
    // are copied and converted below.
    if (mask != 0 && mask < mask_block::kY + 2) return kBrokenRecord;
    // The mask is found by counting back from the end. With a length of 500, a pad of 1, 99 bytes
    // after the mask and a mask of 100, it starts at 300.
    uint32_t maskAt = uint32_t(length - pad - after - mask);
    uint32_t p = graphic_record::kHeadSize;
    if (flags & object_record::kFlagFileRef) {
        // All bytes between the head and the mask belong to the reference. If there are none,
        // RefOut refuses the zero length and the write fails.
        SW_TRY(RefOut(o + p, maskAt - p, s));
        p = maskAt;
    }
    if (mask != 0) {
        // Puts out the body in front of the mask. After a file reference p already equals maskAt,
        // so nothing is written twice.
        SW_TRY(s.Put(o + p, maskAt - p));
        uint8_t words[mask_block::kY + 2];
        std::memcpy(words, o + maskAt, sizeof words);
        // A mask's size is never stored below zero.
        if (int16_t(Get16(words + mask_block::kWidth)) < 0 || int16_t(Get16(words + mask_block::kHeight)) < 0)
            return kBrokenRecord;
        Conv16(words + mask_block::kWidth);
        Conv16(words + mask_block::kHeight);
        // The mask's position is written as 0 whatever is held, while its size is kept and
        // converted.
        PutNative16(words + mask_block::kX, 0);
        PutNative16(words + mask_block::kY, 0);
        SW_TRY(s.Put(words, sizeof words));
        p = maskAt + uint32_t(sizeof words);
    }
    // Sends what is left: the mask's bits, the data after the mask and the pad, or the whole body
    // when there was neither a mask nor a reference.
    return s.Put(o + p, length - p);
}

int TextOut(const uint8_t* o, uint32_t length, const Sink& s) {
    uint8_t head[field_record::kHeadSize];
    std::memcpy(head, o, sizeof head);
    StoreObjectHead(head);
    SwapTextHead(head);
    SW_TRY(s.Put(head, sizeof head));
    // Taken from the held object, because the flags in the copied head may already be in stored
    // order.
    bool fileText = Get16(o + object_record::kFlags) & object_record::kFlagFileRef;
    uint32_t p = field_record::kFirstText;
    bool first = true;
    // A remainder shorter than a sub-record head is the record's pad.
    while (length - p >= field_text_record::kHeadSize) {
        const uint8_t* sub = o + p;
        uint32_t subLength = Get32(sub + field_text_record::kLength);
        uint32_t textLength = Get32(sub + field_text_record::kTextLength);
        if (subLength < field_text_record::kHeadSize || subLength > length - p) return kBrokenRecord;
        // The subtraction relies on the check just above, which guarantees that subLength covers
        // the head.
        if (textLength > subLength - field_text_record::kHeadSize) return kBrokenRecord;
        uint8_t subHead[field_text_record::kHeadSize];
        std::memcpy(subHead, sub, sizeof subHead);
        SwapTextSubHead(subHead);
        SW_TRY(s.Put(subHead, sizeof subHead));
        uint32_t q = field_text_record::kText;
        // Only the first sub-record of a file text holds a reference in place of its text; later
        // ones go out as held.
        if (first && fileText) {
            SW_TRY(RefOut(sub + q, textLength, s));
            // Steps over the reference just written, so that the put below sends only the bytes
            // behind it.
            q += textLength;
        }
        SW_TRY(s.Put(sub + q, subLength - q));
        first = false;
        p += subLength;
    }
    return s.Put(o + p, length - p);
}

int OtherObjectOut(const uint8_t* o, uint32_t length, const Sink& s) {
    uint8_t head[object_record::kHeadSize];
    std::memcpy(head, o, sizeof head);
    StoreObjectHead(head);
    SW_TRY(s.Put(head, sizeof head));
    return s.Put(o + sizeof head, length - uint32_t(sizeof head));
}

// A record of one kind at o, room bytes before what holds it: its length in
// bounds, then the writer.
int KindOut(int (*out)(const uint8_t*, uint32_t, const Sink&), uint32_t head, const uint8_t* o, uint32_t room,
            uint32_t* length, const Sink& s) {
    // The length field lies inside the head, so it may be read only once the room is known to
    // cover the head.
    if (room < head) return kBrokenRecord;
    *length = Get32(o + object_record::kLength);
    // Passing this check is what lets each writer copy its fixed head and subtract from the length
    // without wrapping. The length is handed back so that the caller can step to the next record.
    if (*length < head || *length > room) return kBrokenRecord;
    return out(o, *length, s);
}

// The object at o with room bytes before the card's end, by its kind.
int ObjectOut(const uint8_t* o, uint32_t room, uint32_t* length, const Sink& s) {
    uint16_t kind = Get16(o + object_record::kKind);
    int (*out)(const uint8_t*, uint32_t, const Sink&) = kind == object_record::kGraphic  ? GraphicOut
                                                        : kind == object_record::kButton ? ButtonOut
                                                        : kind == object_record::kText   ? TextOut
                                                                                         : OtherObjectOut;
    return KindOut(out, ObjectHeadSize(kind), o, room, length, s);
}

int CardOut(const uint8_t* c, uint32_t size, const Sink& s, uint32_t* listEnd) {
    if (size < card_record::kMinSize) return kBrokenRecord;
    uint8_t head[card_record::kHeadSize];
    std::memcpy(head, c, sizeof head);
    // The stored length is the handle's size, whatever the held field says. CardReadsBack makes
    // the same change before it compares.
    PutNative32(head + card_record::kLength, size);
    // The recorded test answer's handle lives only in memory.
    std::memset(head + card_record::kAnswer, 0, 4);
    SwapCardHeader(head);
    SW_TRY(s.Put(head, sizeof head));
    uint32_t p = card_record::kHeadSize;
    // The list has to end early enough to leave room for the tail.
    const uint32_t end = size - card_record::kTailSize;
    // Only a card with its own background has a picture block in front of its object list;
    // otherwise the list starts right after the head.
    if (Get16(c + card_record::kBkgndKind) == card_record::kBkgndOwn) {
        if (end - card_record::kPicture < card_record::kPictureHeadSize) return kBrokenRecord;
        const uint8_t* blk = c + card_record::kPicture;
        uint32_t blockLength = Get32(blk + picture_block::kLength);
        uint32_t ctab = Get32(blk + picture_block::kCTabLength);
        if (blockLength < card_record::kPictureHeadSize || blockLength > end - card_record::kPicture)
            return kBrokenRecord;
        if (ctab > blockLength - card_record::kPictureHeadSize) return kBrokenRecord;
        uint8_t blockHead[card_record::kPictureHeadSize];
        std::memcpy(blockHead, blk, sizeof blockHead);
        SwapPictureBlockHeader(blockHead);
        SW_TRY(s.Put(blockHead, sizeof blockHead));
        uint32_t q = card_record::kPictureHeadSize;
        // In the filled format the colour table comes first, then the fill prefix, then the packed
        // data. Only the prefix holds numbers to convert, so the table is put out separately and
        // as held.
        if (Get16(blk + picture_block::kFormat) == picture_block::kFormatFilled) {
            if (blockLength - q - ctab < picture_block::kFillPrefixSize) return kBrokenRecord;
            SW_TRY(s.Put(blk + q, ctab));
            q += ctab;
            uint8_t prefix[picture_block::kFillPrefixSize];
            std::memcpy(prefix, blk + q, sizeof prefix);
            for (uint32_t o : picture_block::kFillSwap32) Conv32(prefix + o);
            SW_TRY(s.Put(prefix, sizeof prefix));
            q += uint32_t(sizeof prefix);
        }
        SW_TRY(s.Put(blk + q, blockLength - q));
        p += blockLength;
    }
    for (;;) {
        // p may equal end, because the tail still follows there and its first word can be the zero
        // kind that ends the list.
        if (p > end) return kBrokenRecord;
        if (Get16(c + p) == 0) break;
        uint32_t length = 0;
        SW_TRY(ObjectOut(c + p, end - p, &length, s));
        p += length;
    }
    // The first two bytes are the zero kind that ends the list; the other two are the end mark,
    // written whatever the held tail contains.
    static const uint8_t kEnd[card_record::kTailSize] = {0, 0, 0xFA, 0xCE};
    *listEnd = p;
    SW_TRY(s.Put(kEnd, sizeof kEnd));
    // Bytes held behind the tail are kept, so the stored card is exactly size bytes long.
    return s.Put(c + p + card_record::kTailSize, size - p - card_record::kTailSize);
}

// Runs a writer over the object at offset inside a handle.
int ObjectInHandle(Handle h, uint32_t offset, int (*out)(const uint8_t*, uint32_t, const Sink&), uint32_t head,
                   win::HFILE file, win::HGLOBAL buffer) {
    HandleLock l(h);
    if (!l) return kNoSuchThing;
    uint32_t size = GetHandlSize(h);
    if (offset > size) return kBrokenRecord;
    uint32_t length = 0;
    // The record goes straight to the file without being gathered, so a refusal in a later part
    // can come after its head has been written.
    return KindOut(out, head, l.get() + offset, size - offset, &length, Sink{file, buffer});
}

int HotLinkOut(const uint8_t* p, uint32_t size, const Sink& s) {
    namespace hl = hot_link_record;
    if (size < hl::kHeadSize) return kBrokenRecord;
    uint32_t second = Get16(p + hl::kSecondLength), word = Get16(p + hl::kWordLength);
    // Both lengths come from 16-bit fields but are held in 32 bits, so the sum cannot wrap.
    if (hl::kWord + word + second > size) return kBrokenRecord;
    static std::vector<uint8_t> start;
    start.assign(p, p + hl::kWord + word);
    for (uint32_t o : hl::kSwap16) Conv16(start.data() + o);
    // The word bytes move to their stored place within the copied piece, whose length stays the
    // same. The old and new places may overlap, hence memmove.
    std::memmove(start.data() + hl::kStoredWord, start.data() + hl::kWord, word);
    SW_TRY(s.Put(start.data(), uint32_t(start.size())));
    uint32_t button = hl::kWord + word + second;
    // The copied piece covers the first kWord + word bytes, so its size is also the offset of the
    // second part.
    SW_TRY(s.Put(p + start.size(), second));
    // With a zero here the rest is not taken for a button record and goes out unconverted.
    if (Get16(p + hl::kRuns) == 0) return s.Put(p + button, size - button);
    uint32_t length = 0;
    SW_TRY(KindOut(ButtonOut, button_record::kHeadSize, p + button, size - button, &length, s));
    return s.Put(p + button + length, size - button - length);
}

// Whether the stored card reads back as the held one, as a save writes it:
// its length the held size, no test answer, the end mark after its list.
bool CardReadsBack(const uint8_t* held, uint32_t size, uint32_t listEnd, const std::vector<uint8_t>& stored) {
    static std::vector<uint8_t> expected, copy, read;
    // Takes the held card and applies the changes CardOut makes on purpose, so that any other
    // difference counts as a damaged record.
    expected.assign(held, held + size);
    PutNative32(expected.data() + card_record::kLength, size);
    std::memset(expected.data() + card_record::kAnswer, 0, 4);
    // The two bytes at listEnd are already zero, since that is where CardOut stopped its walk;
    // only the mark needs setting.
    expected[listEnd + 2] = 0xFA;
    expected[listEnd + 3] = 0xCE;
    // The conversion is given a copy, so the bytes that WriteCard will write stay untouched.
    copy = stored;
    return FlipCardRecord(copy.data(), uint32_t(copy.size()), read) == 0 && read == expected;
}

// Whether an 'Actn' or 'Hlnk' record reads back as held.
bool ResourceReadsBack(uint32_t type, const uint8_t* held, uint32_t size, const std::vector<uint8_t>& stored) {
    Handle h = NewHandle(uint32_t(stored.size()));
    if (!h) return false;
    bool same = false;
    {
        // This lock ends with its block, before the handle goes to FixLoadedResource, which may
        // leave it with another size.
        HandleLock l(h);
        if (l && !stored.empty()) std::memcpy(l.get(), stored.data(), stored.size());
    }
    // The size is compared first, so memcmp never runs past either record.
    if (FixLoadedResource(type, h) == 0 && GetHandlSize(h) == size) {
        HandleLock l(h);
        same = l && std::memcmp(l.get(), held, size) == 0;
    }
    DisposeHandle(h);
    return same;
}

}  // namespace

// For example, the path A\BC and the name pic: the count 4 and A:BC fill bytes 0 to 4, byte 5 is
// the pad, 6 to 11 are zero, byte 12 is the count 3 and pic ends at 15. The result is 16, the same
// as in the held form, because a leading count replaces each closing NUL.
uint32_t HeldRefToStored(const uint8_t* held, uint32_t length, uint8_t* out) {
    // Path, its NUL, the pad to an even length, six reserved bytes, the
    // name and its NUL: each counted string takes the place of its text and
    // NUL.
    const void* nul = std::memchr(held, 0, length);
    if (!nul) return 0;
    uint32_t n = uint32_t(static_cast<const uint8_t*>(nul) - held);
    // The stored count is a single byte, so a longer string has no stored form.
    if (n > 255) return 0;
    out[0] = uint8_t(n);
    for (uint32_t i = 0; i < n; ++i) out[1 + i] = held[i] == '\\' ? ':' : held[i];
    uint32_t at = n + 1;
    if (at & 1) out[at++] = 0;
    if (length - at < 6 + 1) return 0;
    std::memset(out + at, 0, 6);
    at += 6;
    const void* nameEnd = std::memchr(held + at, 0, length - at);
    if (!nameEnd) return 0;
    uint32_t m = uint32_t(static_cast<const uint8_t*>(nameEnd) - (held + at));
    if (m > 255) return 0;
    out[at] = uint8_t(m);
    std::memcpy(out + at + 1, held + at, m);
    uint32_t used = at + 1 + m;
    // What lies behind the reference, such as a record's pad, is carried over, while the result
    // counts only the reference itself.
    std::memcpy(out + used, held + used, length - used);
    return used;
}

int WriteStackHeader(Handle header, uint32_t newResOffset, win::HFILE file, win::HGLOBAL buffer) {
    uint8_t copy[stack_header::kSize];
    {
        HandleLock l(header);
        if (!l || GetHandlSize(header) < stack_header::kSize) return kNoSuchThing;
        uint8_t* h = l.get();
        if (GetMacStackFlag())
            PutNative16(h + stack_header::kFlags,
                        uint16_t(Get16(h + stack_header::kFlags) | stack_header::kFlagMacOrder));
        PutNative16(h + stack_header::kCardCount, uint16_t(CountCards()));
        std::memcpy(copy, h, sizeof copy);
    }
    // These three values go into the copy alone, so a save that fails later leaves the held
    // header's resource fields as they were.
    PutNative32(copy + stack_header::kResAreaOffset, newResOffset);
    const ResFileRec* res = gStackResFile ? GetResFileRec(gStackResFile) : nullptr;
    PutNative32(copy + stack_header::kResCount, res ? res->count : 0);
    PutNative32(copy + stack_header::kLastResID, res ? res->lastID : 1);
    // Comes last, because the fields above are set in native order and are all converted together
    // here.
    SwapStackHeader(copy);
    return Sink{file, buffer}.Put(copy, sizeof copy);
}

// A card is written only in a form that reads back as it is held; what the
// loader would read otherwise (a damaged record) fails the save.
int WriteCard(Handle card, win::HFILE file, win::HGLOBAL buffer) {
    HandleLock l(card);
    if (!l) return kNoSuchThing;
    const uint32_t size = GetHandlSize(card);
    static std::vector<uint8_t> stored;
    stored.clear();
    uint32_t listEnd = 0;
    // The card is gathered whole before a byte goes to the file, so a refused card adds nothing to
    // the output.
    SW_TRY(CardOut(l.get(), size, Sink{0, 0, &stored}, &listEnd));
    if (!CardReadsBack(l.get(), size, listEnd, stored)) return kBrokenRecord;
    return Sink{file, buffer}.Put(stored.data(), uint32_t(stored.size()));
}

int WriteButton(Handle h, uint32_t offset, win::HFILE file, win::HGLOBAL buffer) {
    return ObjectInHandle(h, offset, ButtonOut, button_record::kHeadSize, file, buffer);
}

int WriteGraphicObject(Handle h, uint32_t offset, win::HFILE file, win::HGLOBAL buffer) {
    return ObjectInHandle(h, offset, GraphicOut, graphic_record::kHeadSize, file, buffer);
}

int WriteTextObject(Handle h, uint32_t offset, win::HFILE file, win::HGLOBAL buffer) {
    return ObjectInHandle(h, offset, TextOut, field_record::kHeadSize, file, buffer);
}

int WriteFileRef(const uint8_t* reference, uint32_t length, win::HFILE file, win::HGLOBAL buffer) {
    return RefOut(reference, length, Sink{file, buffer});
}

int WriteResourceRecord(uint32_t type, Handle data, win::HFILE file) {
    HandleLock l(data);
    uint32_t size = GetHandlSize(data);
    // A handle that has a size but cannot be locked is reported as a memory failure, and an empty
    // one as a broken record.
    if (!l) return size ? 16 : kBrokenRecord;
    const uint8_t* p = l.get();
    if (type != kHlnk && type != kActn) return Sink{file, 0}.Put(p, size);
    // Written only in a form that reads back as held, as a card is.
    static std::vector<uint8_t> stored;
    stored.clear();
    const Sink s{0, 0, &stored};
    if (type == kHlnk) {
        SW_TRY(HotLinkOut(p, size, s));
    } else {
        uint32_t length = 0;
        SW_TRY(KindOut(ButtonOut, button_record::kHeadSize, p, size, &length, s));
        // Bytes behind the button record are kept, so the stored resource is as long as the held
        // one.
        SW_TRY(s.Put(p + length, size - length));
    }
    if (!ResourceReadsBack(type, p, size, stored)) return kBrokenRecord;
    return Sink{file, 0}.Put(stored.data(), uint32_t(stored.size()));
}
