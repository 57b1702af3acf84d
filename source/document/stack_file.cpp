#include "document/stack_file.h"

#include <initializer_list>

#include "document/card_list.h"
#include "document/file_ref.h"
#include "host/byte_order.h"

int gStackHasFile = 0;

namespace {

// -1 while undecided, else the decision of the first colour table.
int gMacOrigin = -1;

// Stored big-endian to host order and back: each its own inverse.
inline void Conv16(uint8_t* p) { PutNative16(p, GetBE16(p)); }
inline void Conv32(uint8_t* p) { PutNative32(p, GetBE32(p)); }

void Conv16At(uint8_t* base, std::initializer_list<uint32_t> offsets) {
    for (uint32_t o : offsets) Conv16(base + o);
}
void Conv32At(uint8_t* base, std::initializer_list<uint32_t> offsets) {
    for (uint32_t o : offsets) Conv32(base + o);
}

inline uint16_t Get16(const uint8_t* p) { return GetNative16(p); }
inline uint32_t Get32(const uint8_t* p) { return GetNative32(p); }

// Puts the in-memory form of a stored reference (pad as asked) in place of
// the bytes [at, at + oldLength) of h. delta receives the change of size.
int ReplaceWithHostRef(Handle h, uint32_t at, uint32_t oldLength, int pad, int* padAdded,
                       int64_t* delta) {
    Handle ref;
    {
        HandleLock l(h);
        if (!l) return -1;
        int odd = 0;
        ref = MacPathToDos(l.get() + at, oldLength, &odd, pad);
        if (padAdded) *padAdded = odd && pad;
    }
    if (!ref) return -1;
    uint32_t newLength = GetHandlSize(ref);
    int rc = ReplaceHandleRange(h, ref, at, oldLength);
    DisposeHandle(ref);
    if (rc != 0) return -1;
    *delta = int64_t(newLength) - int64_t(oldLength);
    return 0;
}

void SetPadFlag(uint8_t* flags, int padded) {
    uint16_t f = Get16(flags);
    PutNative16(flags, padded ? uint16_t(f | action_record::kFlagPad)
                              : uint16_t(f & ~action_record::kFlagPad));
}

// Kind 56: a sprite record is left as stored; a frame animation has its head
// and items converted.
int FlipAnimationData(uint8_t* data, uint32_t length) {
    if (length >= 4 && GetBE32(data) == 0x53707274u) return 0;  // 'Sprt'
    if (length < 18) return -1;
    SwapFrameAnimHead(data);
    uint32_t count = Get16(data + 8);
    uint32_t p = 18;
    for (uint32_t i = 0; i < count; ++i) {
        if (length - p < 12) return -1;
        Conv16(data + p);
        Conv32(data + p + 8);
        uint32_t itemLength = Get32(data + p + 8);
        if (itemLength < 12 || itemLength > length - p) return -1;
        p += itemLength;
    }
    return 0;
}

// Kinds 60, 82 and 89: the reference at 32 becomes the held form, padded.
int FlipFileRefAction(Handle h, uint32_t a, uint32_t length, int64_t* delta) {
    int padAdded = 0;
    if (ReplaceWithHostRef(h, a + 32, length - 32, 1, &padAdded, delta) != 0) return -1;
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
        first = Get32(l.get() + a + 18);
        padByte = (Get16(l.get() + a + action_record::kFlags) & action_record::kFlagPad) ? 1 : 0;
    }
    uint32_t dataLength = length - 32;
    if (first > dataLength) return -1;
    Handle combined = NewHandle(0);
    if (!combined) return -1;
    uint32_t firstHeld = 0;
    int rc = 0;
    {
        HandleLock l(h);
        if (!l) rc = -1;
        if (rc == 0 && first != 0) {
            Handle r = MacPathToDos(l.get() + a + 32, first, nullptr, 0);
            if (!r) rc = -1;
            else {
                firstHeld = GetHandlSize(r);
                rc = HandAndHand(r, combined);
                DisposeHandle(r);
            }
        }
        if (rc == 0 && dataLength > first + padByte) {
            Handle r = MacPathToDos(l.get() + a + 32 + first, dataLength - first, nullptr, 0);
            if (!r) rc = -1;
            else {
                rc = HandAndHand(r, combined);
                DisposeHandle(r);
            }
        }
    }
    int padded = 0;
    if (rc == 0 && (GetHandlSize(combined) & 1)) {
        uint8_t zero = 0;
        rc = InsertHandleBytes(combined, &zero, GetHandlSize(combined), 1);
        padded = 1;
    }
    uint32_t combinedLength = GetHandlSize(combined);
    if (rc == 0) rc = ReplaceHandleRange(h, combined, a + 32, dataLength);
    DisposeHandle(combined);
    if (rc != 0) return -1;
    *delta = int64_t(combinedLength) - int64_t(dataLength);
    HandleLock l(h);
    if (!l) return -1;
    PutNative32(l.get() + a + action_record::kLength, 32 + combinedLength);
    PutNative32(l.get() + a + 18, firstHeld);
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
        kind = Get16(r);
        switch (kind) {
        case 51:
            Conv16At(r, {2, 16, 22});
            FlipRect(r + 4);
            break;
        case 56:
            FlipRect(r + 4);
            Conv16(r + 22);
            if (FlipAnimationData(r + 32, length - 32) != 0) return -1;
            break;
        case 59:
            Conv16At(r, {2, 16, 22});
            Conv32(r + 18);
            FlipRect(r + 4);
            break;
        case 60:
        case 129:
            Conv16At(r, {2, 22});
            FlipRect(r + 4);
            break;
        case 64:
            Conv16At(r, {2, 22});
            FlipRect(r + 4);
            break;
        case 82:
            Conv16At(r, {4, 16, 22, 24});
            break;
        case 83:
            Conv16At(r, {4, 16, 22, 24});
            break;
        case 89:
            Conv16At(r, {2, 20, 22});
            Conv32(r + 16);
            FlipRect(r + 4);
            break;
        case 119:
            Conv16At(r, {2, 18, 20, 22, 24});
            FlipRect(r + 4);
            break;
        case 130:
            if (length < 40) return -1;
            Conv16At(r, {22, 32, 34});
            PutNative16(r + 36, 0);
            PutNative16(r + 38, 0);
            break;
        default:
            break;
        }
    }
    switch (kind) {
    case 59:
        return FlipLaunchAction(h, a, length, delta);
    case 60:
    case 82:
    case 89:
        return FlipFileRefAction(h, a, length, delta);
    default:
        return 0;
    }
}

