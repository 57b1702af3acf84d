/*
 * Converts stored card pictures between pixel depths and remaps the colours of cards to another
 * palette. On opening, AdaptStackDepth compares the header's depth with the display's and hands
 * over to ConvertAllCards, which walks the cards in two passes. ConvertCardPictureOf unpacks a
 * picture to a DIB, picks a route from the two depths, the size and the saving flags, and the
 * result returns to the record through SetCardPicture. A card's size fields must keep the old size
 * until its picture is converted, because the routes read them. Remapping is a separate path that
 * edits object records in place.
 */
#include "document/picture_conversion.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "display/card_picture.h"
#include "display/compression.h"
#include "display/dib.h"
#include "display/dib_card_screen.h"
#include "display/dib_card.h"
#include "display/dib_gdi.h"
#include "display/graphic_objects.h"
#include "display/graphic_pictures.h"
#include "display/graphic_record.h"
#include "display/packbits.h"
#include "display/palette.h"
#include "display/pixel_convert.h"
#include "display/show_card.h"
#include "document/card_list.h"
#include "document/card_record.h"
#include "document/colour_tables.h"
#include "document/object_record.h"
#include "document/object_scaling.h"
#include "document/stack_conversion.h"
#include "document/stack_file.h"
#include "document/stack_fixups.h"
#include "document/stack_header.h"
#include "document/stack_save.h"
#include "host/jpeg_image_desc.h"
#include "host/player_startup.h"
#include "host/ticks.h"
#include "objects/button_record.h"
#include "media/frame_animation.h"
#include "objects/field_record.h"
#include "platform/byte_order.h"
#include "platform/imagelib/imagelib.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/memory.h"

uint32_t gStackConverted = 0;

