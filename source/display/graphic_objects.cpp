/*
 * Loads and draws the graphic objects of the display list. SetUpGraphicNode turns a card record
 * into bitmaps on the node: the picture, from the record or an outside file, and, where the record
 * has one, a mask with an outline made from it. DrawGraphicObject stretches an unmasked picture
 * into the rectangle and frames it; for a masked one it makes a masked copy, colours the outline
 * in that copy and lays it over the target. The masked steps depend on set mask bits being the
 * object and the copy being black outside them.
 */
#include "display/graphic_objects.h"

#include <cstring>

#include "display/card_picture.h"
#include "display/dib_card.h"
#include "display/dib_gdi.h"
#include "display/graphic_pictures.h"
#include "display/graphic_record.h"
#include "display/palette.h"
#include "display/picture_files.h"
#include "display/show_card.h"
#include "document/card_list.h"
#include "document/object_record.h"
#include "host/alerts.h"
#include "host/file_dialogs.h"
#include "host/file_slots.h"
#include "host/player_globals.h"
#include "host/string_table.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/memory_dc.h"
#include "string_ids.h"

namespace {

// Ternary raster codes the platform has no names for.
constexpr win::DWORD kTintKeep = 0x00B8074A;       // the colour where the source is set
constexpr win::DWORD kClearWhereSet = 0x00220326;  // destination AND NOT source
constexpr unsigned kNoMemoryAlert = kStrNoMemoryForOperation;

// The shown card's palette: while a card is being shown it is not yet the
// main one, and the frame colour is one of its entries.
win::HPALETTE DrawingPalette() { return CardPalette ? CardPalette : MainPalette; }

bool BitmapSize(win::HBITMAP bitmap, int* width, int* height) {
    win::BITMAP bm;
    if (!bitmap || !win::GetObject(bitmap, sizeof bm, &bm)) return false;
    *width = bm.bmWidth;
    *height = bm.bmHeight;
    return true;
}

// Combines source into the bitmap of dest with the black brush selected.
void BlitWithBlackBrush(win::HDC dest, int x, int y, int width, int height, win::HDC source, win::DWORD rop) {
    win::HGDIOBJ oldBrush = win::SelectObject(dest, win::GetStockObject(win::BLACK_BRUSH));
    // GDI gives the 0 bits of a one-bit source the text colour and the 1 bits the background
    // colour. Set mask bits thus arrive as white and clear ones as black, which the raster codes
    // need. The colours stay set on dest; the calls here pass memory DCs.
    win::SetBkColor(dest, win::RGB(255, 255, 255));
    win::SetTextColor(dest, win::RGB(0, 0, 0));
    win::BitBlt(dest, x, y, width, height, source, 0, 0, rop);
    win::SelectObject(dest, oldBrush);
}

// Compares addresses, so record must still point into the card's current memory block.
bool Holds(Handle card, const uint8_t* record) {
    if (!card) return false;
    HandleLock l(card);
    return l && record >= l.get() && record < l.get() + GetHandlSize(card);
}

// The card whose record holds an object record: the shown card, its
// background card, or any other card of the stack.
Handle CardHolding(const uint8_t* record) {
    // The two likeliest cards come first; the scan locks the stack's cards one after another.
    if (Holds(gCurCard, record)) return gCurCard;
    Handle background = GetBackgroundCard(gCurCard);
    if (Holds(background, record)) return background;
    for (int i = 1, n = CountCards(); i <= n; ++i)
        if (Holds(GetCardByIndex(i), record)) return GetCardByIndex(i);
    return 0;
}

// The piece of an outside picture file that the graphic shows: the file
// found through the missing-file search in slot 4, loaded, the piece cut
// out; 0 when the file is not found or not loaded.
win::HBITMAP FileGraphicPicture(const uint8_t* record) {
    // In a record with the file flag, the bytes at kPicture are a reference to the file, refLength
    // long, and not picture data.
    uint32_t refLength = 0;
    if (!GraphicPictureExtent(record, &refLength) || refLength == 0) return 0;
    const int left = int16_t(GetNative16(record + graphic_record::kPieceLeft));
    const int top = int16_t(GetNative16(record + graphic_record::kPieceTop));
    const int width = int16_t(GetNative16(record + graphic_record::kBounds + 4));
    const int height = int16_t(GetNative16(record + graphic_record::kBounds + 6));
    if (width <= 0 || height <= 0 || !SetFileSlot(4, record + graphic_record::kPicture, refLength)) return 0;
    char filter[160] = {};
    GetIndString(kStrPicturesFilter, filter, 40);
    size_t n = std::strlen(filter) + 1;
    // The filter is two strings in one buffer, each with its zero. The size passed leaves out the
    // last byte, which stays 0 from the initialiser and ends the list.
    GetIndString(kStrPictureFilesPattern, filter + n, sizeof filter - n - 1);
    FileDialogRequest request;
    request.promptId = kStrFindThePicture;
    request.filter = filter;
    request.slot = 4;
    if (!FindMissingFile(&request, 4, 1)) return 0;
    char path[kSlotPathSize];
    GetSlotPath(4, sizeof path, path);
    win::HPALETTE palette = 0;
    win::HBITMAP whole = LoadPictureFile(path, gPlayerWindow, &palette, 0);
    // Only the bitmap is used, but the loader may hand back a palette as well, which has to be
    // deleted here.
    if (palette) win::DeleteObject(palette);
    if (!whole) return 0;
    const win::RECT piece{left, top, left + width, top + height};
    win::HBITMAP cut = CutOutBitmap(whole, &piece);
    win::DeleteObject(whole);
    return cut;
}

}  // namespace