// Whether a held-form host path (C:\...) is already there.
bool HoldsHostPath(const uint8_t* p, uint32_t length) {
    return length >= 3 && p[1] == ':' && p[2] == '\\';
}

uint32_t ObjectHeadSize(uint16_t kind) {
    switch (kind) {
    case object_record::kGraphic:
        return object_record::kGraphicHead;
    case object_record::kButton:
        return object_record::kButtonHead;
    case object_record::kText:
        return object_record::kTextHead;
    default:
        return 24;
    }
}

}  // namespace

void SwapStackHeader(uint8_t* h) {
    Conv16At(h, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26});
    Conv16At(h, {48, 50, 52, 54, 56, 58});
    Conv32At(h, {60, 64, 68});
    Conv16At(h, {72, 74, 76, 78});
}

void SwapCardHeader(uint8_t* c) {
    Conv16(c);
    Conv32(c + 2);
    Conv16At(c, {6, 8, 10, 16, 18, 20, 22, 48, 50, 52, 54, 56});
}

void SwapPictureBlockHeader(uint8_t* b) {
    Conv16At(b, {0, 2, 10});
    Conv32At(b, {12, 16});
}

void FlipRect(uint8_t* r) {
    Conv16At(r, {0, 2, 4, 6});
    uint16_t a = Get16(r), b = Get16(r + 2), c = Get16(r + 4), d = Get16(r + 6);
    PutNative16(r, b);
    PutNative16(r + 2, a);
    PutNative16(r + 4, d);
    PutNative16(r + 6, c);
}

void FlipObjectHead(uint8_t* o) {
    Conv16(o + 2);
    FlipRect(o + 4);
    Conv32(o + 12);
    Conv16(o + 22);
}

void SwapButtonHead(uint8_t* o) {
    Conv16At(o, {16, 18, 20, 24, 26, 60, 62, 64, 66, 68, 70, 74, 76, 78, 80});
}

void SwapGraphicHead(uint8_t* o) {
    Conv16At(o, {16, 18, 20, 24, 28, 54, 56, 58});
    Conv32(o + 60);
    FlipRect(o + 30);
}