namespace {

// Bits per pixel of the device behind the player window. AdaptStackDepth takes this as the target
// depth, so a stack is fitted to the display in use when it opens.
int DisplayDepth() {
    win::HDC dc = win::GetDC(gPlayerWindow);
    int depth = win::GetDeviceCaps(dc, win::BITSPIXEL);
    if (dc) win::ReleaseDC(gPlayerWindow, dc);
    return depth;
}

// Both sizes come back as 0 when the card cannot be locked or its record ends before the height
// field. Callers compare the result with the target size, so such a card counts as having changed
// size.
void StoredCardSize(Handle card, int* width, int* height) {
    HandleLock l(card);
    const bool held = l && GetHandlSize(card) >= card_record::kHeight + 2;
    *width = held ? GetNative16(l.get() + card_record::kWidth) : 0;
    *height = held ? GetNative16(l.get() + card_record::kHeight) : 0;
}

// The picture drawn through the display at its own depth (toDepth bits),
// stretched to width x height: the screen's own pixel format.
DIBHandle RenderAtDepth(const uint8_t* dib, size_t size, int toDepth, int width, int height) {
    // Both structures are static and shared by successive calls, so this function must not be
    // entered again while it runs. ReadBitmapInfo fills in, and out is cleared below before its
    // fields are set.
    static win::BITMAPINFO in, out;
    if (!win::ReadBitmapInfo(dib, size, win::DIB_RGB_COLORS, &in)) return 0;
    win::RECT r{0, 0, width, height};
    DIBHandle result = NewDIB(&r, toDepth);
    if (!result) return 0;
    win::HDC windowDC = win::GetDC(gPlayerWindow);
    win::HDC dc = win::CreateCompatibleDC(windowDC);
    win::HBITMAP bitmap = dc ? win::CreateCompatibleBitmap(windowDC, width, height) : 0;
    int rows = 0;
    if (bitmap) {
        win::HGDIOBJ old = win::SelectObject(dc, bitmap);
        win::StretchDIBits(dc, 0, 0, width, height, 0, 0, DIBWidth(dib), DIBHeight(dib), DIBBits(dib), &in,
                           win::DIB_RGB_COLORS, win::SRCCOPY);
        // GetDIBits requires a bitmap that is not selected into a device context, so the old
        // object goes back before the pixels are read.
        win::SelectObject(dc, old);
        HandleLock l(result);
        out = win::BITMAPINFO{};
        out.bmiHeader.biSize = 40;
        out.bmiHeader.biWidth = width;
        // A positive height asks for bottom-up rows, the order StoreCardPictureDIB expects. The
        // compression field stays 0 from the clearing above, which means plain uncompressed
        // pixels.
        out.bmiHeader.biHeight = height;
        out.bmiHeader.biPlanes = 1;
        out.bmiHeader.biBitCount = win::WORD(toDepth);
        rows = win::GetDIBits(dc, bitmap, 0, win::UINT(height), DIBBits(l.get()), &out, win::DIB_RGB_COLORS);
        win::DeleteObject(bitmap);
    }
    if (dc) win::DeleteDC(dc);
    if (windowDC) win::ReleaseDC(gPlayerWindow, windowDC);
    // rows is still 0 when the device context or bitmap could not be made, so this one test covers
    // those failures as well as a partial read. A result with missing rows is never handed on.
    if (rows != height) {
        DisposeHandle(result);
        return 0;
    }
    return result;
}

// A bottom-up DIB packed as the card's picture with its colour table.
int StorePicture(Handle card, uint8_t* dib, int fromDepth, int toDepth) {
    // The table is built for toDepth and passed with the same depth, so table and pixels agree. It
    // belongs to this function and is freed whether or not the store succeeds.
    Handle table = CardPaletteToCTab(gPlayerWindow, card, fromDepth, toDepth);
    if (!table) return -1;
    int result = StoreCardPictureDIB(card, dib, table, toDepth);
    DisposeHandle(table);
    return result;
}

// The nearest entry of palette for the colour at a 1-based index of the
// card's palette, again 1-based.
uint16_t NearestIndex(win::HPALETTE from, win::HPALETTE to, uint16_t index) {
    // Index 0 names no palette entry and passes through unchanged, as does an index the source
    // palette cannot supply.
    if (!index || !from || !to) return index;
    win::PALETTEENTRY e{};
    if (!win::GetPaletteEntries(from, index - 1, 1, &e)) return index;
    // Palettes count from 0 and card indexes from 1, hence the shift both ways: index 5 reads
    // entry 4, and if the nearest entry in the new palette is 9 the result is 10.
    return uint16_t(win::GetNearestPaletteIndex(to, win::RGB(e.peRed, e.peGreen, e.peBlue)) + 1);
}

void RemapField(uint8_t* record, uint32_t offset, win::HPALETTE from, win::HPALETTE to) {
    PutNative16(record + offset, NearestIndex(from, to, GetNative16(record + offset)));
}

// A colour table of this system's form: seed, flags 0, count - 1, entries
// of value 1 and 0-255 components in host order.
Handle MakeColourTable(const win::PALETTEENTRY* entries, int count) {
    // Eight header bytes plus eight for each entry: 16 colours take 136 bytes and 256 take 2056.
    // The header is written big-endian while the entries use native order, so a reader has to
    // treat the two parts differently.
    Handle table = NewHandle(8 + 8 * uint32_t(count));
    HandleLock t(table);
    if (!t) {
        if (table) DisposeHandle(table);
        return 0;
    }
    uint8_t* p = t.get();
    PutBE32(p, TickCount());
    PutBE16(p + 4, 0);
    // The last index is stored, not the count: 255 for a table of 256 colours.
    PutBE16(p + 6, uint16_t(count - 1));
    for (int i = 0; i < count; ++i) {
        uint8_t* e = p + 8 + 8 * i;
        PutNative16(e, 1);
        PutNative16(e + 2, entries[i].peRed);
        PutNative16(e + 4, entries[i].peGreen);
        PutNative16(e + 6, entries[i].peBlue);
    }
    return table;
}

// The picture stretched to width x height by nearest pixels, in memory:
// the display would reduce it to its own depth. 8, 24 and 32 bits only.
DIBHandle StretchWholePixels(const uint8_t* dib, int width, int height) {
    int bpp = DIBBitCount(dib);
    if (bpp != 8 && bpp != 24 && bpp != 32) return 0;
    return StretchDIBPixels(dib, width, height);
}

// A global packed DIB of the image library's as a DIB handle.
DIBHandle ImageToDIBHandle(const imagelib::ImageDes* image) {
    win::HGLOBAL global = 0;
    if (imagelib::imagetodib(image, &global) != imagelib::IMG_OK) return 0;
    // The library's global block is freed here whether or not a handle could be made, so the
    // caller has only the returned handle to dispose of.
    DIBHandle dib = GlobalDIBToHandle(global);
    win::GlobalFree(global);
    return dib;
}

// An 8-bit DIB of the image's colours matched to the card's palette, and
// the colour table it was matched to.
DIBHandle MatchToCardPalette(Handle card, int toDepth, const imagelib::ImageDes* image, Handle* tableOut) {
    // The source depth is given as 8, so up to 256 of the card's own colours enter the table. The
    // palette used for matching is then built from that same table, which keeps the pixel indexes
    // and the stored colour table in step.
    Handle table = CardPaletteToCTab(gPlayerWindow, card, 8, toDepth);
    if (!table) return 0;
    win::HPALETTE palette = 0;
    {
        HandleLock t(table);
        palette = t ? CTabToPalette(t.get(), GetHandlSize(table)) : 0;
    }
    DIBHandle dib = 0;
    imagelib::ImageDes matched;
    if (palette && imagelib::allocimage(&matched, image->width, image->height, 8) == imagelib::IMG_OK) {
        if (imagelib::wintovicpal(palette, &matched) == imagelib::IMG_OK &&
            imagelib::matchcolorimageex(image, &matched, 2) == imagelib::IMG_OK)
            dib = ImageToDIBHandle(&matched);
        imagelib::freeimage(&matched);
        if (dib) {
            HandleLock d(dib);
            if (d) MapDIBToPalette(d.get(), palette);
        }
    }
    if (palette) win::DeleteObject(palette);
    // Ownership of the table passes to the caller only when a DIB was made and the caller asked
    // for it. Otherwise it is freed here, and *tableOut is not written, so a caller should test
    // the DIB before using the table.
    if (dib && tableOut)
        *tableOut = table;
    else
        DisposeHandle(table);
    return dib;
}

// The picture as an image of the image library's, reduced to 256 colours
// first when asked, handed to use; failed when it cannot be read.
template <typename Result, typename Use>
Result WithLibraryImage(const uint8_t* dib, size_t size, bool reduce, Result failed, Use use) {
    // source describes the caller's own DIB and is not freed; only reduced owns pixels. The caller
    // must therefore keep the DIB locked until use has returned, and use must not keep the image
    // pointer.
    imagelib::ImageDes source, reduced;
    if (imagelib::setupimgdes(dib, size, &source) != imagelib::IMG_OK) return failed;
    if (!reduce) return use(&source);
    if (imagelib::convertrgbtopal(256, &source, &reduced) != imagelib::IMG_OK) return failed;
    Result result = use(&reduced);
    imagelib::freeimage(&reduced);
    return result;
}

// No stretching is requested here because StoreReducedPicture has already brought the pixels to
// the target size.
int ReduceToCardPalette(Handle card, const uint8_t* dib, size_t size, bool reduce) {
    return WithLibraryImage(dib, size, reduce, -1, [card](const imagelib::ImageDes* image) {
        return QuantizeToCardPalette(card, 8, image, false, 0, 0);
    });
}

// A Windows 24-bit (or 8-bit) picture stretched to width x height when
// asked, then reduced to the card's colours.
int StoreReducedPicture(Handle card, const uint8_t* dib, size_t size, bool sizeChanged, int width, int height,
                        bool reduce) {
    if (!sizeChanged) return ReduceToCardPalette(card, dib, size, reduce);
    // Stretching comes before the colours are reduced, so the reduction works on the pixels that
    // will really be stored. A failed stretch gives up before the card is touched.
    DIBHandle stretched = StretchWholePixels(dib, width, height);
    if (!stretched) return -1;
    int result = -1;
    {
        // The inner scope ends the lock before the handle is disposed of. The same pattern is used
        // throughout, and a DisposeHandle moved inside such a block would free memory that is
        // still locked.
        HandleLock s(stretched);
        if (s) result = ReduceToCardPalette(card, s.get(), GetHandlSize(stretched), reduce);
    }
    DisposeHandle(stretched);
    return result;
}

uint16_t PictureFormat(Handle card) {
    HandleLock l(card);
    // A record too short to hold the picture header reports format 0, which callers treat as not
    // being JPEG.
    return l && GetHandlSize(card) >= kCardColorTableOffset ? GetNative16(l.get() + card_record::kPicFormat) : 0;
}

// The JPEG bytes of a format 3 picture block (after its image description),
// when the block lies whole inside the card record.
bool JPEGBytes(Handle card, std::vector<uint8_t>* bytes) {
    HandleLock l(card);
    uint32_t size = GetHandlSize(card);
    if (!l || size < kCardColorTableOffset) return false;
    const uint8_t* p = l.get();
    uint32_t blockLength = GetNative32(p + card_record::kPicLength);
    uint32_t colourLength = GetNative32(p + card_record::kPicCTabLength);
    // The part of the block that is not picture data: head, colour table and an optional pad byte.
    // The sum is kept in 64 bits so that a huge stored table length cannot wrap round and pass the
    // test below.
    uint64_t fixed = uint64_t(kCardPictureHeadBytes) + colourLength +
                     ((GetNative16(p + card_record::kPicFlags) & kPictureFlagPad) ? 1 : 0);
    // With both tests passed, the block ends inside the record and the fixed part ends inside the
    // block, so the pointer and the subtraction that follow stay in range.
    if (blockLength > size - kCardPictureOffset || fixed > blockLength) return false;
    const uint8_t* data = p + kCardColorTableOffset + colourLength;
    uint32_t dataLength = uint32_t(blockLength - fixed);
    if (dataLength < 4) return false;
    // The data opens with a big-endian length for the image description, which counts its own four
    // bytes. With 1000 data bytes and a description of 100, the JPEG is the last 900 bytes. A
    // description that leaves no bytes after it is refused.
    uint32_t description = GetBE32(data);
    if (description < 4 || description >= dataLength) return false;
    bytes->assign(data + description, data + dataLength);
    return true;
}

// A format 3 picture decoded and stored as a packed picture at toDepth.
// A block that does not decode stays as it is (the card shows white).
void ConvertJPEGPicture(Handle card, int from, int to, bool sizeChanged, int width, int height) {
    // The bytes are copied out of the card first, because storing the decoded picture replaces the
    // very block they came from.
    std::vector<uint8_t> bytes;
    if (!JPEGBytes(card, &bytes)) return;
    imagelib::ImageDes image;
    if (imagelib::loadjpgfrombuffer(bytes.data(), bytes.size(), &image) != imagelib::IMG_OK) return;
    DIBHandle dib = ImageToDIBHandle(&image);
    imagelib::freeimage(&image);
    if (!dib) return;
    DIBHandle converted = 0;
    {
        HandleLock d(dib);
        // At 8 bits the picture is reduced to 256 colours, matched and stored at once. Deeper
        // targets only produce a DIB here, which is stored after the decoded one has been
        // released; RenderAtDepth scales to the target size in any case, so that route needs no
        // sizeChanged.
        if (d && to == 8) {
            StoreReducedPicture(card, d.get(), GetHandlSize(dib), sizeChanged, width, height, true);
        } else if (d && to > 8) {
            converted = RenderAtDepth(d.get(), GetHandlSize(dib), to, width, height);
        }
    }
    DisposeHandle(dib);
    if (!converted) return;
    {
        HandleLock c(converted);
        if (c) StorePicture(card, c.get(), from, to);
    }
    DisposeHandle(converted);
}

// Highest compression on save: the picture at from bits (16 with its
// bytes swapped back, 32 reduced to 24) coded as JPEG at quality 50, after
// an image description for the card size, as a block of format 3 at to.
void SavePictureAsJPEG(Handle card, int from, int to, int width, int height) {
    int storedWidth = 0, storedHeight = 0;
    StoredCardSize(card, &storedWidth, &storedHeight);
    DIBHandle dib = 0;
    // The picture is unpacked at its stored size, not the target size, since the packed rows were
    // laid out for that width. Scaling follows further down.
    if (UnpackCardPictureAt(card, &dib, storedWidth, storedHeight, from) != 0 || !dib) return;
    DIBHandle wide = 0;
    {
        HandleLock l(dib);
        if (l && DIBIsWhole(l.get(), GetHandlSize(dib))) {
            if (from == 16) {
                SwapDIB16(l.get());
                wide = Convert16To24(l.get());
            } else if (from == 32) {
                wide = Convert32To24(l.get());
            }
        }
    }
    // At these depths the unpacked DIB is dropped even when no 24-bit copy was made. That leaves
    // dib at 0, so no JPEG is coded and the card keeps its present picture.
    if (from == 16 || from == 32) {
        DisposeHandle(dib);
        dib = wide;
    }
    if (dib && (storedWidth != width || storedHeight != height)) {
        DIBHandle stretched = 0;
        {
            HandleLock l(dib);
            if (l) stretched = StretchWholePixels(l.get(), width, height);
        }
        DisposeHandle(dib);
        dib = stretched;
    }
    win::HGLOBAL jpeg = 0;
    if (dib) {
        HandleLock l(dib);
        imagelib::ImageDes image;
        if (l && imagelib::dibtoimage(l.get(), GetHandlSize(dib), &image) == imagelib::IMG_OK) {
            if (imagelib::savejpgtobuffer(&jpeg, &image, 50) != imagelib::IMG_OK) jpeg = 0;
            imagelib::freeimage(&image);
        }
    }
    DisposeHandle(dib);
    // The colour table is still stored with a JPEG picture, because the card's palette remains in
    // use for its indexed colours.
    Handle table = jpeg ? CardPaletteToCTab(gPlayerWindow, card, from, to) : 0;
    const uint8_t* bytes = jpeg ? static_cast<const uint8_t*>(win::GlobalLock(jpeg)) : nullptr;
    if (table && bytes) {
        uint32_t jpegLength = uint32_t(win::GlobalSize(jpeg));
        uint32_t tableLength = GetHandlSize(table);
        uint32_t data = uint32_t(kJPEGImageDescSize) + jpegLength;
        // An odd data length gets one extra byte: 1001 becomes 1002. The pad is passed to the
        // block head separately from the data, and JPEGBytes subtracts it again when the block's
        // flags announce it.
        uint32_t pad = data & 1;
        Handle block = NewHandle(picture_block::kHeadSize + tableLength + data + pad);
        if (block) {
            {
                HandleLock b(block), t(table);
                uint8_t* p = b.get();
                PutPictureBlockHead(p, picture_block::kFormatJPEG, GetHandlSize(block), pad, t.get(), tableLength);
                // The description follows the colour table directly and the JPEG bytes follow the
                // description, the layout JPEGBytes takes apart.
                uint8_t* d = p + picture_block::kCTab + tableLength;
                MakeJPEGImageDesc(d, width, height, from);
                std::memcpy(d + kJPEGImageDescSize, bytes, jpegLength);
            }
            // SetCardPicture inserts the contents of the block but does not take the handle over,
            // so it is freed here on success and failure alike.
            SetCardPicture(card, block, to);
            DisposeHandle(block);
        }
    }
    if (bytes) win::GlobalUnlock(jpeg);
    if (jpeg) win::GlobalFree(jpeg);
    DisposeHandle(table);
}

}  // namespace