// The mask is found by counting back from the record's end. With a record of 500 bytes, a mask of
// 100, 20 bytes after it and a pad of 1, it starts at 500 - 121 = 379. Use offset and length only
// on true: they are already written when the last check fails.
bool FindGraphicMaskBlock(const uint8_t* record, uint32_t* offset, uint32_t* length) {
    uint32_t recordLength = GetNative32(record + object_record::kLength);
    uint32_t maskLength = GetNative32(record + graphic_record::kMaskLength);
    uint32_t after = GetNative32(record + graphic_record::kAfterMaskLength);
    uint32_t pad = (GetNative16(record + object_record::kFlags) & object_record::kFlagPad) ? 1 : 0;
    if (!(GetNative16(record + graphic_record::kPictureFlags) & graphic_record::kPictureHasMask) || maskLength == 0)
        return false;
    // start = record length - mask length - after - pad, not before the picture.
    uint64_t taken = uint64_t(maskLength) + after + pad;
    // The sum is 64 bits wide so that large lengths in the record cannot wrap round and pass this
    // test.
    if (taken > recordLength || recordLength - taken < graphic_record::kPicture) return false;
    *offset = uint32_t(recordLength - taken);
    *length = maskLength;
    return MaskBlockIsWhole(record + *offset, maskLength);
}

// Writes mask and outline only when the record has a mask block, so the node must come in with
// those fields zero. The node then holds the bitmaps made here.
void SetUpGraphicNode(const uint8_t* record, DataBaseNode* node) {
    GraphicNodeData& g = node->graphic;
    // The record counts palette entries from 1, the node from 0: a stored 1 becomes 0.
    g.colour = uint16_t(GetNative16(record + graphic_record::kFrameColour) - 1);
    g.frameWidth = GetNative16(record + graphic_record::kFrameWidth);
    g.actionId = GetNative16(record + graphic_record::kActionID);
    g.cursorId = GetNative16(record + graphic_record::kCursorID);
    // A picture from an outside file that is not there leaves the object
    // undrawn; it still takes clicks.
    if (GetNative16(record + object_record::kFlags) & object_record::kFlagFileRef)
        g.picture = FileGraphicPicture(record);
    else
        g.picture = GraphicToBitmap(record, CardHolding(record));
    uint32_t offset = 0, length = 0;
    if (FindGraphicMaskBlock(record, &offset, &length)) {
        UnpackMask(record + offset, length, &g.mask, &g.maskX, &g.maskY);
        // With a frame width of 0 there is no outline, and DrawTintedGraphic then leaves the copy
        // as it is.
        if (g.mask && g.frameWidth) g.outline = CreateOutlineMask(g.mask, g.frameWidth);
    }
}