void SwapTextHead(uint8_t* o) {
    Conv16At(o, {20, 24, 26, 28, 30, 32, 34, 36, 38, 44, 50, 56, 58, 60, 62, 64, 66, 68, 70, 88,
                 102, 104});
    Conv32At(o, {16, 40, 46, 52});
}

void SwapTextSubHead(uint8_t* s) {
    Conv16At(s, {0, 2});
    Conv32At(s, {4, 8, 12});
}

void SwapFrameAnimHead(uint8_t* h) { Conv16At(h, {0, 2, 4, 6, 8, 10, 12}); }

void FlipStackHeader(uint8_t* header) {
    SwapStackHeader(header);
    gMacOrigin = -1;
}

int GetMacStackFlag() { return gStackHasFile && gMacOrigin == 1 ? 1 : 0; }

int IsMacStack() {
    HandleLock lock(gStackHeader);
    const uint8_t* header = lock.get();
    return (header && (Get16(header + stack_header::kFlags) & stack_header::kFlagMacOrder)) ||
                   GetMacStackFlag()
               ? 1
               : 0;
}

int FlipButton(Handle h, uint32_t offset) {
    uint32_t size = GetHandlSize(h);
    uint32_t length;
    {
        HandleLock l(h);
        if (!l || offset > size || size - offset < object_record::kButtonHead) return -1;
        length = Get32(l.get() + offset + object_record::kLength);
        if (length < object_record::kButtonHead || length > size - offset) return -1;
        SwapButtonHead(l.get() + offset);
    }
    int64_t total = 0;
    uint32_t a = offset + object_record::kButtonHead;
    uint32_t end = offset + length;
    while (a < end) {
        if (end - a < action_record::kHeadSize) return -1;
        uint32_t actionLength;
        {
            HandleLock l(h);
            if (!l) return -1;
            Conv16(l.get() + a);
            Conv32(l.get() + a + action_record::kLength);
            actionLength = Get32(l.get() + a + action_record::kLength);
        }
        if (actionLength < action_record::kHeadSize || actionLength > end - a) return -1;
        int64_t delta = 0;
        if (FlipAction(h, a, actionLength, &delta) != 0) return -1;
        a = uint32_t(a + actionLength + delta);
        end = uint32_t(end + delta);
        total += delta;
    }
    HandleLock l(h);
    if (!l) return -1;
    PutNative32(l.get() + offset + object_record::kLength, uint32_t(length + total));
    return 0;
}

