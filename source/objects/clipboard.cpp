/*
 * Moves pictures between the system clipboard and the card, and keeps a record of the last copy in
 * gPlayerClipboard. Clipboard bytes pass through CheckClipboardDIB, which yields offsets checked
 * against the block; PlainDIB rewrites them as an uncompressed bottom-up DIB and PlainToBitmap
 * makes a display bitmap of that. DoPaste floats the result as a selection, or turns to FieldPaste
 * when there is no picture to take. The record owns its handles, so the copy functions clear it
 * before filling it again.
 */
#include "objects/clipboard.h"

#include <cstring>
#include <vector>

#include "display/dib.h"
#include "display/dib_gdi.h"
#include "display/palette.h"
#include "display/screen_bitmap.h"
#include "document/object_record.h"
#include "document/stack_conversion.h"
#include "host/alerts.h"
#include "host/mac_helpers.h"
#include "host/player_globals.h"
#include "host/window_helpers.h"
#include "objects/field_editing.h"
#include "objects/paint_text.h"
#include "objects/selection.h"
#include "objects/tool_state.h"
#include "platform/byte_order.h"
#include "platform/imagelib/imagelib.h"
#include "platform/win/controls/clipboard_images.h"
#include "platform/win/controls/clipboard.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/memory.h"
#include "string_ids.h"

PlayerClipboard gPlayerClipboard;

namespace {

constexpr uint32_t kSelectTool = 13;
constexpr uint32_t kBiRgb = 0, kBiBitfields = 3;
constexpr int kNounSize = 32;

bool HeaderSizeKnown(uint32_t size) { return size == 40 || size == 52 || size == 56 || size == 108 || size == 124; }

bool DepthKnown(int bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32; }

// A channel mask: one run of set bits inside the pixel.
bool MaskUsable(uint32_t mask, int bpp) {
    // The shift is tried only below 32 bits, since shifting a 32-bit value by 32 is undefined. At
    // 16 bits a mask of 0x1F0000 leaves 0x1F and is refused.
    if (!mask || (bpp < 32 && (mask >> bpp) != 0)) return false;
    uint32_t m = mask;
    while (!(m & 1)) m >>= 1;
    // A solid run shares no bit with itself plus one: 0x1F & 0x20 is 0, while 0x1D & 0x1E is 0x1C
    // and fails.
    return (m & (m + 1)) == 0;
}

// The mask must not be 0, or the loop never ends; MaskUsable has refused such masks earlier. 0x7E0
// gives 5.
int LowBit(uint32_t mask) {
    int n = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        ++n;
    }
    return n;
}

int MaskWidth(uint32_t mask) {
    int n = 0;
    for (mask >>= LowBit(mask); mask & 1; mask >>= 1) ++n;
    return n;
}

// Scales a channel to 0..255. Wide channels keep their top eight bits; narrow ones are stretched
// so that a full channel gives 255: a 5-bit 16 becomes 16 * 255 / 31 = 131.
uint8_t Channel(uint32_t pixel, uint32_t mask) {
    const int width = MaskWidth(mask);
    const uint32_t v = (pixel & mask) >> LowBit(mask);
    return uint8_t(width >= 8 ? v >> (width - 8) : v * 255 / ((1u << width) - 1));
}

// The DIB in the plain form the drawing layer takes: a 40-byte header, no
// compression, rows bottom-up; masked pixels become 24-bit ones.
std::vector<uint8_t> PlainDIB(const uint8_t* block, const ClipboardDIB& d) {
    // d has to come from CheckClipboardDIB on this same block, because no offset is tested again
    // here.
    const int32_t rows = d.height < 0 ? -d.height : d.height;
    const int bpp = d.bitfields ? 24 : d.bitCount;
    const uint32_t colours = bpp <= 8 ? d.colours : 0;
    const uint32_t outRow = uint32_t(DIBRowBytes(bpp, d.width));
    std::vector<uint8_t> out(40 + size_t(colours) * 4 + size_t(outRow) * size_t(rows));
    WriteDIBHeader(out.data(), d.width, rows, bpp, outRow * uint32_t(rows));
    PutLE32(out.data() + 32, colours);
    if (colours) std::memcpy(out.data() + 40, block + d.tableOffset, size_t(colours) * 4);
    uint8_t* bits = out.data() + 40 + size_t(colours) * 4;
    // Output rows run from the bottom up. For a top-down source of 10 rows, output row 0 is read
    // from source row 9.
    for (int32_t y = 0; y < rows; ++y) {
        // Row y from the bottom.
        const uint8_t* from = block + d.bitsOffset + size_t(d.height < 0 ? rows - 1 - y : y) * d.rowBytes;
        uint8_t* to = bits + size_t(y) * outRow;
        if (!d.bitfields) {
            // Without masks the depth is unchanged, so d.rowBytes equals outRow.
            std::memcpy(to, from, d.rowBytes);
            continue;
        }
        for (int32_t x = 0; x < d.width; ++x) {
            const uint32_t pixel = d.bitCount == 16 ? GetLE16(from + 2 * x) : GetLE32(from + 4 * x);
            // The masks are in the order red, green, blue, while a 24-bit DIB stores blue first.
            to[3 * x] = Channel(pixel, d.masks[2]);
            to[3 * x + 1] = Channel(pixel, d.masks[1]);
            to[3 * x + 2] = Channel(pixel, d.masks[0]);
        }
    }
    return out;
}

