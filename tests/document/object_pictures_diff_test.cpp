// The object pictures' conversion in one locked walk, and a graphic's
// picture decoded before its colours go in, against the walk of a lock per
// record with a confirming walk after every conversion, and the colours put
// in first: same cards, same answers, on random and damaged cards at every
// display depth.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "display/compression.h"
#include "display/dib.h"
#include "display/dib_card.h"
#include "display/graphic_pictures.h"
#include "display/graphic_record.h"
#include "display/packbits.h"
#include "document/card_list.h"
#include "document/card_record.h"
#include "document/object_record.h"
#include "document/object_scaling.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "random_stacks.h"
#include "support/document_fixture.h"
#include "support/picture_builder.h"

namespace sb = stack_builder;
namespace pb = picture_builder;

namespace {

using namespace random_stacks;

// The record at offset, when one lies there whole.
bool PlainRecordAt(Handle card, uint32_t offset, uint32_t* length) {
    // Takes its own lock on each call, because the card may be resized between calls.
    // NextObjectOffset gives 0 when no whole record lies at offset; length then wraps to a
    // meaningless value, so callers may use it only when the result is true.
    HandleLock l(card);
    uint32_t next = l ? NextObjectOffset(l.get(), GetHandlSize(card), offset) : 0;
    *length = next - offset;
    return next != 0;
}

// The graphic's mask as stored, and whether its parts lie in the record.
bool PlainMask(const uint8_t* record, uint32_t room, std::vector<uint8_t>* mask) {
    // Returns false when the parts do not fit in the record, and true with an empty mask when the
    // graphic simply has none. The caller converts only on true.
    uint32_t length = GetNative32(record + object_record::kLength), picture = 0;
    if (room < graphic_record::kHeadSize || length > room || length < graphic_record::kHeadSize) return false;
    if (!GraphicPictureExtent(record, &picture)) return false;
    uint32_t maskLength = GetNative32(record + graphic_record::kMaskLength);
    uint32_t after = GetNative32(record + graphic_record::kAfterMaskLength);
    uint32_t pad = (GetNative16(record + object_record::kFlags) & object_record::kFlagPad) ? 1 : 0;
    // The first operand is widened, so the whole sum is done in 64 bits. In 32 bits a damaged mask
    // length such as 0xFFFFFFFF could wrap the total to a small number and pass the check.
    if (uint64_t(graphic_record::kPicture) + picture + maskLength + after + pad > length) return false;
    mask->clear();
    if ((GetNative16(record + graphic_record::kPictureFlags) & graphic_record::kPictureHasMask) && maskLength) {
        // The mask's bytes follow the picture's directly.
        const uint8_t* m = record + graphic_record::kPicture + picture;
        mask->assign(m, m + maskLength);
    }
    return true;
}

// Packs the DIB and puts it in place of the graphic's picture, with the mask appended to the same
// block. Returns 0 on success, -1 when packing fails, or the error from ReplaceGraphicPicture.
int PlainStore(Handle card, uint32_t offset, const uint8_t* dib, const std::vector<uint8_t>& mask, int depth) {
    Handle rows = CompressDIBRows(dib);
    if (!rows) return -1;
    uint32_t rowLength = GetHandlSize(rows);
    if (!mask.empty()) {
        // Resized before it is locked, since growing a handle may move its contents.
        SetHandleSize(rows, rowLength + uint32_t(mask.size()));
        HandleLock r(rows);
        std::memcpy(r.get() + rowLength, mask.data(), mask.size());
    }
    int result = ReplaceGraphicPicture(card, offset, rows, uint32_t(mask.size()));
    DisposeHandle(rows);
    // On failure the record's flags and depth are left as they were, so they never describe a
    // picture that was not stored.
    if (result != 0) return result;
    // Locked only now, because replacing the picture can resize the card. The offset still holds,
    // as the change lies after the start of the record.
    HandleLock l(card);
    uint8_t* record = l.get() + offset;
    PutNative16(record + graphic_record::kPictureFlags,
                uint16_t(GetNative16(record + graphic_record::kPictureFlags) | graphic_record::kPictureRows));
    PutNative16(record + graphic_record::kDepth, uint16_t(depth));
    return 0;
}

// Repeats the walk until one pass finds no candidate. An id is noted when its graphic is first
// taken up, so each id is tried once and the passes come to an end. With graphics 15, 15 and 16,
// the first pass takes the first 15 and the 16, and the second pass finds nothing; the second 15
// keeps its old picture.
int PlainConvertObjectPictures(Handle card, int depth) {
    if (!card || GetHandlSize(card) < card_record::kMinSize) return 0;
    // The list of converted ids is shared state, so it is emptied before the walk and again after
    // it.
    ClearConvertedIds();
    int result = 0;
    for (bool again = true; again && result == 0;) {
        again = false;
        for (uint32_t p = GetFirstObjOffset(card), length = 0; PlainRecordAt(card, p, &length);) {
            DIBHandle converted = 0;
            std::vector<uint8_t> mask;
            {
                HandleLock l(card);
                const uint8_t* record = l.get() + p;
                const uint16_t id = GetNative16(record + object_record::kID);
                const int from = GetNative16(record + graphic_record::kDepth);
                // A graphic already at the target depth is skipped at 8 or 24 bits, for example,
                // but at 16 and 32 it is converted all the same. Once result is set, no further
                // graphic is taken.
                bool candidate = result == 0 && GetNative16(record) == object_record::kGraphic &&
                                 !(GetNative16(record + object_record::kFlags) & object_record::kFlagFileRef) &&
                                 !IsConvertedId(id) && !(from == depth && depth != 16 && depth != 32);
                if (candidate) {
                    // Noted before the mask check and the conversion, so a graphic that fails
                    // either is not tried again on the next pass.
                    AddConvertedId(id);
                    again = true;
                    if (PlainMask(record, GetHandlSize(card) - p, &mask))
                        converted = ConvertPictureDepth(record, depth, card);
                }
            }
            // The card's lock has ended with the block above, which leaves PlainStore free to
            // resize the card.
            if (converted) {
                {
                    HandleLock c(converted);
                    // Any failure to store becomes 16, which also stops the outer loop.
                    if (!c || PlainStore(card, p, c.get(), mask, depth) != 0) result = 16;
                }
                DisposeHandle(converted);
            }
            // The length is read again because storing may have changed it. Stepping on by the old
            // length would land inside a record.
            if (!PlainRecordAt(card, p, &length)) break;
            p += length;
        }
    }
    ClearConvertedIds();
    return result;
}

// The colours first, then the pixels.
DIBHandle PlainGraphicToDIB(const uint8_t* record, Handle card) {
    // The sizes are signed 16-bit values: a stored 0xFFFF reads as -1 and is turned away below.
    int32_t width = int16_t(GetNative16(record + graphic_record::kBounds + 4));
    int32_t height = int16_t(GetNative16(record + graphic_record::kBounds + 6));
    int depth = GetNative16(record + graphic_record::kDepth);
    uint32_t length = 0;
    if (width <= 0 || height <= 0 || !GraphicPictureExtent(record, &length)) return 0;
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) return 0;
    win::RECT r{0, 0, width, height};
    DIBHandle dib = NewDIB(&r, depth);
    if (!dib) return 0;
    int decoded = -1;
    {
        HandleLock l(dib);
        uint8_t* p = l.get();
        if (depth <= 8) SetDIBIndexColors(p);
        // Must follow the index colours, which would otherwise overwrite the card's own.
        SetDIBCardColors(card, p);
        const uint8_t* source = record + graphic_record::kPicture;
        decoded = (GetNative16(record + graphic_record::kPictureFlags) & graphic_record::kPictureRows)
                      ? DecompressDIBRows(p, source, length)
                      : UnpackBitsToDIB(p, source, length);
    }
    // A picture that fails to decode gives no DIB at all, not a partly filled one. The lock has
    // been released by this point.
    if (decoded != 0) {
        DisposeHandle(dib);
        return 0;
    }
    return dib;
}