// Returns a new bitmap that the caller deletes, holding the source's pixels from x, y under the
// mask and black elsewhere. An unreadable mask gives 0 silently; failing to make the bitmap or its
// DCs also shows the memory alert.
win::HBITMAP CreateMaskedCopy(win::HDC hdc, win::HDC sourceDC, int x, int y, win::HBITMAP mask) {
    int width = 0, height = 0;
    if (!BitmapSize(mask, &width, &height)) return 0;
    win::HBITMAP copy = win::CreateCompatibleBitmap(hdc, width + 2, height + 2);
    bool made = false;
    if (copy) {
        win::MemoryDC work(hdc, copy, DrawingPalette());
        win::MemoryDC maskDC(hdc, mask, 0);
        if (work && maskDC) {
            win::BitBlt(work.get(), 0, 0, width, height, sourceDC, x, y, win::SRCCOPY);
            // AND with white keeps the picture's pixel, AND with black clears it. The black
            // surround is what lets DrawMaskedBitmap combine the copy with OR.
            BlitWithBlackBrush(work.get(), 0, 0, width, height, maskDC.get(), win::SRCAND);
            made = true;
        }
    }
    if (made) return copy;
    if (copy) win::DeleteObject(copy);
    char text[256];
    GetIndString(kNoMemoryAlert, text, sizeof text);
    ErrorBox(text);
    return 0;
}

// Changes bitmap itself: the pixels under the outline take the palette colour, the others stay.
// The outline is laid at the bitmap's top left corner.
void DrawTintedGraphic(win::HDC hdc, win::HBITMAP bitmap, win::HBITMAP outline, uint16_t colourIndex) {
    int width = 0, height = 0;
    if (!outline || !bitmap || !BitmapSize(outline, &width, &height)) return;
    win::HBITMAP tint = win::CreateCompatibleBitmap(hdc, width + 1, height + 1);
    win::HBRUSH brush = win::CreateSolidBrush(IndexToColorRef(colourIndex));
    {
        win::MemoryDC image(hdc, bitmap, DrawingPalette());
        win::MemoryDC edge(hdc, outline, 0);
        win::MemoryDC work(hdc, tint, DrawingPalette());
        if (tint && brush && image && edge && work) {
            win::HGDIOBJ oldBrush = win::SelectObject(work.get(), brush);
            win::HGDIOBJ oldPen = win::SelectObject(work.get(), win::GetStockObject(win::NULL_PEN));
            // The box reaches past the bitmap's edges and has no pen, so the colour fills the
            // whole area the outline covers.
            win::Rectangle(work.get(), -1, -1, width + 1, height + 1);
            win::SelectObject(work.get(), oldPen);
            win::SelectObject(work.get(), oldBrush);
            // This code keeps the destination where the outline is set and puts the brush
            // elsewhere; with the black brush, colour remains on the outline alone.
            BlitWithBlackBrush(work.get(), 0, 0, width, height, edge.get(), kTintKeep);
            // The outline's pixels must be black before the OR below, or the picture's bits would
            // mix with the frame colour.
            BlitWithBlackBrush(image.get(), 0, 0, width, height, edge.get(), kClearWhereSet);
            BlitWithBlackBrush(image.get(), 0, 0, width, height, work.get(), win::SRCPAINT);
        }
    }
    // The memory DCs ended with the block above; GDI does not delete a bitmap that is still
    // selected into a DC.
    if (brush) win::DeleteObject(brush);
    if (tint) win::DeleteObject(tint);
}