int FlipGraphic(Handle h, uint32_t offset) {
    uint32_t size = GetHandlSize(h);
    uint32_t length, refAt = offset + object_record::kGraphicHead, refLength = 0;
    bool convertRef = false;
    {
        HandleLock l(h);
        if (!l || offset > size || size - offset < object_record::kGraphicHead) return -1;
        uint8_t* o = l.get() + offset;
        length = Get32(o + object_record::kLength);
        if (length < object_record::kGraphicHead || length > size - offset) return -1;
        SwapGraphicHead(o);
        uint64_t mask = Get32(o + object_record::kMaskLength);
        // Stored as held (big-endian); the display steps over it after the mask.
        uint64_t after = GetBE32(o + object_record::kAfterMaskLength);
        uint16_t flags = Get16(o + object_record::kFlags);
        uint64_t pad = (flags & object_record::kFlagPad) ? 1 : 0;
        if (object_record::kGraphicHead + mask + after + pad > length) return -1;
        if (mask != 0) {
            if (mask < 8) return -1;
            uint8_t* m = o + length - pad - after - mask;
            Conv16(m);
            Conv16(m + 2);
            if (!(Get16(m) != 0 && Get16(m + 2) == 0)) {
                int16_t left = int16_t(Get16(o + 4)), top = int16_t(Get16(o + 6));
                int16_t right = int16_t(Get16(o + 8)), bottom = int16_t(Get16(o + 10));
                PutNative16(m, uint16_t(right - left));
                PutNative16(m + 2, uint16_t(bottom - top));
            }
            PutNative16(m + 4, 0);
            PutNative16(m + 6, 0);
        }
        if (flags & object_record::kFlagFileRef) {
            refLength = uint32_t(length - object_record::kGraphicHead - mask - after - pad);
            convertRef = !HoldsHostPath(o + object_record::kGraphicHead, refLength);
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

int FlipText(Handle h, uint32_t offset) {
    uint32_t size = GetHandlSize(h);
    uint32_t length;
    uint16_t flags;
    {
        HandleLock l(h);
        if (!l || offset > size || size - offset < object_record::kTextHead) return -1;
        length = Get32(l.get() + offset + object_record::kLength);
        if (length < object_record::kTextHead || length > size - offset) return -1;
        SwapTextHead(l.get() + offset);
        flags = Get16(l.get() + offset + object_record::kFlags);
    }
    uint32_t p = offset + object_record::kTextHead;
    uint32_t end = offset + length;
    bool first = true;
    // A remainder shorter than a sub-record head is the record's pad.
    while (end - p >= object_record::kSubHead) {
        uint32_t subLength, textLength;
        bool convertRef = false;
        {
            HandleLock l(h);
            if (!l) return -1;
            uint8_t* s = l.get() + p;
            SwapTextSubHead(s);
            subLength = Get32(s + 12);
            textLength = Get32(s + 8);
            if (subLength < object_record::kSubHead || subLength > end - p) return -1;
            if (textLength > subLength - object_record::kSubHead) return -1;
            convertRef = first && (flags & object_record::kFlagFileRef) &&
                         !HoldsHostPath(s + object_record::kSubHead, textLength);
        }
        if (convertRef) {
            int64_t delta = 0;
            if (ReplaceWithHostRef(h, p + object_record::kSubHead, textLength, 1, nullptr, &delta) != 0)
                return -1;
            HandleLock l(h);
            if (!l) return -1;
            uint32_t newText = uint32_t(textLength + delta);
            PutNative32(l.get() + p + 8, newText);
            subLength = uint32_t(subLength + delta);
            PutNative32(l.get() + p + 12, subLength);
            end = uint32_t(end + delta);
            PutNative32(l.get() + offset + object_record::kLength, end - offset);
        }
        first = false;
        p += subLength;
    }
    return 0;
}

int FlipCardData(Handle card) {
    uint32_t size = GetHandlSize(card);
    if (size < card_record::kMinSize) return -1;
    uint32_t p;
    {
        HandleLock l(card);
        if (!l) return -1;
        uint8_t* c = l.get();
        SwapCardHeader(c);
        p = card_record::kHeadSize;
        if (Get16(c + card_record::kBkgndKind) == 1) {
            // The block head, then the object list's end after the block.
            if (size - 4 - card_record::kPicture < card_record::kPictureHeadSize) return -1;
            uint8_t* b = c + card_record::kPicture;
            SwapPictureBlockHeader(b);
            uint32_t blockLength = Get32(b + 12), ctab = Get32(b + 16);
            if (blockLength < card_record::kPictureHeadSize ||
                blockLength > size - 4 - card_record::kPicture)
                return -1;
            if (ctab > blockLength - card_record::kPictureHeadSize) return -1;
            uint8_t* data = b + card_record::kPictureHeadSize + ctab;
            if (Get16(b + 2) == 2) {
                if (blockLength - card_record::kPictureHeadSize - ctab < 16) return -1;
                Conv32(data + 4);
                Conv32(data + 12);
            }
            if (gMacOrigin < 0 && ctab != 0) {
                const uint8_t* entry = b + card_record::kPictureHeadSize + 8;
                gMacOrigin = ctab >= 16 && GetBE16(entry + 2) == 0xFFFF &&
                                     GetBE16(entry + 4) == 0xFFFF && GetBE16(entry + 6) == 0xFFFF
                                 ? 1
                                 : 0;
            }
            p += blockLength;
        }
    }
    for (;;) {
        // Every record lies before the list's end word and the end mark.
        if (p > size - 4) return -1;
        uint16_t kind;
        uint32_t length;
        {
            HandleLock l(card);
            if (!l) return -1;
            Conv16(l.get() + p);
            kind = Get16(l.get() + p);
            if (kind == 0) return 0;
            uint32_t head = ObjectHeadSize(kind);
            if (size - 4 - p < head) return -1;
            FlipObjectHead(l.get() + p);
            length = Get32(l.get() + p + object_record::kLength);
            if (length < head || length > size - 4 - p) return -1;
        }
        int rc = 0;
        if (kind == object_record::kGraphic) rc = FlipGraphic(card, p);
        else if (kind == object_record::kButton) rc = FlipButton(card, p);
        else if (kind == object_record::kText) rc = FlipText(card, p);
        if (rc != 0) return -1;
        size = GetHandlSize(card);
        HandleLock l(card);
        if (!l) return -1;
        p += Get32(l.get() + p + object_record::kLength);
    }
}