Handle CopyOf(Handle h) {
    Handle copy = NewHandle(GetHandlSize(h));
    HandleLock from(h), to(copy);
    std::memcpy(to.get(), from.get(), GetHandlSize(h));
    return copy;
}

// Supplies random cards and compares the two conversions on private copies, so the loaded cards
// stay unchanged and can be used again at another depth.
class ObjectPicturesDiffTest : public DocumentTest {
protected:
    // Random cards with decoding pictures of both packed forms, with and
    // without masks, some sharing an id, loaded at 8 bits.
    std::vector<Handle> LoadRandomCards(Rng& rng, int n) {
        win::SetDisplayDepth(8);
        sb::Stack s = RandomStack(rng, n, Mix{false, false, true, true});
        for (sb::Card& card : s.cards) {
            for (int k = Pick(rng, 4); k > 0; --k) {
                int w = 1 + Pick(rng, 20), h = 1 + Pick(rng, 6);
                uint8_t base = uint8_t(rng());
                pb::Bytes rows = pb::Rows8(w, h, [&](int x, int y) { return uint8_t(base + x * y); });
                pb::Bytes mask = Pick(rng, 2) ? pb::MaskBlock(w, h, [](int x, int y) { return x > y; }) : pb::Bytes();
                // For card 3, the ids are 35 + k or the plain 35. Two pictures that both get 35
                // exercise the rule that an id is converted once.
                uint16_t id = uint16_t(Pick(rng, 4) ? card.id * 10 + 5 + k : card.id * 10 + 5);
                card.Add(pb::GraphicObject(id, sb::Rect{0, 0, int16_t(w), int16_t(h)}, rows, Pick(rng, 2), mask, 0, 0));
            }
        }
        EXPECT_EQ(Load(s), 0);
        std::vector<Handle> cards;
        // Card indexes start at 1. The handles are those of the loaded stack, not copies.
        for (int i = 1; i <= CountCards(); ++i) cards.push_back(GetCardByIndex(i));
        return cards;
    }