DIBHandle ReduceDIBToCardPalette(Handle card, const uint8_t* dib, size_t size, bool reduce) {
    // With no place given for the table, MatchToCardPalette frees it itself. The card is only read
    // for its palette, and its stored picture is left alone.
    return WithLibraryImage(dib, size, reduce, DIBHandle(0), [card](const imagelib::ImageDes* image) {
        return MatchToCardPalette(card, 8, image, nullptr);
    });
}

int QuantizeToCardPalette(Handle card, int toDepth, const imagelib::ImageDes* image, bool sizeChanged, int width,
                          int height) {
    Handle table = 0;
    DIBHandle dib = MatchToCardPalette(card, toDepth, image, &table);
    if (!dib) return -1;
    if (sizeChanged) {
        DIBHandle stretched = 0;
        {
            HandleLock d(dib);
            // Stretching after the match is possible because whole pixels are repeated or dropped,
            // never blended: each result byte is still a valid index into the table made above.
            if (d) stretched = StretchWholePixels(d.get(), width, height);
        }
        DisposeHandle(dib);
        dib = stretched;
    }
    int result = -1;
    if (dib) {
        HandleLock d(dib);
        if (d) result = StoreCardPictureDIB(card, d.get(), table, toDepth);
    }
    DisposeHandle(dib);
    DisposeHandle(table);
    return result;
}