// A display bitmap of a plain DIB; 0 unless every row converts.
win::HBITMAP PlainToBitmap(const std::vector<uint8_t>& plain) {
    win::BITMAPINFO info;
    const size_t head = win::ReadBitmapInfo(plain.data(), plain.size(), win::DIB_RGB_COLORS, &info);
    if (!head) return 0;
    const int width = info.bmiHeader.biWidth, height = info.bmiHeader.biHeight;
    win::HDC dc = win::GetDC(gPlayerWindow);
    win::HBITMAP bitmap = dc ? win::CreateCompatibleBitmap(dc, width, height) : 0;
    if (bitmap &&
        win::SetDIBits(dc, bitmap, 0, win::UINT(height), plain.data() + head, &info, win::DIB_RGB_COLORS) != height) {
        win::DeleteObject(bitmap);
        bitmap = 0;
    }
    if (dc) win::ReleaseDC(gPlayerWindow, dc);
    return bitmap;
}

void NoMemory() {
    char text[256];
    GetIndString(kStrSelectionNoMemory, text, sizeof text);
    ErrorBox(text);
}

// The picture on the clipboard, the DIB before the bitmap; 0 when there
// is none or it cannot be had (what was wrong is told).
win::HBITMAP TakeClipboardPicture(win::HWND window, bool dib) {
    // After this line there is no early return, so the clipboard is closed on each path; left
    // open, it would be shut to other programs.
    if (!win::OpenClipboard(window)) return 0;
    win::HBITMAP picture = 0;
    if (dib) {
        win::HGLOBAL block = win::GetClipboardData(win::CF_DIB);
        const auto* bytes = block ? static_cast<const uint8_t*>(win::GlobalLock(block)) : nullptr;
        ClipboardDIB d;
        if (!bytes || CheckClipboardDIB(bytes, win::GlobalSize(block), &d) != 0) {
            AlertById(kStrBadClipboardPicture);
        } else if (!(picture = DIBToBitmap(bytes, win::GlobalSize(block)))) {
            NoMemory();
        }
        if (bytes) win::GlobalUnlock(block);
    } else {
        // The clipboard keeps its own bitmap, so the caller gets a copy that he owns.
        picture = CopyBitmap(win::HBITMAP(win::GetClipboardData(win::CF_BITMAP)));
    }
    win::CloseClipboard();
    return picture;
}

// A missing handle, a record too short for the kind or a failed lock gives 0, which CanPaste
// answers as pasteable but nameless.
uint16_t RecordKind(Handle object) {
    if (!object || GetHandlSize(object) < object_record::kKind + 2) return 0;
    HandleLock l(object);
    return l ? GetNative16(l.get() + object_record::kKind) : 0;
}

bool Noun(unsigned id, char* buffer) {
    if (buffer) GetIndString(id, buffer, kNounSize);
    return true;
}

}  // namespace

void InitClipboard() {}

