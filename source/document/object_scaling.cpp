/*
 * Resizes the objects of a card and converts the depth of their pictures, working inside the card
 * handle itself. Both jobs walk the object records by offset; a picture or mask that changes size
 * is cut into the card with ReplaceHandleRange, after which the lengths in the record and in the
 * card head are corrected by the same difference. Locks on the card end before such a replacement
 * and are taken anew after it, so offsets, not pointers, are carried across. Scaling goes from the
 * size stored in the card to gCardRect, which has to hold the target size beforehand. Conversion
 * keeps a list of the ids it has handled, shared through gConvertedIds.
 */
#include "document/object_scaling.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "display/card_picture.h"
#include "display/compression.h"
#include "display/dib.h"
#include "display/dib_card.h"
#include "display/dib_gdi.h"
#include "display/graphic_objects.h"
#include "display/graphic_pictures.h"
#include "display/graphic_record.h"
#include "display/mask_block.h"
#include "display/pixel_convert.h"
#include "display/show_card.h"
#include "document/card_list.h"
#include "document/card_record.h"
#include "document/object_record.h"
#include "document/picture_conversion.h"
#include "document/stack_conversion.h"
#include "document/stack_save.h"
#include "host/alerts.h"
#include "host/player_startup.h"
#include "host/rects.h"
#include "media/sound_player.h"
#include "objects/action_record.h"
#include "objects/button_record.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"