// Needs an image that is already black outside the mask, as CreateMaskedCopy makes it; other
// pixels there would be ORed into the background.
void DrawMaskedBitmap(win::HDC hdc, win::HBITMAP image, win::HBITMAP mask, int x, int y) {
    int width = 0, height = 0;
    if (!image || !BitmapSize(mask, &width, &height)) return;
    win::HBITMAP work = win::CreateCompatibleBitmap(hdc, width, height);
    {
        win::MemoryDC workDC(hdc, work, DrawingPalette());
        win::MemoryDC maskDC(hdc, mask, 0);
        win::MemoryDC imageDC(hdc, image, DrawingPalette());
        if (work && workDC && maskDC && imageDC) {
            // The background is fetched, cut out and filled in a work bitmap, so hdc changes in
            // one blit and never shows the black hole.
            win::BitBlt(workDC.get(), 0, 0, width, height, hdc, x, y, win::SRCCOPY);
            BlitWithBlackBrush(workDC.get(), 0, 0, width, height, maskDC.get(), kClearWhereSet);
            BlitWithBlackBrush(workDC.get(), 0, 0, width, height, imageDC.get(), win::SRCPAINT);
            win::BitBlt(hdc, x, y, width, height, workDC.get(), 0, 0, win::SRCCOPY);
        }
    }
    if (work) win::DeleteObject(work);
}

void DrawGraphicObject(win::HDC hdc, DataBaseNode* node) {
    GraphicNodeData& g = node->graphic;
    if (!g.picture) return;
    win::MemoryDC picture(hdc, g.picture, DrawingPalette());
    if (!picture) return;
    const win::RECT& r = node->rect;
    if (g.mask) {
        // The tint is drawn into this copy, so the node's picture stays unchanged for the next
        // drawing. This path uses the mask's size and does not stretch to the rectangle.
        win::HBITMAP copy = CreateMaskedCopy(hdc, picture.get(), 0, 0, g.mask);
        if (!copy) return;
        DrawTintedGraphic(hdc, copy, g.outline, g.colour);
        DrawMaskedBitmap(hdc, copy, g.mask, r.left, r.top);
        win::DeleteObject(copy);
        return;
    }
    int width = r.right - r.left, height = r.bottom - r.top;
    int pictureWidth = 0, pictureHeight = 0;
    if (BitmapSize(g.picture, &pictureWidth, &pictureHeight))
        win::StretchBlt(hdc, r.left, r.top, width, height, picture.get(), 0, 0, pictureWidth, pictureHeight,
                        win::SRCCOPY);
    if (g.frameWidth > 0) {
        int w = g.frameWidth;
        win::HPEN pen = win::CreatePen(win::PS_SOLID, w, IndexToColorRef(g.colour));
        win::HGDIOBJ oldPen = win::SelectObject(hdc, pen);
        // Rectangle fills its inside with the current brush; without the hollow one it would cover
        // the picture just drawn.
        win::HGDIOBJ oldBrush = win::SelectObject(hdc, win::GetStockObject(win::HOLLOW_BRUSH));
        // GDI centres the pen on the path, so the path moves inward by half the width. For w = 4,
        // i is 3: the left side is at left + 2 and the pen covers left to left + 3.
        int i = w / 2 + 1;
        win::Rectangle(hdc, r.left + i - 1, r.top + i - 1, r.left + width - i + 2, r.top + height - i + 2);
        win::SelectObject(hdc, oldBrush);
        win::SelectObject(hdc, oldPen);
        if (pen) win::DeleteObject(pen);
    }
}

// Marks the object's shape and not its picture. Without a usable mask the shape is the full
// rectangle, drawn with the pen and brush the caller has selected.
void DrawGraphicMask(win::HDC hdc, DataBaseNode* node) {
    GraphicNodeData& g = node->graphic;
    const win::RECT& r = node->rect;
    int width = 0, height = 0;
    if (g.mask && BitmapSize(g.mask, &width, &height)) {
        win::MemoryDC mask(hdc, g.mask, 0);
        // XOR flips the pixels under set mask bits: on a white one-bit bitmap the shape turns
        // black and the surround stays white.
        if (mask) win::BitBlt(hdc, r.left, r.top, width, height, mask.get(), 0, 0, win::SRCINVERT);
        return;
    }
    win::Rectangle(hdc, r.left, r.top, r.right, r.bottom);
}

void InitGraphicObjects() {}

void FreeGraphicObjects() {}