// Nothing past the first four bytes is read until the header is known to fit in the block. *out is
// written only on success.
int CheckClipboardDIB(const uint8_t* block, size_t size, ClipboardDIB* out) {
    constexpr int kBad = kStrBadClipboardPicture;
    if (!block || size < 4) return kBad;
    ClipboardDIB d;
    d.headerSize = GetLE32(block);
    if (!HeaderSizeKnown(d.headerSize) || d.headerSize > size) return kBad;
    d.width = int32_t(GetLE32(block + 4));
    d.height = int32_t(GetLE32(block + 8));
    // Widened before negating, since -2147483648 has no positive 32-bit counterpart.
    const int64_t rows = d.height < 0 ? -int64_t(d.height) : d.height;
    if (!win::clipboard_images::SizeAllowed(d.width, rows)) return kBad;
    if (GetLE16(block + 12) != 1) return kBad;
    d.bitCount = GetLE16(block + 14);
    if (!DepthKnown(d.bitCount)) return kBad;
    const uint32_t compression = GetLE32(block + 16);
    d.bitfields = compression == kBiBitfields;
    if (compression != kBiRgb && !(d.bitfields && (d.bitCount == 16 || d.bitCount == 32))) return kBad;
    // Masks follow a 40-byte header, and lie inside the longer ones.
    uint64_t at = d.headerSize;
    if (d.bitfields) {
        // The three 4-byte masks behind a 40-byte header push the colour table from offset 40 to
        // 52. Longer headers hold them at offset 40 too, so one read serves both.
        if (d.headerSize == 40) at += 12;
        if (at > size) return kBad;
        for (int i = 0; i < 3; ++i) {
            d.masks[i] = GetLE32(block + 40 + 4 * size_t(i));
            if (!MaskUsable(d.masks[i], d.bitCount)) return kBad;
        }
    }
    const uint32_t used = GetLE32(block + 32);
    // No colours given means a full table: 16 at 4 bits, 256 at 8. Above 8 bits full is 0, so a
    // table is counted only if the header names one, of at most 256 entries.
    const uint32_t full = d.bitCount <= 8 ? 1u << d.bitCount : 0;
    if (used > (full ? full : 256u)) return kBad;
    d.colours = used ? used : full;
    d.tableOffset = size_t(at);
    at += uint64_t(d.colours) * 4;
    d.rowBytes = uint32_t(DIBRowBytes(d.bitCount, d.width));
    // Added up in 64 bits so that large sizes cannot wrap and pass. A plain 24-bit picture of 100
    // x 50 has rows of 300 bytes and needs 40 + 15000.
    if (!d.rowBytes || at + uint64_t(d.rowBytes) * uint64_t(rows) > size) return kBad;
    d.bitsOffset = size_t(at);
    if (out) *out = d;
    return 0;
}

win::HBITMAP DIBToBitmap(const uint8_t* packedDib, size_t size) {
    ClipboardDIB d;
    if (CheckClipboardDIB(packedDib, size, &d) != 0) return 0;
    return PlainToBitmap(PlainDIB(packedDib, d));
}

// The old bitmap is deleted only once its replacement exists, so after a failure at any step
// *bitmap is still the caller's original.
void MatchPastedColors(win::HBITMAP* bitmap) {
    const int convert = GetConvertDepth();
    if (!bitmap || !*bitmap || GetScreenDepth() == 8 || convert <= 0 || convert > 8) return;
    // At the display's depth, then as 24-bit colours for the reduction.
    DIBHandle colours = BitmapToDIBHandle(*bitmap, 24, MainPalette);
    if (!colours) return;
    imagelib::ImageDes source, reduced;
    win::HGLOBAL made = 0;
    {
        HandleLock l(colours);
        const win::HPALETTE table = CardPalette ? CardPalette : MainPalette;
        if (l && imagelib::setupimgdes(l.get(), GetHandlSize(colours), &source) == imagelib::IMG_OK &&
            imagelib::allocimage(&reduced, source.width, source.height, 8) == imagelib::IMG_OK) {
            if (imagelib::wintovicpal(table, &reduced) == imagelib::IMG_OK &&
                imagelib::matchcolorimageex(&source, &reduced, 3) == imagelib::IMG_OK)
                imagelib::imagetodib(&reduced, &made);
            imagelib::freeimage(&reduced);
        }
    }
    DisposeHandle(colours);
    if (!made) return;
    win::HBITMAP matched = 0;
    if (const auto* p = static_cast<const uint8_t*>(win::GlobalLock(made))) {
        matched = DIBToBitmap(p, win::GlobalSize(made));
        win::GlobalUnlock(made);
    }
    win::GlobalFree(made);
    if (!matched) return;
    win::DeleteObject(*bitmap);
    *bitmap = matched;
}

void DoPaste(win::HWND window) {
    auto& c = gPlayerClipboard;
    const bool bitmap = win::IsClipboardFormatAvailable(win::CF_BITMAP);
    const bool dib = win::IsClipboardFormatAvailable(win::CF_DIB);
    const bool own = c.privateFormat && win::IsClipboardFormatAvailable(c.privateFormat);
    if ((bitmap || dib) && !own) {
        // The tool changes only once there is a picture to float.
        win::HBITMAP picture = TakeClipboardPicture(window, dib);
        if (!picture) return;
        MatchPastedColors(&picture);
        win::BITMAP bm;
        if (!win::GetObject(picture, sizeof bm, &bm)) {
            win::DeleteObject(picture);
            return;
        }
        // A picture still floating is put down first.
        CommitSelection(window);
        // Read before SetCurrentTool replaces it, so that the selection can later return to this
        // tool.
        const uint32_t before = GetCurrentTool();
        SetCurrentTool(kSelectTool);
        int width = 0, height = 0, depth = 0;
        GetScreenSize(&width, &height, &depth);
        // Centred on the screen: a picture 200 wide on a screen of 640 gets x = 220, and one wider
        // than the screen a negative x.
        BeginFloatingPicture(picture, (width - bm.bmWidth) / 2, (height - bm.bmHeight) / 2);
        if (before != kSelectTool) SetSelectionReturnTool(before);
        return;
    }
    if (!FieldPaste(window) && own) SetCurrentTool(c.tool);
}