void SetConvertSizeFromCard(Handle card) {
    // A card whose size cannot be read gives an empty rectangle. gCardRect is shared state, so the
    // caller has to save it beforehand, as ConvertCardPictureOf does for 4-bit pictures.
    int width = 0, height = 0;
    StoredCardSize(card, &width, &height);
    gCardRect = win::RECT{0, 0, width, height};
}

int StoreCardPictureDIB(Handle card, uint8_t* dib, Handle colourTable, int depth) {
    // The rows are turned top-down in place for packing and turned back straight after the copy is
    // made. The second flip comes before the failure test, so the caller's DIB is bottom-up again
    // on every way out.
    FlipDIB(dib);
    DIBHandle macRows = DIBToMacRowDIB(dib);
    FlipDIB(dib);
    if (!macRows) return -1;
    int result = -1;
    {
        HandleLock m(macRows), t(colourTable);
        if (m && t) {
            // The byte count comes from the depth argument rather than from the DIB, so depth must
            // describe the pixels actually held in it.
            uint32_t length = uint32_t(MacRowBytes(depth, DIBWidth(m.get()))) * uint32_t(DIBHeight(m.get()));
            Handle block = BuildCardPictureBlock(DIBBits(m.get()), length, t.get(), GetHandlSize(colourTable));
            if (block) {
                result = SetCardPicture(card, block, depth);
                DisposeHandle(block);
            }
        }
    }
    DisposeHandle(macRows);
    return result;
}