    void ExpectSame(Handle card, int depth) {
        Handle a = CopyOf(card), b = CopyOf(card);
        EXPECT_EQ(ConvertObjectPictures(a, depth), PlainConvertObjectPictures(b, depth));
        EXPECT_EQ(HandleBytes(a), HandleBytes(b));
        // Counts the cards that conversion really altered, so a run in which nothing happened can
        // be told from one in which both sides agreed.
        if (HandleBytes(a) != HandleBytes(card)) ++changed_;
        ExpectSameGraphics(a);
        DisposeHandle(a);
        DisposeHandle(b);
    }

    // Every graphic of the card decodes alike both ways.
    void ExpectSameGraphics(Handle card) {
        uint32_t size = GetHandlSize(card);
        for (uint32_t p = GetFirstObjOffset(card), next = 0;; p = next) {
            HandleLock l(card);
            // An offset of 0 means no further whole record, and that ends the walk. It is assigned
            // before the type check so that continue moves on correctly.
            if (!(next = NextObjectOffset(l.get(), size, p))) break;
            if (GetNative16(l.get() + p) != object_record::kGraphic) continue;
            DIBHandle quick = GraphicToDIB(l.get() + p, card), plain = PlainGraphicToDIB(l.get() + p, card);
            // Both decoders must accept or both refuse. The bytes are compared only when both gave
            // a DIB.
            EXPECT_EQ(quick != 0, plain != 0);
            if (quick && plain) { EXPECT_EQ(HandleBytes(quick), HandleBytes(plain)); }
            if (quick) ++decoded_;
            DisposeHandle(quick);
            DisposeHandle(plain);
        }
    }

    int changed_ = 0, decoded_ = 0;
};

TEST_F(ObjectPicturesDiffTest, RandomCardsConvertAlikeAtEveryDepth) {
    // A fixed seed makes a failure repeatable.
    Rng rng(2113);
    std::vector<Handle> cards = LoadRandomCards(rng, 30);
    for (int depth : {8, 16, 24, 32}) {
        SCOPED_TRACE(depth);
        win::SetDisplayDepth(depth);
        for (Handle card : cards) ExpectSame(card, depth);
    }
    // Guards against an empty success: at least one card must have changed and one picture must
    // have decoded.
    EXPECT_GT(changed_, 0);
    EXPECT_GT(decoded_, 0);
}

TEST_F(ObjectPicturesDiffTest, DamagedCardsConvertAlike) {
    Rng rng(2114);
    std::vector<Handle> cards = LoadRandomCards(rng, 30);
    // At 32 bits no graphic is passed over for already having the right depth, so the damaged
    // records reach the conversion more often.
    win::SetDisplayDepth(32);
    for (Handle card : cards) {
        for (int variant = 0; variant < 8; ++variant) {
            // Each variant starts from an undamaged copy, so the damage does not build up.
            Handle damaged = CopyOf(card);
            {
                HandleLock l(damaged);
                uint32_t size = GetHandlSize(damaged);
                for (int k = 1 + Pick(rng, 3); k > 0; --k) {
                    uint32_t at = card_record::kHeadSize + uint32_t(Pick(rng, int(size - card_record::kMinSize) + 1));
                    // Odd variants write a small 32-bit number at a multiple of 4 (byte 103
                    // becomes 100), which can pass for a length. Even ones change a single byte at
                    // random.
                    if (variant % 2)
                        PutNative32(l.get() + (at & ~3u), uint32_t(Pick(rng, 400)));
                    else
                        l.get()[at] = uint8_t(rng());
                }
            }
            ExpectSame(damaged, 32);
            DisposeHandle(damaged);
        }
    }
}

}  // namespace
