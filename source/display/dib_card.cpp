/*
 * Finds the record that holds a card's picture, keeps it locked, and hands its bytes, colour table
 * or palette to the dib_gdi routines, which work on plain data. Locks and palettes last for one
 * call: a palette got from GetCardPalette is deleted here before the return, while the DIBs and
 * bitmaps that come back belong to the caller.
 */
#include "display/dib_card.h"

#include <vector>

#include "display/card_picture.h"
#include "display/dib_gdi.h"
#include "display/palette.h"
#include "display/show_card.h"
#include "document/card_record.h"
#include "document/object_record.h"
#include "platform/byte_order.h"

namespace {

// The record that holds the card's picture, locked for the scope.
class HolderRecord {
public:
    explicit HolderRecord(Handle card) : holder_(card ? GetBackgroundCard(card) : 0), lock_(holder_) {}
    const uint8_t* data() const { return lock_.get(); }
    uint32_t size() const { return lock_ ? GetHandlSize(holder_) : 0; }
    explicit operator bool() const { return bool(lock_); }

private:
    // Declared before lock_ because members are initialised in declaration order and the lock is
    // taken on this handle.
    Handle holder_;
    HandleLock lock_;
};

// The card's colours as a 256-entry DIB colour table (blue, green, red, 0).
std::vector<uint8_t> CardColourQuads(Handle card) {
    // 40 header bytes, then 256 entries of 4 bytes: the 8-bit converters read all 1024 bytes of
    // the table, so it has to be full length even for a card with fewer colours.
    std::vector<uint8_t> dib(40 + 1024, 0);
    WriteDIBHeader(dib.data(), 1, 1, 8, 4);
    HolderRecord holder(card);
    if (holder) SetDIBCardColorsFrom(holder.data(), holder.size(), dib.data());
    return std::vector<uint8_t>(dib.begin() + 40, dib.end());
}

}  // namespace

int UnpackCardPicture(Handle card, DIBHandle* dib, int depth, int flip, int cardColours) {
    *dib = 0;
    {
        HandleLock l(card);
        // The card's own record decides whether a picture is shown, even where another card's
        // record holds it; a record too short for the 2-byte field counts as none.
        if (!l || GetHandlSize(card) < card_record::kBkgndKind + 2 ||
            GetNative16(l.get() + card_record::kBkgndKind) == 0)
            return 0;
    }
    HolderRecord holder(card);
    if (!holder) return 0;
    return UnpackCardPictureFrom(holder.data(), holder.size(), dib, depth, flip, cardColours);
}

void SetDIBCardColors(Handle card, uint8_t* dib) {
    HolderRecord holder(card);
    if (holder) SetDIBCardColorsFrom(holder.data(), holder.size(), dib);
}

void MapDIBToCardPalette(Handle card, uint8_t* dib) {
    win::HPALETTE palette = GetCardPalette(card);
    if (!palette) return;
    MapDIBToPalette(dib, palette);
    win::DeleteObject(palette);
}

win::HBITMAP GraphicToBitmap(const uint8_t* record, Handle card) {
    // The object record lies inside the card's record and may not leave it.
    HandleLock l(card);
    uint32_t cardSize = l ? GetHandlSize(card) : 0;
    if (!record || !l || record < l.get() || record >= l.get() + cardSize) return 0;
    // Bytes from the object's start to the end of the card: in a 1000-byte card an object at
    // offset 900 has room 100, so a stated length of 120 is refused.
    size_t room = size_t(l.get() + cardSize - record);
    size_t length = room >= object_record::kLength + 4 ? GetNative32(record + object_record::kLength) : 0;
    if (length > room) return 0;
    HolderRecord holder(card);
    return GraphicToBitmapFrom(record, length, holder.data(), holder.size(), CardPalette ? CardPalette : MainPalette);
}

DIBHandle ConvertTo8Bit(Handle card, DIBHandle dib) {
    std::vector<uint8_t> table = CardColourQuads(card);
    return ConvertTo8BitWith(table.data(), dib);
}

int DIBNeedsRemap(Handle card, const uint8_t* dib) {
    win::HPALETTE palette = GetCardPalette(card);
    if (!palette) return 0;
    int rc = DIBNeedsRemapWith(palette, dib);
    win::DeleteObject(palette);
    return rc;
}

DIBHandle DIBTo8BitCardColors(Handle card, DIBHandle dib) {
    win::HPALETTE palette = GetCardPalette(card);
    if (!palette) return 0;
    std::vector<uint8_t> table = CardColourQuads(card);
    DIBHandle result = DIBTo8BitColorsWith(table.data(), palette, dib);
    win::DeleteObject(palette);
    return result;
}