// False only for equal depths other than 16 and 32. A stack of 8 on a screen of 8 is left alone,
// while 16 on 16 and 32 on 32 are still converted, because their pixels change form even though
// the depth does not.
bool AdaptsStackDepth(int stackDepth, int screen) {
    return !(screen == stackDepth && stackDepth != 16 && screen != 32);
}

// Object pictures follow the same reasoning: 8 to 8 and 24 to 24 need no work, while 16 to 16 and
// 32 to 32 do.
bool ConvertsObjectPictures(int from, int to) { return from != to || to == 16 || (from == 32 && to == 32); }

bool OpenConvertsObjectPictures(int stackDepth) {
    const int screen = DisplayDepth();
    return AdaptsStackDepth(stackDepth, screen) && ConvertsObjectPictures(stackDepth, screen);
}

int AdaptStackDepth(int* converted) {
    *converted = 0;
    if (!gStackHeader) return 1;
    int stackDepth = 0, width = 0, height = 0;
    {
        HandleLock h(gStackHeader);
        if (!h) return 1;
        stackDepth = GetNative16(h.get() + stack_header::kDepth);
        width = GetNative16(h.get() + stack_header::kCardWidth);
        height = GetNative16(h.get() + stack_header::kCardHeight);
    }
    // The globals take the header's values even when no conversion follows, so the rest of the
    // program sees the opened stack's depth and size either way.
    gStackDepth = int16_t(stackDepth);
    gCardWidth = int16_t(width);
    gCardHeight = int16_t(height);
    gCardRect = win::RECT{0, 0, width, height};
    int screen = DisplayDepth();
    if (!AdaptsStackDepth(stackDepth, screen)) return 1;
    // *converted ends as 1 only when the display holds less colour than the stack. A stack of 32
    // on a screen of 16 gives 1; a stack of 32 on 24 counts as the same, and a stack of 8 on 32 is
    // cleared by the next test.
    int same =
        (screen == 16 && stackDepth == 16) || (screen == 32 && stackDepth == 32) || (screen == 24 && stackDepth == 32);
    *converted = same ? 0 : 1;
    if (screen > stackDepth) *converted = 0;
    SetConvertDepth(stackDepth > screen ? screen : stackDepth);
    ConvertAllCards(stackDepth, screen, width, height);
    return 1;
}