namespace {

// The list of converted ids stops growing here. ConvertObjectPictures passes over further graphics
// once it is full, so they keep their depth.
constexpr size_t kMaxConvertedIds = 1000;
std::vector<uint16_t> gConvertedIds;

// With scale 0 the rectangle moves by half the difference of the sizes and keeps its own size:
// from a 640 wide source to an 800 wide card dx is 80, so a left of 10 becomes 90. A smaller card
// gives a negative shift.
void ScaleRecordRect(uint8_t* at, const win::RECT* source, int scale) {
    win::RECT r = GetHeldRect(at);
    if (scale) {
        ScaleRect(&r, source, &gCardRect);
    } else {
        int dx = ((gCardRect.right - gCardRect.left) - (source->right - source->left)) / 2;
        int dy = ((gCardRect.bottom - gCardRect.top) - (source->bottom - source->top)) / 2;
        r = win::RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    }
    PutHeldRect(at, r);
}

// The product is taken in 64 bits so that it cannot overflow before the division: 100 from 640 to
// 800 gives 125. A zero from leaves v as it is instead of dividing by it.
int32_t ScaleLength(int32_t v, int32_t to, int32_t from) { return from ? int32_t(int64_t(v) * to / from) : v; }

// The delta is signed, so a stored 100 with delta -6 becomes 94. The caller has to have moved the
// bytes already, or the length and the data disagree.
void AdjustLength(uint8_t* at, int64_t delta) { PutNative32(at, uint32_t(int64_t(GetNative32(at)) + delta)); }

// A mask block stretched by the ratio of the target card to the source one.
Handle StretchMaskBlock(const uint8_t* block, size_t size, const win::RECT* source) {
    // A block that fails this check gives 0 before its width, height or pixels are read. The
    // caller owns the handle returned otherwise.
    if (!MaskBlockIsWhole(block, size)) return 0;
    const int32_t sw = source->right - source->left, sh = source->bottom - source->top;
    const int32_t tw = gCardRect.right - gCardRect.left, th = gCardRect.bottom - gCardRect.top;
    const int32_t width = int16_t(GetNative16(block + mask_block::kWidth));
    const int32_t height = int16_t(GetNative16(block + mask_block::kHeight));
    // A small mask on a much smaller card could scale to nothing; one pixel is the least, which
    // also keeps the divisions by w and h below defined.
    const int32_t w = std::max(ScaleLength(width, tw, sw), 1), h = std::max(ScaleLength(height, th, sh), 1);
    const uint32_t rowBytes = MaskRowBytes(w);
    // Sizes that no mask block can have are refused before the rows are allocated.
    if (!rowBytes || !MaskBlockSize(w, h)) return 0;
    std::vector<uint8_t> rows(size_t(rowBytes) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (MaskBlockPixel(block, int32_t(int64_t(x) * width / w), int32_t(int64_t(y) * height / h)))
                rows[size_t(y) * rowBytes + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    // The block's kX and kY follow the same ratios as its pixels and so keep their place relative
    // to the stretched mask.
    uint16_t mx = uint16_t(ScaleLength(GetNative16(block + mask_block::kX), tw, sw));
    uint16_t my = uint16_t(ScaleLength(GetNative16(block + mask_block::kY), th, sh));
    return BuildMaskBlock(rows.data(), w, h, mx, my);
}

// Offsets of a graphic record's parts: picture, mask, what follows the mask
// and the pad byte; false when they do not lie in the record.
struct GraphicParts {
    // The field picture holds the length of the picture, while mask and after are offsets from the
    // start of the record. The field length is that of the whole record, pad byte included.
    uint32_t picture = 0, mask = 0, maskLength = 0, after = 0, afterLength = 0, length = 0;
};

// room is the number of bytes from the record to the end of the card. The head has to fit before
// its length fields are read, and parts is written only on success, so a caller must not use it
// after false.
bool FindGraphicParts(const uint8_t* record, uint32_t room, GraphicParts* parts) {
    if (room < graphic_record::kHeadSize) return false;
    GraphicParts g;
    g.length = GetNative32(record + object_record::kLength);
    if (g.length > room || g.length < graphic_record::kHeadSize) return false;
    uint32_t pictureLength = 0;
    if (!GraphicPictureExtent(record, &pictureLength)) return false;
    g.picture = pictureLength;
    g.maskLength = GetNative32(record + graphic_record::kMaskLength);
    g.afterLength = GetNative32(record + graphic_record::kAfterMaskLength);
    const uint32_t pad = (GetNative16(record + object_record::kFlags) & object_record::kFlagPad) ? 1 : 0;
    // The stored lengths are 32-bit values from the record; summing them in 64 bits keeps large
    // ones from wrapping round to an end that seems to fit.
    uint64_t end = uint64_t(graphic_record::kPicture) + pictureLength + g.maskLength + g.afterLength + pad;
    if (end > g.length) return false;
    g.mask = graphic_record::kPicture + pictureLength;
    g.after = g.mask + g.maskLength;
    *parts = g;
    return true;
}

// The mask, if the record keeps one, as stored.
std::vector<uint8_t> GraphicMask(const uint8_t* record, const GraphicParts& g) {
    // Both the flag and a nonzero length are needed. The result is a copy, so it stays usable
    // after the card is unlocked or its record replaced.
    if (!(GetNative16(record + graphic_record::kPictureFlags) & graphic_record::kPictureHasMask) || !g.maskLength)
        return {};
    return std::vector<uint8_t>(record + g.mask, record + g.mask + g.maskLength);
}

// A picture packed in row blocks, with its mask behind it, stored in the
// graphic at objectOffset.
int StorePackedGraphic(Handle card, uint32_t objectOffset, const uint8_t* dib, const uint8_t* mask, uint32_t maskLength,
                       int depth) {
    // The row blocks come in a handle of their own, which is grown to take the mask directly
    // behind them, the layout ReplaceGraphicPicture expects.
    Handle rows = CompressDIBRows(dib);
    if (!rows) return -1;
    uint32_t rowLength = GetHandlSize(rows);
    if (maskLength && SetHandleSize(rows, rowLength + maskLength) != 0) {
        DisposeHandle(rows);
        return -1;
    }
    if (maskLength) {
        HandleLock r(rows);
        std::memcpy(r.get() + rowLength, mask, maskLength);
    }
    // The bytes are copied into the card, so rows is disposed of whatever the result.
    int result = ReplaceGraphicPicture(card, objectOffset, rows, maskLength);
    DisposeHandle(rows);
    if (result != 0) return result;
    // The card is locked only now because the replacement may have moved it. The row flag and the
    // depth are changed after the new picture is in place; on failure they still describe the old
    // one.
    HandleLock l(card);
    uint8_t* record = l.get() + objectOffset;
    PutNative16(record + graphic_record::kPictureFlags,
                uint16_t(GetNative16(record + graphic_record::kPictureFlags) | graphic_record::kPictureRows));
    PutNative16(record + graphic_record::kDepth, uint16_t(depth));
    return 0;
}

// The record at offset inside the card, when one lies there whole.
bool RecordAt(Handle card, uint32_t offset, uint16_t* kind, uint32_t* length) {
    // The length is the distance to the next record as NextObjectOffset finds it. Its 0 ends the
    // walk, and then kind and length are left unset.
    HandleLock l(card);
    if (!l) return false;
    uint32_t next = NextObjectOffset(l.get(), GetHandlSize(card), offset);
    if (!next) return false;
    *kind = GetNative16(l.get() + offset);
    *length = next - offset;
    return true;
}

// Finds the first mask action of a button whose shape is 5 to 7 and puts a stretched mask in its
// place. Until the replacement the card is only read, so each early return leaves the button as it
// was.
void ScaleButtonMask(Handle card, uint32_t offset, const win::RECT* source) {
    uint32_t actionAt = 0, actionLength = 0;
    std::vector<uint8_t> block;
    {
        HandleLock l(card);
        const uint8_t* record = l.get() + offset;
        uint16_t shape = GetNative16(record + button_record::kShape);
        if (shape < 5 || shape > 7) return;
        uint32_t length = GetNative32(record + object_record::kLength);
        for (uint32_t p = button_record::kFirstAction; p + action_record::kHeadSize <= length;) {
            uint32_t n = GetNative32(record + p + action_record::kLength);
            // An action shorter than its head would stall the walk or run it backwards in the
            // data, and one longer than the rest of the record would lead out of it. The
            // subtraction cannot wrap, as the loop condition keeps p within length.
            if (n < action_record::kHeadSize || n > length - p) return;
            if (GetNative16(record + p) == action_record::kButtonMask) {
                actionAt = p;
                actionLength = n;
                break;
            }
            p += n;
        }
        if (!actionAt) return;
        // The pad byte is counted in the action's length but is not part of the mask, so it is
        // left out of the block that gets checked and stretched.
        uint32_t pad = (GetNative16(record + actionAt + action_record::kFlags) & action_record::kFlagPad) ? 1 : 0;
        if (actionLength < action_record::kHeadSize + pad) return;
        block.assign(record + actionAt + action_record::kData, record + actionAt + actionLength - pad);
    }
    Handle stretched = StretchMaskBlock(block.data(), block.size(), source);
    if (!stretched) return;
    uint32_t newData = GetHandlSize(stretched);
    // Action data is kept at an even length: a mask of 37 bytes is stored as 38, with a zero byte
    // and the pad flag set below.
    const uint32_t pad = newData & 1;
    std::vector<uint8_t> data(newData + pad, 0);
    {
        HandleLock s(stretched);
        std::memcpy(data.data(), s.get(), newData);
    }
    DisposeHandle(stretched);
    // The old pad byte is included here, so it is replaced together with the old mask.
    const uint32_t oldData = actionLength - action_record::kHeadSize;
    Handle bytes = NewHandle(uint32_t(data.size()));
    if (!bytes) return;
    {
        HandleLock b(bytes);
        std::memcpy(b.get(), data.data(), data.size());
    }
    const uint32_t at = offset + actionAt;
    if (ReplaceHandleRange(card, bytes, at + action_record::kData, oldData) == 0) {
        // Three lengths enclose the new bytes: the action's, the button record's and the card's.
        // Going from 30 to 38 bytes of data adds 8 to the last two, while the action's is written
        // afresh. If one were left out, the walks over actions or objects would land in the wrong
        // place.
        const int64_t delta = int64_t(data.size()) - int64_t(oldData);
        HandleLock l(card);
        uint8_t* p = l.get();
        PutNative32(p + at + action_record::kLength, uint32_t(action_record::kHeadSize + data.size()));
        uint16_t flags = GetNative16(p + at + action_record::kFlags);
        PutNative16(p + at + action_record::kFlags,
                    uint16_t(pad ? (flags | action_record::kFlagPad) : (flags & ~action_record::kFlagPad)));
        AdjustLength(p + offset + object_record::kLength, delta);
        AdjustLength(p + card_record::kLength, delta);
    }
    DisposeHandle(bytes);
}

// The walk of one card's object records; the object at each offset may
// change length, so the next offset is found after it was handled.
template <typename Visit>
void WalkObjects(Handle card, Visit visit) {
    for (uint32_t p = GetFirstObjOffset(card);;) {
        uint16_t kind = 0;
        uint32_t length = 0;
        // A visit is made only for a record that lies whole in the card, so visitors may read its
        // head without checking again.
        if (!RecordAt(card, p, &kind, &length)) return;
        visit(kind, p);
        if (!RecordAt(card, p, &kind, &length)) return;
        p += length;
    }
}

// The picture in the screen's format: deep Macintosh pixels widened or
// narrowed to Windows 24 bits first.
DIBHandle ToScreenFormat(DIBHandle dib, const uint8_t* p, int from) {
    // Sources of 4, 8 and 24 bits have no wide copy and go to DIBToDeviceDIB as they are.
    DIBHandle wide = from == 16 ? Convert16To24(p) : from == 32 ? Convert32To24Swap(p) : 0;
    if (!wide) return DIBToDeviceDIB(dib);
    DIBHandle result = DIBToDeviceDIB(wide);
    DisposeHandle(wide);
    return result;
}

// A picture of depth from at depth to, as the conversion table says; the
// DIB itself when it is converted in place, 0 for no result.
DIBHandle ConvertDIBDepth(Handle card, DIBHandle dib, uint8_t* p, int from, int to) {
    // Some pairs of depths are treated differently while a stack is saved or converted. p points
    // into dib, which the caller keeps locked for the whole call.
    const bool whileConverting = gSaving || gConvertingStack;
    if (to == 8 && from == 4) {
        win::HPALETTE palette = GetCardPalette(card);
        DIBHandle result = ExpandDIB4To8(p, palette);
        if (palette) win::DeleteObject(palette);
        return result;
    }
    if (to == 8 && (from == 16 || from == 24 || from == 32)) {
        // A plain save takes this way for 16, 24 and 32 bits; all the reductions below serve a
        // conversion or a picture that is neither being saved nor converted.
        if (gSaving && !gConvertingStack) return ConvertTo8Bit(card, dib);
        // The swap works on the pixels in p itself and has to come before they are widened, as
        // Convert16To24 reads the same memory.
        if (from == 16 && gConvertingStack) SwapDIB16(p);
        DIBHandle wide = from == 16   ? Convert16To24(p)
                         : from == 32 ? (gConvertingStack ? Convert32To24(p) : Convert32To24Swap(p))
                                      : 0;
        // For 24 bits there is nothing to widen and wide stays 0, so the source is reduced
        // directly. For 16 and 32 bits a 0 means the widening failed.
        if (from != 24 && !wide) return 0;
        DIBHandle result;
        {
            HandleLock w(wide);
            result = wide ? (w ? ReduceDIBToCardPalette(card, w.get(), GetHandlSize(wide), true) : 0)
                          : ReduceDIBToCardPalette(card, p, GetHandlSize(dib), true);
        }
        if (wide) DisposeHandle(wide);
        return result;
    }
    if (to == 16 && from == 32 && whileConverting) return Convert32To16(p);
    // This is the pair that gives back the caller's own handle, changed in place.
    // ConvertPictureDepth compares the handles for that reason before it disposes of the source.
    if (to == 16 && from == 16) {
        SwapDIB16(p);
        return dib;
    }
    if (to == 16 && (from == 4 || from == 8 || from == 32)) return ToScreenFormat(dib, p, from);
    if (to == 32 && from == 24) return Convert24To32(p);
    if (to == 32 && from == 32) return Convert32To32(p);
    if ((to == 32 && (from == 4 || from == 8 || from == 16)) || to == 24) return ToScreenFormat(dib, p, from);
    // Pairs without a case, such as 24 to 16 or a target of 4, give 0, and ConvertObjectPictures
    // then leaves the picture as it is.
    return 0;
}

}  // namespace

// Each edge is scaled on its own, so objects that share an edge still share it afterwards, though
// widths can differ by a pixel. From 640 to 800, left 3 and right 10 become 3 and 12: 9 wide,
// where 7 scaled alone would give 8. A source with no width or height leaves those edges alone.
void ScaleRect(win::RECT* rect, const win::RECT* source, const win::RECT* target) {
    const int64_t sw = source->right - source->left, sh = source->bottom - source->top;
    const int64_t tw = target->right - target->left, th = target->bottom - target->top;
    if (sw) {
        rect->left = int32_t(rect->left * tw / sw);
        rect->right = int32_t(rect->right * tw / sw);
    }
    if (sh) {
        rect->top = int32_t(rect->top * th / sh);
        rect->bottom = int32_t(rect->bottom * th / sh);
    }
}

void ScaleObjectRect(Handle card, uint32_t offset, const win::RECT* source, int scale) {
    HandleLock l(card);
    if (l) ScaleRecordRect(l.get() + offset + object_record::kRect, source, scale);
}

// The object's rectangle is changed first and for every graphic. Only one with the mask flag, no
// file reference and parts that lie in its record goes on to have its pixels stretched.
void ScaleGraphicObject(Handle card, uint32_t offset, const win::RECT* source, int scale) {
    ScaleObjectRect(card, offset, source, scale);
    DIBHandle stretched = 0;
    std::vector<uint8_t> mask;
    uint32_t maskLength = 0;
    int depth = 0;
    {
        HandleLock l(card);
        uint8_t* record = l.get() + offset;
        GraphicParts g;
        if (!(GetNative16(record + graphic_record::kPictureFlags) & graphic_record::kPictureHasMask) ||
            (GetNative16(record + object_record::kFlags) & object_record::kFlagFileRef) ||
            !FindGraphicParts(record, GetHandlSize(card) - offset, &g))
            return;
        DIBHandle dib = GraphicToDIB(record, card);
        if (!dib) return;
        // The picture's bounds follow the object.
        win::RECT bounds = GetHeldRect(record + graphic_record::kBounds);
        ScaleRect(&bounds, source, &gCardRect);
        // The size comes from the scaled edges: left 10 and right 110 from 640 to 800 become 12
        // and 137, so w is 125. At least one pixel each way is kept for the stretch.
        int32_t w = std::max<int32_t>(bounds.right - bounds.left, 1),
                h = std::max<int32_t>(bounds.bottom - bounds.top, 1);
        {
            HandleLock d(dib);
            stretched = d ? StretchDIBPixels(d.get(), w, h) : 0;
        }
        DisposeHandle(dib);
        if (!stretched) return;
        depth = GetNative16(record + graphic_record::kDepth);
        std::vector<uint8_t> old = GraphicMask(record, g);
        if (!old.empty()) {
            Handle m = StretchMaskBlock(old.data(), old.size(), source);
            // Without a stretched mask the new picture is dropped too; otherwise picture and mask
            // would be stored at different sizes.
            if (!m) {
                DisposeHandle(stretched);
                return;
            }
            HandleLock ml(m);
            mask.assign(ml.get(), ml.get() + GetHandlSize(m));
            maskLength = uint32_t(mask.size());
            DisposeHandle(m);
        }
        // The stretched picture starts at its own origin, so the bounds now carry its size alone.
        PutHeldRect(record + graphic_record::kBounds, win::RECT{0, 0, w, h});
    }
    {
        // The card's lock ended with the block above, which the store needs because it changes the
        // card's size.
        HandleLock s(stretched);
        if (s) StorePackedGraphic(card, offset, s.get(), mask.data(), maskLength, depth);
    }
    DisposeHandle(stretched);
}

// Builds a new body of data, the bytes kept from behind the old mask and a pad byte if needed, and
// swaps it for everything after the record's head. The picture flags and depth are left to the
// caller, as StorePackedGraphic does, and data still belongs to the caller.
int ReplaceGraphicPicture(Handle card, uint32_t offset, Handle data, uint32_t maskLength) {
    GraphicParts g;
    std::vector<uint8_t> after;
    {
        HandleLock l(card);
        if (!l || !FindGraphicParts(l.get() + offset, GetHandlSize(card) - offset, &g)) return -1;
        // Data that follows the mask stays behind the new mask.
        after.assign(l.get() + offset + g.after, l.get() + offset + g.after + g.afterLength);
    }
    const uint32_t dataLength = GetHandlSize(data);
    const uint64_t body = uint64_t(dataLength) + after.size();
    const uint32_t pad = (graphic_record::kHeadSize + body) & 1;
    Handle bytes = NewHandle(uint32_t(body + pad));
    if (!bytes) return -1;
    {
        HandleLock b(bytes), d(data);
        std::memcpy(b.get(), d.get(), dataLength);
        if (!after.empty()) std::memcpy(b.get() + dataLength, after.data(), after.size());
    }
    // The old body runs to the end of the record, so an old pad byte goes with it.
    const uint32_t oldBody = g.length - graphic_record::kHeadSize;
    int result = ReplaceHandleRange(card, bytes, offset + graphic_record::kHeadSize, oldBody);
    DisposeHandle(bytes);
    if (result != 0) return -1;
    HandleLock l(card);
    uint8_t* record = l.get() + offset;
    const uint32_t length = uint32_t(graphic_record::kHeadSize + body + pad);
    PutNative32(record + object_record::kLength, length);
    uint16_t flags = GetNative16(record + object_record::kFlags);
    PutNative16(record + object_record::kFlags,
                uint16_t(pad ? (flags | object_record::kFlagPad) : (flags & ~object_record::kFlagPad)));
    // Only the mask's length is written; the length of what follows it still holds, since those
    // bytes were carried over whole.
    PutNative32(record + graphic_record::kMaskLength, maskLength);
    // g.length is still the length from before the replacement, so the difference is what the card
    // grew or shrank by.
    AdjustLength(l.get() + card_record::kLength, int64_t(length) - int64_t(g.length));
    return 0;
}

void ScaleButtonObject(Handle card, uint32_t offset, const win::RECT* source, int scale) {
    {
        HandleLock l(card);
        uint8_t* record = l.get() + offset;
        ScaleRecordRect(record + object_record::kRect, source, scale);
        uint32_t length = GetNative32(record + object_record::kLength);
        for (uint32_t p = button_record::kFirstAction; p + action_record::kHeadSize <= length;) {
            uint32_t n = GetNative32(record + p + action_record::kLength);
            // A broken action length ends the walk; the button's rectangle and the actions before
            // it have been changed by then.
            if (n < action_record::kHeadSize || n > length - p) break;
            uint16_t kind = GetNative16(record + p);
            // These kinds of action carry a rectangle of their own on the card, which has to move
            // along with the button's.
            if (kind == action_record::kAnimation || kind == action_record::kMovie || kind == action_record::kLaserdisc)
                ScaleRecordRect(record + p + action_record::kRect, source, scale);
            p += n;
        }
    }
    // The mask comes last and outside the lock, because it can change the length of the record and
    // of the card.
    ScaleButtonMask(card, offset, source);
}

void ScaleCardObjects(Handle card, int scale) {
    // The minimum size covers the width and height read below.
    if (!card || GetHandlSize(card) < card_record::kMinSize) return;
    // The source rectangle starts at 0,0 and takes its size from the card head. That stored size
    // is not updated here, so a second call before the caller changes it would scale the objects
    // again.
    win::RECT source{0, 0, 0, 0};
    {
        HandleLock l(card);
        source.right = GetNative16(l.get() + card_record::kWidth);
        source.bottom = GetNative16(l.get() + card_record::kHeight);
    }
    WalkObjects(card, [&](uint16_t kind, uint32_t p) {
        if (kind == object_record::kGraphic)
            ScaleGraphicObject(card, p, &source, scale);
        else if (kind == object_record::kButton)
            ScaleButtonObject(card, p, &source, scale);
        else if (kind == object_record::kText)
            ScaleObjectRect(card, p, &source, scale);
        SoundIdle();
    });
}

void ClearConvertedIds() { gConvertedIds.clear(); }

int IsConvertedId(uint16_t id) {
    return std::find(gConvertedIds.begin(), gConvertedIds.end(), id) != gConvertedIds.end() ? 1 : 0;
}

void AddConvertedId(uint16_t id) {
    // An id beyond the limit is dropped without notice, so a caller that depends on it being
    // recorded has to check the size first.
    if (gConvertedIds.size() < kMaxConvertedIds) gConvertedIds.push_back(id);
}

DIBHandle ConvertPictureDepth(const uint8_t* graphic, int to, Handle card) {
    const int from = GetNative16(graphic + graphic_record::kDepth);
    DIBHandle dib = GraphicToDIB(graphic, card);
    if (!dib) return 0;
    DIBHandle result = 0;
    {
        HandleLock d(dib);
        uint8_t* p = d.get();
        if (p) result = ConvertDIBDepth(card, dib, p, from, to);
    }
    // The result can be the source handle itself, as for 16 to 16 bits; disposing of it then would
    // give the caller a dead handle. Otherwise the source is finished with, even when there is no
    // result.
    if (result != dib) DisposeHandle(dib);
    return result;
}

int ConvertObjectPictures(Handle card, int depth) {
    if (!card || GetHandlSize(card) < card_record::kMinSize) return 0;
    ClearConvertedIds();
    int result = 0;
    // The walk holds one lock while it only reads; a stored picture changes
    // its record's length, so the next offset is read after the store. A
    // further walk with the converted ids skipped confirms that a store moved
    // nothing unseen; a walk that stored nothing has nothing to confirm.
    for (bool again = true; again && result == 0;) {
        again = false;
        uint32_t p = GetFirstObjOffset(card);
        for (;;) {
            DIBHandle converted = 0;
            std::vector<uint8_t> mask;
            uint32_t next = 0;
            {
                HandleLock l(card);
                if (!l) break;
                const uint32_t size = GetHandlSize(card);
                const uint8_t* c = l.get();
                // Ends in two ways: next is 0 when the records are used up, or converted is set
                // and p stays at the graphic to be stored.
                for (; (next = NextObjectOffset(c, size, p)) != 0; p = next) {
                    const uint8_t* record = c + p;
                    if (GetNative16(record) != object_record::kGraphic) continue;
                    const uint16_t id = GetNative16(record + object_record::kID);
                    const int from = GetNative16(record + graphic_record::kDepth);
                    if ((GetNative16(record + object_record::kFlags) & object_record::kFlagFileRef) ||
                        IsConvertedId(id))
                        continue;
                    // Graphics already at 16 or 32 bits are converted all the same, since those
                    // pairs change the pixels within one depth.
                    if (from == depth && depth != 16 && depth != 32) continue;
                    // A graphic that cannot be recorded must not be converted: at depth 16 or 32
                    // it would qualify again in each further walk, and the outer loop would not
                    // end.
                    if (gConvertedIds.size() >= kMaxConvertedIds) continue;
                    // The id is noted before the attempt, so a graphic that is not whole or gives
                    // no result is not tried again. A second graphic with the same id is passed
                    // over too.
                    AddConvertedId(id);
                    GraphicParts g;
                    if (!FindGraphicParts(record, size - p, &g)) continue;
                    // The mask is copied while the card is locked, because the store below
                    // replaces the bytes it came from.
                    mask = GraphicMask(record, g);
                    converted = ConvertPictureDepth(record, depth, card);
                    if (converted) break;
                }
            }
            // Reached with 0 both at the end of the records and when the card could not be locked.
            if (!next) break;
            {
                HandleLock c(converted);
                // A failed lock and a failed store both count as lack of memory and end both
                // loops; pictures stored before that keep their new depth.
                if (!c || StorePackedGraphic(card, p, c.get(), mask.data(), uint32_t(mask.size()), depth) != 0)
                    result = kNoMemory;
            }
            DisposeHandle(converted);
            again = true;
            if (result) break;
            HandleLock l(card);
            if (!l || !(next = NextObjectOffset(l.get(), GetHandlSize(card), p))) break;
            p = next;
        }
    }
    ClearConvertedIds();
    return result;
}
