#include "display/dib_card.h"

#include <vector>

#include "display/card_picture.h"
#include "display/compression.h"
#include "display/dib_gdi.h"
#include "display/palette.h"
#include "display/screen_bitmap.h"
#include "display/show_card.h"
#include "document/colour_tables.h"
#include "document/picture_conversion.h"
#include "host/byte_order.h"
#include "host/player_globals.h"
#include "host/player_startup.h"

namespace {

constexpr uint32_t kBackgroundKindAt = 6;
constexpr uint32_t kStoredWidthAt = 20, kStoredHeightAt = 22;

// The record that holds the card's picture, locked for the scope.
class HolderRecord {
public:
    explicit HolderRecord(Handle card) : holder_(card ? GetBackgroundCard(card) : 0), lock_(holder_) {}
    const uint8_t* data() const { return lock_.get(); }
    uint32_t size() const { return lock_ ? GetHandlSize(holder_) : 0; }
    explicit operator bool() const { return bool(lock_); }

private:
    Handle holder_;
    HandleLock lock_;
};

// The card's 256 colours as a DIB colour table (blue, green, red, 0).
std::vector<uint8_t> CardColorTableBytes(Handle card) {
    std::vector<uint8_t> table(1024, 0);
    HolderRecord holder(card);
    uint32_t length = 0;
    const uint8_t* ctab = holder ? CardColorTable(holder.data(), holder.size(), &length) : nullptr;
    if (!ctab) return table;
    // A DIB head of 8 bits in front lets the DIB colour copy fill it.
    std::vector<uint8_t> dib(40 + 1024, 0);
    WriteDIBHeader(dib.data(), 1, 1, 8, 4);
    CTabToDIBColors(ctab, length, dib.data());
    std::copy(dib.begin() + 40, dib.end(), table.begin());
    return table;
}

// The bottom-up DIB packed as the card's picture with the colour table and
// stored at depth; 0 when stored.
int StorePicture(Handle card, DIBHandle dib, Handle colourTable, int depth) {
    HandleLock d(dib);
    if (!d) return -1;
    FlipDIB(d.get());
    DIBHandle macRows = DIBToMacRowDIB(d.get());
    if (!macRows) return -1;
    Handle block;
    {
        HandleLock m(macRows), t(colourTable);
        uint32_t length = uint32_t(MacRowBytes(DIBBitCount(m.get()), DIBWidth(m.get()))) * uint32_t(DIBHeight(m.get()));
        block = BuildCardPictureBlock(DIBBits(m.get()), length, t.get(), GetHandlSize(colourTable));
    }
    DisposeHandle(macRows);
    if (!block) return -1;
    int rc = SetCardPictureBlock(card, block, depth);
    DisposeHandle(block);
    return rc;
}

}  // namespace

int UnpackCardPicture(Handle card, DIBHandle* dib, int depth, int flip, int cardColours) {
    *dib = 0;
    {
        HandleLock l(card);
        if (!l || GetHandlSize(card) <= kBackgroundKindAt + 1 || GetNative16(l.get() + kBackgroundKindAt) == 0)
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
    // The record lies in the card's record: it may not run past the card.
    HandleLock l(card);
    if (!l || !record || record < l.get() || record >= l.get() + GetHandlSize(card)) return 0;
    size_t room = size_t(l.get() + GetHandlSize(card) - record);
    size_t length = room >= 16 ? GetNative32(record + 12) : 0;
    if (length > room) return 0;
    HolderRecord holder(card);
    return GraphicToBitmapFrom(record, length, holder.data(), holder.size(), CardPalette ? CardPalette : MainPalette);
}

DIBHandle CardImageToDIB() { return CardImageToDIBOf(GetScreenBitmap()); }

int CreateScreenFillMask(int32_t x, int32_t y, win::HBITMAP* mask, win::RECT* rect) {
    return CreateFillMask(GetScreenBitmap(), x, y, mask, rect);
}

DIBHandle ConvertTo8Bit(Handle card, DIBHandle dib) {
    std::vector<uint8_t> table = CardColorTableBytes(card);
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
    std::vector<uint8_t> table = CardColorTableBytes(card);
    DIBHandle result = DIBTo8BitColorsWith(table.data(), palette, dib);
    win::DeleteObject(palette);
    return result;
}

int ConvertCardPicture4To8(Handle card, int depth, int targetDepth, int32_t width, int32_t height) {
    Handle table = CardPaletteToCTab(gPlayerWindow, card, depth, 8);
    if (!table) return 16;
    win::HPALETTE palette;
    {
        HandleLock t(table);
        palette = CTabToPalette(t.get(), GetHandlSize(table));
    }
    DIBHandle four = 0;
    if (palette && UnpackCardPicture(card, &four, depth, 1, 1) == 0 && four) {
        DIBHandle eight;
        {
            HandleLock l(four);
            eight = DIBWidth(l.get()) == width && DIBHeight(l.get()) == height ? ExpandDIB4To8(l.get(), palette) : 0;
        }
        DisposeHandle(four);
        if (eight && targetDepth > 8) {
            DIBHandle device = DIBToDeviceDIB(eight);
            DisposeHandle(eight);
            eight = device;
        }
        if (eight) {
            StorePicture(card, eight, table, 8);
            DisposeHandle(eight);
        }
    }
    if (palette) win::DeleteObject(palette);
    DisposeHandle(table);
    return 16;
}

int ConvertCardPictureTo8(Handle card, int depth) {
    Handle table = CardPaletteToCTab(gPlayerWindow, card, depth, 8);
    if (!table) return 16;
    win::HPALETTE palette;
    {
        HandleLock t(table);
        palette = CTabToPalette(t.get(), GetHandlSize(table));
    }
    int rc = 16;
    if (palette) {
        RemapCardColors(card, palette);
        DIBHandle dib = RenderCardPictureScaled(gPlayerWindow, card, depth);
        if (dib) {
            {
                HandleLock l(dib);
                MapDIBToPalette(l.get(), palette);
            }
            if (StorePicture(card, dib, table, 8) == 0) rc = 0;
            DisposeHandle(dib);
        }
        win::DeleteObject(palette);
    }
    DisposeHandle(table);
    return rc;
}

DIBHandle RenderCardPictureScaled(win::HWND window, Handle card, int depth) {
    (void)window;
    win::RECT saved = gCardRect;
    {
        HandleLock l(card);
        if (!l || GetHandlSize(card) < kStoredHeightAt + 2) return 0;
        gCardRect = win::RECT{0, 0, int16_t(GetNative16(l.get() + kStoredWidthAt)),
                              int16_t(GetNative16(l.get() + kStoredHeightAt))};
    }
    DIBHandle picture = 0;
    int rc = UnpackCardPicture(card, &picture, depth, 1, 1);
    gCardRect = saved;
    if (rc != 0 || !picture) return 0;
    int width = 0, height = 0, screenDepth = 0;
    GetScreenSize(&width, &height, &screenDepth);
    win::HPALETTE palette = GetCardPalette(card);
    DIBHandle result;
    {
        HandleLock l(picture);
        result = RenderDIBScaled(l.get(), width, height - 2, palette);
    }
    if (palette) win::DeleteObject(palette);
    DisposeHandle(picture);
    return result;
}