void ConvertAllCards(int fromDepth, int toDepth, int width, int height) {
    // gCurCard is pointed at each card in turn while it is converted and put back at the end, so
    // the current card survives the walk.
    Handle current = gCurCard;
    CardIdIndexScope ids;
    int count = CountCards();
    // Cards of kind 1 wait for the second pass. They are the ones whose own picture and colour
    // table are replaced, so the cards handled in the first pass are converted while those are
    // still in their stored form.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 1; i <= count; ++i) {
            Handle card = GetCardByIndex(i);
            if (!card || GetHandlSize(card) < card_record::kMinSize) continue;
            if ((GetBkgndKind(card) == 1) != (pass == 1)) continue;
            gCurCard = card;
            int storedWidth = 0, storedHeight = 0;
            StoredCardSize(card, &storedWidth, &storedHeight);
            // Objects are scaled while the record still holds the old size, since the old size is
            // what the new one is measured against.
            if (storedWidth != width || storedHeight != height) ScaleCardObjects(card, 1);
            // A card the load saw without a graphic whose picture decodes
            // has no object picture to convert.
            const bool objects = !gCardLoadNotes.valid || size_t(i) > gCardLoadNotes.graphics.size() ||
                                 gCardLoadNotes.graphics[size_t(i - 1)];
            ConvertCardPictureOf(card, fromDepth, toDepth, width, height, objects);
            {
                // Written last for each card: ConvertCardPictureOf reads these fields again to
                // unpack the picture and to tell whether it must be stretched. Written earlier,
                // they would hide the size change and give the wrong row width.
                HandleLock l(card);
                if (l) {
                    PutNative16(l.get() + card_record::kWidth, uint16_t(width));
                    PutNative16(l.get() + card_record::kHeight, uint16_t(height));
                }
            }
            StepProgressBox();
        }
    }
    // The stack-wide depth and size change only once the whole walk is over, so during it they
    // still describe the source.
    gCurCard = current;
    gStackDepth = int16_t(toDepth);
    if (!gStackHeader) return;
    HandleLock h(gStackHeader);
    if (!h) return;
    PutNative16(h.get() + stack_header::kDepth, uint16_t(toDepth));
    PutNative16(h.get() + stack_header::kCardWidth, uint16_t(width));
    PutNative16(h.get() + stack_header::kCardHeight, uint16_t(height));
}

void ConvertCardPicture(Handle card, int from, int to, int width, int height) {
    ConvertCardPictureOf(card, from, to, width, height, true);
}

void ConvertCardPictureOf(Handle card, int from, int to, int width, int height, bool objects) {
    if (!card) return;
    // Objects are converted before the kind is tested, because cards of other kinds have objects
    // too but leave this function at the next line.
    if (objects && ConvertsObjectPictures(from, to)) ConvertObjectPictures(card, to);
    if (GetBkgndKind(card) != 1) return;
    int storedWidth = 0, storedHeight = 0;
    StoredCardSize(card, &storedWidth, &storedHeight);
    bool sizeChanged = storedWidth != width || storedHeight != height;
    bool highest = false;
    {
        HandleLock h(gStackHeader);
        highest = h && (GetNative16(h.get() + stack_header::kFlags) & stack_header::kFlagHighCompression);
    }
    // Saving above 8 bits with high compression ends here: a picture already in JPEG form is kept
    // as it is and not coded a second time, which would lose more detail. A save at 8 bits goes
    // on, and a JPEG picture is then decoded below.
    if ((highest || PictureFormat(card) == kPictureFormatJPEG) && gSaving && to > 8) {
        if (PictureFormat(card) != kPictureFormatJPEG) SavePictureAsJPEG(card, from, to, width, height);
        return;
    }
    if (PictureFormat(card) == kPictureFormatJPEG) {
        ConvertJPEGPicture(card, from, to, sizeChanged, width, height);
        return;
    }
    if (from == 4) {
        // Unpacked at its own size: 4-bit rows are read at the card rectangle.
        win::RECT saved = gCardRect;
        SetConvertSizeFromCard(card);
        ConvertCardPicture4To8(card, from, to, storedWidth, storedHeight);
        gCardRect = saved;
        return;
    }
    DIBHandle dib = 0;
    if (UnpackCardPictureAt(card, &dib, storedWidth, storedHeight, from) != 0 || !dib) return;
    DIBHandle converted = 0;
    {
        HandleLock l(dib);
        uint8_t* p = l.get();
        size_t size = GetHandlSize(dib);
        // The first branch that fits wins, so their order matters: same-depth cases precede the
        // general ones, and saving at 8 bits precedes the other 8-bit route. A DIB that is not
        // whole matches the empty branch and leaves the card unchanged. Some branches store at
        // once; the others set converted, which is stored after the chain.
        if (!p || !DIBIsWhole(p, size)) {
        } else if (from == 16 && to == 16 && !sizeChanged) {
            SwapDIB16(p);
            StorePicture(card, p, from, to);
        } else if (from == 32 && to == 32 && !sizeChanged) {
            converted = Convert32To32(p);
        } else if (to == 8 && gSaving && !gConvertingStack && (from == 16 || from == 24 || from == 32)) {
            // Saved at 8 bits: each pixel takes its own card colour back.
            DIBHandle stretched = sizeChanged && from != 16 ? StretchWholePixels(p, width, height) : 0;
            // If no stretched copy exists, whether none was needed or none could be made, the
            // unpacked DIB itself is matched.
            DIBHandle eight = ConvertTo8Bit(card, stretched ? stretched : dib);
            if (stretched) DisposeHandle(stretched);
            if (eight) {
                {
                    HandleLock e(eight);
                    if (e) StorePicture(card, e.get(), from, to);
                }
                DisposeHandle(eight);
            }
        } else if (to == 16 && (from == 24 || from == 32) && (gSaving || gConvertingStack) && !sizeChanged) {
            // With the size unchanged, pixels are converted one for one in memory, so the display
            // has no influence on what is saved or converted.
            converted = from == 24 ? Convert24To16(p) : Convert32To16(p);
        } else if (to > 8 && (from == 8 || from == 24 || (from == 32 && to != 32) || from == 16 || sizeChanged)) {
            // Through the display: the screen's pixel format at the new depth.
            DIBHandle wide = 0;
            // Pictures of 16 and 32 bits are first brought to Windows 24-bit form, as GDI would
            // misread their stored byte order; 8 and 24 bits are drawn directly. A 32-bit picture
            // staying at 32 arrives here when its size changes, since the direct branch above
            // takes only unchanged sizes.
            if (from == 16)
                wide = Convert16To24(p);
            else if (from == 32)
                wide = Convert32To24Swap(p);
            if (wide) {
                HandleLock w(wide);
                converted = w ? RenderAtDepth(w.get(), GetHandlSize(wide), to, width, height) : 0;
            } else if (from != 16 && from != 32) {
                // Not reached when widening a 16-bit or 32-bit picture failed: converted then
                // stays 0 and the card keeps its old picture.
                converted = RenderAtDepth(p, size, to, width, height);
            }
            if (wide) DisposeHandle(wide);
        } else if (to == 8 && (from == 16 || from == 24 || from == 32)) {
            // Windows 24 bits first; deep pictures are reduced to 256 colours
            // before the card's colours are matched, 16-bit ones matched at once.
            // While a stack is converted its 32-bit pictures are the screen's,
            // in the screen's byte order; a stored one is in the Macintosh's.
            DIBHandle wide = from == 16   ? Convert16To24(p)
                             : from == 32 ? (gConvertingStack ? Convert32To24(p) : Convert32To24Swap(p))
                                          : 0;
            if (wide) {
                {
                    HandleLock w(wide);
                    if (w)
                        StoreReducedPicture(card, w.get(), GetHandlSize(wide), sizeChanged, width, height, from != 16);
                }
                DisposeHandle(wide);
            } else if (from == 24) {
                StoreReducedPicture(card, p, size, sizeChanged, width, height, true);
            }
        }
    }
    DisposeHandle(dib);
    // Zero means that a branch has already stored its result or that nothing could be made; either
    // way nothing is left to store.
    if (!converted) return;
    {
        HandleLock c(converted);
        if (c) StorePicture(card, c.get(), from, to);
    }
    DisposeHandle(converted);
}