int CanPaste(char* buffer) {
    if (buffer) buffer[0] = 0;
    if (win::IsClipboardFormatAvailable(win::CF_BITMAP) || win::IsClipboardFormatAvailable(win::CF_DIB)) return 1;
    const bool text = win::IsClipboardFormatAvailable(win::CF_TEXT);
    if (text && (GetActiveField() || IsTextToolActive())) return 1;
    const auto& c = gPlayerClipboard;
    if (!c.privateFormat || !win::IsClipboardFormatAvailable(c.privateFormat)) return 0;
    switch (c.kind) {
    case kClipNothing:
        // Clipboard text with an active field was answered above, so what counts here is a styled
        // scrap.
        if (GetActiveField() && (text || GetPasteMenuNoun(nullptr))) Noun(kStrTextNoun, buffer);
        return buffer && buffer[0] ? 1 : 0;
    case kClipPicture:
    case kClipMasked: return 1;
    case kClipObject:
        switch (RecordKind(c.object)) {
        case object_record::kGraphic: return Noun(kStrGraphicNoun, buffer);
        case object_record::kButton: return Noun(kStrButtonNoun, buffer);
        case object_record::kText: return Noun(kStrTextFieldNoun, buffer);
        default: return 1;
        }
    case kClipCard: return Noun(kStrCardNoun, buffer);
    default: return 0;
    }
}

int CopyPictureToClipboard(win::HBITMAP bitmap, int x, int y) {
    ClearPlayerClipboard();
    // The clipboard takes over a bitmap it accepts, so it is given a copy and the caller keeps his
    // own.
    win::HBITMAP copy = CopyBitmap(bitmap);
    if (!copy) return 0;
    int taken = 0;
    if (win::OpenClipboard(gPlayerWindow)) {
        win::EmptyClipboard();
        if (win::HGLOBAL packed = BitmapToDIB(bitmap)) taken = win::SetClipboardData(win::CF_DIB, packed) != 0;
        // One accepted format is enough. The call stands before the || so that the bitmap is
        // offered even when the DIB was taken.
        taken = (win::SetClipboardData(win::CF_BITMAP, copy) != 0) || taken;
        win::CloseClipboard();
    } else {
        win::DeleteObject(copy);
    }
    auto& c = gPlayerClipboard;
    c.kind = kClipPicture;
    c.tool = GetCurrentTool();
    c.positionX = x;
    c.positionY = y;
    c.dib = BitmapToDIB(bitmap);
    return taken;
}

// Picture, mask and outline go into the record alone, as copies; the system clipboard is left
// empty.
void CopyMaskedToClipboard(win::HBITMAP bitmap, win::HBITMAP mask, win::HBITMAP outline, int x, int y) {
    ClearPlayerClipboard();
    auto& c = gPlayerClipboard;
    c.kind = kClipMasked;
    c.tool = GetCurrentTool();
    c.dib = BitmapToDIB(bitmap);
    c.maskBitmap = CopyBitmap(mask);
    c.outlineBitmap = CopyBitmap(outline);
    c.maskX = x;
    c.maskY = y;
}

void ClearPlayerClipboard() {
    if (win::OpenClipboard(gPlayerWindow)) {
        win::EmptyClipboard();
        win::CloseClipboard();
    }
    auto& c = gPlayerClipboard;
    if (c.dib) win::GlobalFree(c.dib);
    SafeDeleteObject(c.maskBitmap);
    SafeDeleteObject(c.outlineBitmap);
    if (c.object) DisposeHandle(c.object);
    // Zeroed so that a second clear frees nothing twice. The tool and the positions keep their old
    // values, which mean nothing under kClipNothing.
    c.dib = 0;
    c.maskBitmap = c.outlineBitmap = 0;
    c.object = 0;
    c.kind = kClipNothing;
    DisposeStyledScrap();
}

void CopyObjectToClipboard(uint32_t) {}

uint16_t PastedObjectActionId(uint16_t, uint16_t) { return 0; }

// Unlike ClearPlayerClipboard, this leaves the system clipboard and the styled scrap alone, and
// returns each field of the record to its default.
void ResetClipboardState() {
    auto& c = gPlayerClipboard;
    if (c.dib) win::GlobalFree(c.dib);
    SafeDeleteObject(c.maskBitmap);
    SafeDeleteObject(c.outlineBitmap);
    if (c.object) DisposeHandle(c.object);
    c = PlayerClipboard{};
}