Handle CardPaletteToCTab(win::HWND, Handle card, int from, int to) {
    // The default colours are laid down first and the card's own written over the front. A 4-bit
    // card going to 8 bits gets its 16 colours in entries 0 to 15 and default colours in 16 to
    // 255, so the table is full at the new depth.
    win::PALETTEENTRY entries[256] = {};
    win::HGLOBAL defaults = MakeDefaultPalette();
    if (defaults) {
        win::HPALETTE palette = PaletteFromRecord(defaults);
        if (palette) {
            win::GetPaletteEntries(palette, 0, 256, entries);
            win::DeleteObject(palette);
        }
        win::GlobalFree(defaults);
    }
    win::HPALETTE palette = GetCardPalette(card);
    if (palette) {
        // 4 bits give 16 entries and anything from 8 bits upward gives 256.
        int n = from >= 16 ? 256 : (1 << (from > 8 ? 8 : from));
        win::GetPaletteEntries(palette, 0, win::UINT(n), entries);
        win::DeleteObject(palette);
    }
    return MakeColourTable(entries, to > 8 ? 256 : (1 << to));
}

int SetCardPicture(Handle card, Handle block, int depth) {
    uint32_t size = GetHandlSize(card);
    uint32_t oldLength = 0;
    {
        HandleLock l(card);
        if (!l || size < card_record::kPicture + card_record::kPictureHeadSize) return -1;
        oldLength = GetNative32(l.get() + card_record::kPicLength);
        // The old length comes from the record itself, so it is checked against the record's size
        // before it is used as the range to replace.
        if (oldLength > size - card_record::kPicture) return -1;
    }
    uint32_t newLength = GetHandlSize(block);
    if (ReplaceHandleRange(card, block, card_record::kPicture, oldLength) != 0) return -1;
    // The record has been resized, so it is locked afresh and no pointer from before is used.
    // Object offsets that a caller worked out earlier no longer hold if the picture's length
    // changed.
    HandleLock l(card);
    uint8_t* p = l.get();
    PutNative16(p + card_record::kDepth, uint16_t(depth));
    // The record's own length moves by the difference: with 20000 in the field, an old block of
    // 5000 and a new one of 3200, it becomes 18200. The sum is done in 64 bits so that a shrinking
    // picture is handled correctly.
    PutNative32(p + card_record::kLength,
                uint32_t(int64_t(GetNative32(p + card_record::kLength)) + newLength - oldLength));
    return 0;
}

void RemapCardColors(Handle card, win::HPALETTE palette) {
    if (!card || !palette) return;
    // A card of kind 1 takes along the cards of kind 3 that name it as owner. The recursion goes
    // one level deep, because those members do not enter this block themselves.
    if (GetBkgndKind(card) == 1) {
        uint16_t id = GetCardID(card);
        int count = CountCards();
        for (int i = 1; i <= count; ++i) {
            Handle member = GetCardByIndex(i);
            if (member && member != card && GetBkgndKind(member) == 3 && GetBkgndOwnerID(member) == id)
                RemapCardColors(member, palette);
        }
    }
    win::HPALETTE from = GetCardPalette(card);
    if (!from) return;
    uint32_t size = GetHandlSize(card);
    std::vector<uint32_t> graphics;
    {
        HandleLock l(card);
        uint8_t* c = l.get();
        // The walk does not start if the card failed to lock, and it stops at the first offset
        // where no object is found. Colour fields keep their width when rewritten, so the offsets
        // stay valid through the loop.
        for (uint32_t p = c ? GetFirstObjOffset(card) : 0; p && IsObjectAt(c, size, p);
             p = NextObjectOffset(c, size, p)) {
            uint8_t* record = c + p;
            switch (GetNative16(record)) {
            case object_record::kGraphic:
                RemapField(record, graphic_record::kFrameColour, from, palette);
                graphics.push_back(p);
                break;
            case object_record::kButton:
                RemapField(record, button_record::kTextColour, from, palette);
                RemapField(record, button_record::kFillColour, from, palette);
                // A button with an animation joins the same list. RemapGraphicPicture turns it
                // away by its type, leaving the work to RemapFrameAnimation.
                if (GetNative16(record + button_record::kActionFlags) & button_record::kActAnimation)
                    graphics.push_back(p);
                break;
            case object_record::kText: RemapField(record, field_record::kFillColour, from, palette); break;
            default: break;
            }
        }
    }
    // Pictures last, from the back: each may change the card's length.
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
        // With objects at 600, 900 and 1500, a change of length at 1500 moves nothing before it,
        // so 900 and 600 still point at their records. Going forwards, the first change would make
        // the later offsets stale.
        RemapGraphicPicture(card, *it, palette);
        RemapFrameAnimation(card, *it, palette);
    }
    win::DeleteObject(from);
}

void RemapGraphicPicture(Handle card, uint32_t objectOffset, win::HPALETTE palette) {
    uint32_t size = GetHandlSize(card);
    uint32_t pictureLength = 0;
    DIBHandle dib = 0;
    {
        HandleLock l(card);
        // The offset is tested before it is subtracted, since an offset past the end would wrap to
        // a large unsigned number and pass the size test.
        if (!l || objectOffset > size || size - objectOffset < graphic_record::kHeadSize) return;
        const uint8_t* record = l.get() + objectOffset;
        // Graphics flagged as file references are left alone, as are objects of other types.
        if (GetNative16(record) != object_record::kGraphic ||
            (GetNative16(record + object_record::kFlags) & object_record::kFlagFileRef))
            return;
        if (!GraphicPictureExtent(record, &pictureLength)) return;
        dib = GraphicToDIB(record, card);
    }
    if (!dib) return;
    Handle rows = 0;
    {
        HandleLock d(dib);
        // Only pictures of up to 8 bits hold palette indexes. Deeper ones carry their colours in
        // the pixels, so no rows are made and the record stays as it was.
        if (d && DIBBitCount(d.get()) <= 8) {
            MapDIBToPalette(d.get(), palette);
            rows = CompressDIBRows(d.get());
        }
    }
    DisposeHandle(dib);
    if (!rows) return;
    // The new picture replaces the old one in place; the mask block and what
    // follows it stay behind it.
    uint32_t newLength = GetHandlSize(rows);
    if (ReplaceHandleRange(card, rows, objectOffset + graphic_record::kHeadSize, pictureLength) == 0) {
        // The difference is signed: a picture going from 4000 bytes to 3700 gives -300. It is
        // applied to both the object's length and the card's, because walking the objects and
        // reading the card each depend on their own field.
        int64_t delta = int64_t(newLength) - int64_t(pictureLength);
        HandleLock l(card);
        uint8_t* record = l.get() + objectOffset;
        PutNative32(record + object_record::kLength,
                    uint32_t(int64_t(GetNative32(record + object_record::kLength)) + delta));
        // The new data is always in row-compressed form, whatever form the old picture had, so the
        // flag is set while the other bits are kept.
        PutNative16(record + graphic_record::kPictureFlags,
                    uint16_t(GetNative16(record + graphic_record::kPictureFlags) | graphic_record::kPictureRows));
        PutNative32(l.get() + card_record::kLength,
                    uint32_t(int64_t(GetNative32(l.get() + card_record::kLength)) + delta));
    }
    DisposeHandle(rows);
}

void RemapAllCards(win::HPALETTE palette) {
    int count = CountCards();
    // The handles need no test here, because RemapCardColors returns at once for a zero card or
    // palette.
    for (int i = 1; i <= count; ++i) RemapCardColors(GetCardByIndex(i), palette);
}
