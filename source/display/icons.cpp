/*
 * Turns icon data into checked image descriptions, draws them with GDI raster operations, and runs
 * a modal dialog in which the user picks an icon. Drawing goes from a handle through
 * ReadIconImage, which tests the extents against the data's size, to temporary bitmaps that are
 * deleted after the blits. The dialog procedure and its helpers share one fixed-size list block
 * plus the selection, scroll position and source kept beside it. When the dialog ends, the picked
 * icon is copied out before the list is emptied. AddIconToStack works from that copy and the
 * recorded source, so it belongs after a successful RunIconPicker and before the next run or
 * reset.
 */
#include "display/icons.h"
#include "display/display_state.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "display/dib.h"
#include "display/palette.h"
#include "document/resource_store.h"
#include "document/stack_resources.h"
#include "host/file_dialogs.h"
#include "host/file_slots.h"
#include "host/string_table.h"
#include "host/window_helpers.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/memory_dc.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

namespace {

// With a 6-byte directory head and 16-byte entries, the first image's offset is read at byte 6 +
// 12 = 18.
constexpr uint32_t kIconDirHead = 6, kIconDirEntry = 16, kEntryOffset = 12;
constexpr uint32_t kInfoHeaderSize = 40;
// Far beyond any icon; keeps a stack's claim from making huge work bitmaps.
constexpr int32_t kMaxIconSide = 4096;

// Rows are padded to 4 bytes: 33 one-bit pixels give (33 + 31) / 32 = 2 words, so 8 bytes. The
// product is taken in 64 bits so that it cannot wrap before the division.
uint32_t RowBytes(int32_t width, uint32_t bits) { return uint32_t(((uint64_t(width) * bits + 31) / 32) * 4); }

// Subtracting from size, once start is known not to exceed it, avoids a sum start + length that
// could wrap. An empty range that starts exactly at the end fits.
bool Fits(uint64_t start, uint64_t length, uint32_t size) { return start <= size && length <= size - start; }

// The icon's mask as a one-bit device bitmap: rows top-down, 16-bit aligned.
win::HBITMAP MakeMaskBitmap(const IconImage& icon) {
    // CreateBitmap takes rows padded to 2 bytes while the stored mask pads to 4. At width 40 that
    // is 6 bytes against 8, so only the first 6 bytes of each stored row are copied.
    uint32_t rowBytes = uint32_t((icon.width + 15) / 16) * 2;
    std::vector<uint8_t> rows(size_t(rowBytes) * icon.height);
    uint32_t copy = rowBytes < icon.maskRowBytes ? rowBytes : icon.maskRowBytes;
    // The stored rows run bottom-up, so the top row of the bitmap comes from the last stored row.
    for (int32_t y = 0; y < icon.height; ++y)
        std::memcpy(&rows[size_t(y) * rowBytes], icon.mask + size_t(icon.height - 1 - y) * icon.maskRowBytes, copy);
    return win::CreateBitmap(icon.width, icon.height, 1, 1, rows.data());
}

// Compares the three colour bytes and ignores the fourth. An empty table has no black entry.
bool HasBlackEntry(const IconImage& icon) {
    for (uint32_t i = 0; i < icon.colours; ++i) {
        const uint8_t* e = icon.table + 4 * i;
        if (e[0] == 0 && e[1] == 0 && e[2] == 0) return true;
    }
    return false;
}

// Four-bit pixels that name no colour of the table are shown in its last
// colour instead of whatever the device would make of them.
void ClampNibbles(const IconImage& icon, std::vector<uint8_t>* pixels) {
    // Needs between 1 and 16 colours, which MakeColourBitmap checks first; with 0 the subtraction
    // would wrap to 255. With 3 colours last is 2, so a byte 0x71 becomes 0x21.
    uint8_t last = uint8_t(icon.colours - 1);
    for (uint8_t& b : *pixels) {
        uint8_t hi = uint8_t(b >> 4), lo = uint8_t(b & 15);
        if (hi > last) hi = last;
        if (lo > last) lo = last;
        b = uint8_t((hi << 4) | lo);
    }
}

// Gives a bitmap compatible with hdc, which the caller must delete. The positive height tells GDI
// that the rows are bottom-up, as they are stored, so the pixels need no flipping here, unlike the
// mask.
win::HBITMAP MakeColourBitmap(win::HDC hdc, const IconImage& icon) {
    win::BITMAPINFO info;
    info.bmiHeader.biWidth = icon.width;
    info.bmiHeader.biHeight = icon.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = icon.bitsPerPixel;
    info.bmiHeader.biCompression = 0;
    // An 8-bit pixel can name at most 256 colours, so a larger claimed table is cut there before
    // it is copied into info.
    uint32_t entries = icon.colours < 256 ? icon.colours : 256;
    if (icon.bitsPerPixel <= 8) {
        info.bmiHeader.biClrUsed = entries;
        for (uint32_t i = 0; i < entries; ++i) {
            const uint8_t* e = icon.table + 4 * i;
            info.bmiColors[i] = win::RGBQUAD{e[0], e[1], e[2], 0};
        }
    }
    size_t imageBytes = size_t(icon.imageRowBytes) * icon.height;
    const uint8_t* bits = icon.image;
    std::vector<uint8_t> clamped;
    // Only a short four-bit table that contains black gets the clamping. It is done on a copy
    // because icon.image points into the icon's own data, which drawing must leave unchanged.
    if (icon.bitsPerPixel == 4 && icon.colours > 0 && icon.colours < 16 && HasBlackEntry(icon)) {
        clamped.assign(icon.image, icon.image + imageBytes);
        ClampNibbles(icon, &clamped);
        bits = clamped.data();
    }
    return win::CreateDIBitmap(hdc, &info.bmiHeader, win::CBM_INIT, bits, &info, win::DIB_RGB_COLORS);
}

// Calls f with the icon's first image while the handle is locked; false
// when there is none to draw.
template <typename F>
bool WithIconImage(Handle icon, F f) {
    if (!icon) return false;
    HandleLock l(icon);
    // The image's pointers lead into the locked block, so f must not keep them after it returns.
    IconImage image;
    if (!l || !ReadIconImage(l.get(), GetHandlSize(icon), &image)) return false;
    f(image);
    return true;
}

}  // namespace

// The result is a copy independent of the resource file, and the caller disposes of it. A missing
// resource or a failed copy gives 0.
Handle GetIconResource(uint16_t id) {
    Handle resource = GetResource(kIconType, id);
    if (!resource) return 0;
    Handle copy = resource;
    // HandToHand replaces the handle in copy with a duplicate, so the resource itself can be
    // released on both paths.
    if (HandToHand(&copy) != 0) copy = 0;
    ReleaseResource(resource);
    return copy;
}

// Accepts only directory type 1 (icons) with at least one entry and a directory that lies wholly
// inside the data. The returned offset is not checked against size, so callers test it with Fits
// before reading there. offset may be null when only the yes or no matters.
int FindIconImage(const uint8_t* iconData, uint32_t size, uint32_t* offset) {
    if (!iconData || size < kIconDirHead) return 0;
    if (GetLE16(iconData + 2) != 1) return 0;
    uint16_t count = GetLE16(iconData + 4);
    if (count == 0 || !Fits(kIconDirHead, uint64_t(count) * kIconDirEntry, size)) return 0;
    if (offset) *offset = GetLE32(iconData + kIconDirHead + kEntryOffset);
    return 1;
}

// Expects the header, colour table, image rows and mask rows one after another, and a height that
// counts the image alone. out is filled only after all checks pass, and its pointers stay inside
// iconData, which must outlive them.
bool ReadIconImage(const uint8_t* iconData, uint32_t size, IconImage* out) {
    uint32_t offset = 0;
    if (!FindIconImage(iconData, size, &offset) || !Fits(offset, kInfoHeaderSize, size)) return false;
    const uint8_t* h = iconData + offset;
    uint32_t headerSize = GetLE32(h);
    int32_t width = int32_t(GetLE32(h + 4)), height = int32_t(GetLE32(h + 8));
    uint16_t bits = GetLE16(h + 14);
    if (headerSize < kInfoHeaderSize || !Fits(offset, headerSize, size)) return false;
    // A stored size with its top bit set turns negative in the cast and is refused here too. The
    // upper limit also keeps the row sizes computed below within 32 bits.
    if (width <= 0 || height <= 0 || width > kMaxIconSide || height > kMaxIconSide) return false;
    // Only uncompressed pixels have the fixed row length on which the mask's position depends.
    if (GetLE32(h + 16) != 0) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    uint32_t colours = InfoHeaderNumColors(h);
    // The positions are summed in 64 bits so a huge offset or colour count cannot wrap into range.
    // For a 32 by 32 four-bit icon with 16 colours and a 40-byte header at 22, the table is at 62,
    // the image at 62 + 64 = 126, the mask at 126 + 512 = 638, and the data ends at 766.
    uint64_t table = uint64_t(offset) + headerSize;
    uint64_t image = table + uint64_t(colours) * 4;
    uint32_t imageRow = RowBytes(width, bits), maskRow = RowBytes(width, 1);
    uint64_t mask = image + uint64_t(imageRow) * uint32_t(height);
    if (!Fits(table, uint64_t(colours) * 4, size) || !Fits(image, uint64_t(imageRow) * uint32_t(height), size) ||
        !Fits(mask, uint64_t(maskRow) * uint32_t(height), size))
        return false;
    out->width = width;
    out->height = height;
    out->bitsPerPixel = bits;
    out->colours = colours;
    out->header = h;
    out->table = iconData + table;
    out->image = iconData + image;
    out->mask = iconData + mask;
    out->imageRowBytes = imageRow;
    out->maskRowBytes = maskRow;
    return true;
}

// Packs the height in the high word and the width in the low word: 32 by 32 gives 0x00200020.
// Neither side can be 0 in an accepted image, so 0 means there is nothing to draw, and
// DrawIconGrid leaves such a cell blank.
uint32_t GetIconSize(Handle icon) {
    uint32_t result = 0;
    WithIconImage(icon, [&](const IconImage& image) {
        result = (uint32_t(image.height) << 16) | (uint32_t(image.width) & 0xFFFF);
    });
    return result;
}

// Draws in two steps: the mask is ANDed onto the target to blacken the icon's shape, then the
// colours are ORed into it. Mask bits of 1 mark transparent pixels.
void DrawIconImage(win::HDC hdc, Handle icon, int x, int y) {
    if (!hdc) return;
    WithIconImage(icon, [&](const IconImage& image) {
        win::HBITMAP mask = MakeMaskBitmap(image);
        win::HBITMAP colour = MakeColourBitmap(hdc, image);
        {
            // The inner block ends the memory DCs before the bitmaps are deleted below, since GDI
            // will not delete a bitmap that is still selected into a DC.
            win::MemoryDC maskDC(hdc, mask, MainPalette), colourDC(hdc, colour, MainPalette);
            if (mask && colour && maskDC && colourDC) {
                // In a blit from a one-bit bitmap, 1 bits take the target's background colour and
                // 0 bits its text colour. White for 1 leaves the target as it was under SRCAND,
                // and black for 0 clears the shape.
                win::COLORREF oldBk = win::SetBkColor(hdc, win::RGB(255, 255, 255));
                win::COLORREF oldText = win::SetTextColor(hdc, win::RGB(0, 0, 0));
                win::BitBlt(hdc, x, y, image.width, image.height, maskDC.get(), 0, 0, win::SRCAND);
                // The colours are swapped here so that the same mask blackens the colour bitmap
                // outside the shape. Without this, stray colours in the transparent area would be
                // ORed onto the background.
                win::SetBkColor(colourDC.get(), win::RGB(0, 0, 0));
                win::SetTextColor(colourDC.get(), win::RGB(255, 255, 255));
                win::BitBlt(colourDC.get(), 0, 0, image.width, image.height, maskDC.get(), 0, 0, win::SRCAND);
                win::BitBlt(hdc, x, y, image.width, image.height, colourDC.get(), 0, 0, win::SRCPAINT);
                win::SetBkColor(hdc, oldBk);
                win::SetTextColor(hdc, oldText);
            }
        }
        // Either bitmap may exist without the other when one creation failed, so each is tested on
        // its own.
        if (mask) win::DeleteObject(mask);
        if (colour) win::DeleteObject(colour);
    });
}

// MERGEPAINT ORs the inverted source onto the target. With black text on a white background the
// mask's 0 bits become white, so the icon's shape is painted white and the rest stays. The text
// and background colours are those already set in hdc.
void DrawIconMask(win::HDC hdc, Handle icon, int x, int y) {
    if (!hdc) return;
    WithIconImage(icon, [&](const IconImage& image) {
        win::HBITMAP mask = MakeMaskBitmap(image);
        {
            win::MemoryDC maskDC(hdc, mask, MainPalette);
            if (mask && maskDC) win::BitBlt(hdc, x, y, image.width, image.height, maskDC.get(), 0, 0, win::MERGEPAINT);
        }
        if (mask) win::DeleteObject(mask);
    });
}

// ---- The icon picker ----------------------------------------------------------

namespace {

// An entry holds a length-prefixed name in bytes 0 to 13, the icon's handle in 14 to 17 and its id
// in 18 and 19, both low byte first. The block has room for 20000 / 20 = 1000 entries.
constexpr uint32_t kEntrySize = 20, kEntryHandle = 14, kEntryId = 18;
constexpr uint32_t kListBytes = 20000;
constexpr int kMaxEntries = int(kListBytes / kEntrySize);
constexpr int kColumns = 5, kRows = 3, kCell = 64, kIconRoom = 62;
constexpr int kGridWidth = kColumns * kCell, kGridHeight = kRows * kCell;
// The scroll bar's notification codes.
constexpr int kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3, kThumbPosition = 4, kThumbTrack = 5;
// The file dialog fills this slot and ReadIconFile later reads from it, so both must use the same
// number.
constexpr int kIconFileSlot = 4;

// One block, allocated when the dialog first opens and reused until DisposeIconPicker.
Handle gIconList = 0;
int gIconCount = 0;
// An index into the list, or -1 when nothing is selected.
int gIconSelected = -1;
// The index shown in the top left cell; it stays a multiple of kColumns so that rows line up.
int gIconFirstShown = 0;
int gIconSource = 0;
uint16_t gPickerCurrentId = 0;
// The choice is kept apart from the list, which is emptied before the dialog closes.
Handle gPickerChosen = 0;
uint16_t gPickerChosenId = 0;
int gPickerChosenSource = 0;

uint8_t* EntryAt(uint8_t* list, int index) { return list + uint32_t(index) * kEntrySize; }

// Gives 0 for an index outside the list as well as for an entry whose icon has not been loaded.
Handle EntryIcon(int index) {
    HandleLock l(gIconList);
    return l && index >= 0 && index < gIconCount ? GetLE32(EntryAt(l.get(), index) + kEntryHandle) : 0;
}

uint16_t EntryId(int index) {
    HandleLock l(gIconList);
    return l && index >= 0 && index < gIconCount ? GetLE16(EntryAt(l.get(), index) + kEntryId) : 0;
}

// Does not check index against gIconCount, because AddEntry stores the icon in the next slot
// before counting it. A handle already in the entry is overwritten without being disposed of.
void SetEntryIcon(int index, Handle icon) {
    HandleLock l(gIconList);
    if (!l) return;
    uint8_t* e = EntryAt(l.get(), index);
    for (int i = 0; i < 4; ++i) e[kEntryHandle + i] = uint8_t(icon >> (8 * i));
}

// The icons must go before the block is zeroed and the count reset, since EntryIcon needs both to
// find them.
void FreeListedIcons() {
    for (int i = 0; i < gIconCount; ++i)
        if (Handle h = EntryIcon(i)) DisposeHandle(h);
    if (HandleLock l{gIconList}) std::memset(l.get(), 0, kListBytes);
    gIconCount = 0;
    gIconSelected = -1;
    gIconFirstShown = 0;
}

// Appends an entry (the list stops at its room); the icon then belongs to it.
bool AddEntry(const uint8_t* name, Handle icon, uint16_t id) {
    // On false the icon still belongs to the caller, which has to dispose of it as
    // ListCurrentFileIcons does.
    if (gIconCount >= kMaxEntries) return false;
    {
        HandleLock l(gIconList);
        if (!l) return false;
        uint8_t* e = EntryAt(l.get(), gIconCount);
        std::memset(e, 0, kEntrySize);
        // name[0] is the length, so the string takes one byte more. The copy stops at 14 bytes so
        // that a long name cannot run into the handle field.
        if (name) std::memcpy(e, name, std::min<size_t>(name[0] + 1u, kEntryHandle));
        e[kEntryId] = uint8_t(id);
        e[kEntryId + 1] = uint8_t(id >> 8);
    }
    SetEntryIcon(gIconCount, icon);
    ++gIconCount;
    return true;
}

// Every icon of the current resource file, copied and detached.
void ListCurrentFileIcons() {
    // Resource indexes start at 1.
    int n = CountResources(kIconType);
    for (int i = 1; i <= n && gIconCount < kMaxEntries; ++i) {
        Handle resource = GetIndResource(kIconType, i);
        if (!resource) continue;
        uint32_t type = 0;
        uint16_t id = 0;
        uint8_t name[256] = {};
        GetResInfo(resource, &type, &id, name, nullptr);
        // The list keeps duplicates so its icons survive the release of the resource and the
        // closing of the samples file.
        Handle copy = resource;
        if (HandToHand(&copy) != 0) copy = 0;
        ReleaseResource(resource);
        if (copy && !AddEntry(name, copy, id)) DisposeHandle(copy);
    }
}

// False means the samples file could not be opened; a file without icons still gives true with an
// empty list.
bool ListSamples() {
    int ref = OpenSamplesFile();
    if (!ref) return false;
    ListCurrentFileIcons();
    CloseResFile(ref);
    return true;
}

// Loads the file's data only once its entry has been accepted in EndPicker. If the read fails the
// entry gets 0, and the picker then ends without an icon.
void ReadIconFile(int index) {
    Handle file = 0;
    if (ReadSlotFile(kIconFileSlot, &file, 0) != 0) file = 0;
    if (file) {
        HandleLock l(file);
        uint32_t offset = 0;
        uint32_t size = GetHandlSize(file);
        // Icon files give twice the image's height: the mask's rows count too.
        if (l && FindIconImage(l.get(), size, &offset) && Fits(offset, kInfoHeaderSize, size)) {
            // The height is at byte 8 of the image's header. A stored 64 becomes 32, the form in
            // which ReadIconImage finds the mask directly after the image rows.
            uint8_t* height = l.get() + offset + 8;
            uint32_t half = GetLE32(height) / 2;
            for (int i = 0; i < 4; ++i) height[i] = uint8_t(half >> (8 * i));
        }
    }
    SetEntryIcon(index, file);
}

// Relies on the source buttons having consecutive ids from samples to file.
void CheckSource(win::HWND dialog, int source) {
    for (int id = kIconSourceSamples; id <= kIconSourceFile; ++id)
        win::SendDlgItemMessage(dialog, id, win::BM_SETCHECK, id == source ? win::BST_CHECKED : 0, 0);
}

// Replaces the list and so clears the selection and scroll position. It does not repaint; the
// command handler draws the grid afterwards. Cancelling the file dialog leaves the list empty with
// the file source checked.
void ListSource(win::HWND dialog, int source) {
    FreeListedIcons();
    gIconSource = source;
    if (source == kIconSourceSamples) {
        ListSamples();
    } else if (source == kIconSourceStack) {
        ListCurrentFileIcons();
    } else if (source == kIconSourceFile) {
        char filter[96] = {};
        GetIndString(kStrIconFilesFilter, filter, 64);
        size_t at = std::strlen(filter) + 1;
        // A dialog filter is a description and a pattern, each ended by a zero, with one more zero
        // after the pair. The 7 bytes are the five characters, the written zero and the literal's
        // own.
        std::memcpy(filter + at, "*.ICO\0", 7);
        FileDialogRequest request;
        request.promptId = kStrSelectAnIconFile;
        request.filter = filter;
        request.slot = kIconFileSlot;
        if (GetFileDialog(dialog, &request)) {
            uint8_t name[16] = {};
            const char* fileName = gFileSlots[kIconFileSlot].name;
            // At most 13 characters are taken, which with the length byte fill the 14-byte name
            // field.
            size_t n = std::min<size_t>(std::strlen(fileName), kEntryHandle - 1);
            name[0] = uint8_t(n);
            std::memcpy(name + 1, fileName, n);
            // The entry starts without an icon, so its cell shows blank until the file is read on
            // OK.
            AddEntry(name, 0, 0);
        }
    }
    CheckSource(dialog, source);
}

// Converts screen coordinates to the dialog's client coordinates, which both mouse messages and
// MoveWindow on its controls use. A missing control gives an empty rectangle.
win::RECT ControlRect(win::HWND dialog, int id) {
    win::RECT r{};
    win::HWND control = win::GetDlgItem(dialog, id);
    if (!control) return r;
    win::GetWindowRect(control, &r);
    win::POINT a{r.left, r.top}, b{r.right, r.bottom};
    win::ScreenToClient(dialog, &a);
    win::ScreenToClient(dialog, &b);
    return win::RECT{a.x, a.y, b.x, b.y};
}

// The highest row that may stand at the top. 16 icons fill 4 rows, one more than is visible,
// giving 1; 15 icons fill exactly 3 and give 0.
int ScrollRange() {
    int rows = (gIconCount + kColumns - 1) / kColumns;
    return rows >= kRows + 1 ? rows - kRows : 0;
}

void DrawIconGrid(win::HWND dialog) {
    win::HWND grid = win::GetDlgItem(dialog, kIconGrid);
    win::HDC dc = win::GetDC(grid);
    if (!dc) return;
    win::RECT all{0, 0, kGridWidth, kGridHeight};
    win::FillRect(dc, &all, win::HBRUSH(win::GetStockObject(win::WHITE_BRUSH)));
    for (int cell = 0; cell < kColumns * kRows; ++cell) {
        int index = gIconFirstShown + cell;
        int left = (cell % kColumns) * kCell, top = (cell / kColumns) * kCell;
        // Unselected cells get a white frame, and the two nested rectangles make the selected
        // cell's black border two pixels thick.
        win::HBRUSH frame =
            win::HBRUSH(win::GetStockObject(index == gIconSelected ? win::BLACK_BRUSH : win::WHITE_BRUSH));
        for (int inset = 0; inset < 2; ++inset) {
            win::RECT r{left + inset, top + inset, left + kCell - inset, top + kCell - inset};
            win::FrameRect(dc, &r, frame);
        }
        uint32_t size = index < gIconCount ? GetIconSize(EntryIcon(index)) : 0;
        if (!size) continue;
        // Large icons are cropped, not scaled. A width of 32 starts 16 pixels into the cell; a
        // width of 100 counts as 62, starts 1 pixel in and is cut off by the clip rectangle.
        int width = std::min(int(size & 0xFFFF), kIconRoom), height = std::min(int(size >> 16), kIconRoom);
        // Clip rectangles only ever intersect, so without the restore the next cell's clip would
        // be empty.
        int saved = win::SaveDC(dc);
        win::IntersectClipRect(dc, left + 1, top + 1, left + kCell - 1, top + kCell - 1);
        DrawIconImage(dc, EntryIcon(index), left + (kCell - width) / 2, top + (kCell - height) / 2);
        win::RestoreDC(dc, saved);
    }
    win::ReleaseDC(grid, dc);
}

void LayOutPicker(win::HWND dialog) {
    win::RECT grid = ControlRect(dialog, kIconGrid);
    int barWidth = win::GetSystemMetrics(win::SM_CXVSCROLL);
    win::MoveWindow(win::GetDlgItem(dialog, kIconGrid), grid.left, grid.top, kGridWidth, kGridHeight, win::FALSE);
    win::MoveWindow(win::GetDlgItem(dialog, kIconScrollBar), grid.left + kGridWidth, grid.top, barWidth, kGridHeight,
                    win::FALSE);
    int buttonsLeft = grid.left + kGridWidth + barWidth + 8;
    int right = buttonsLeft;
    // The buttons keep their heights and tops and are only moved to the right of the scroll bar;
    // right ends up at the edge of the wider one.
    for (int id : {win::IDOK, win::IDCANCEL}) {
        win::RECT b = ControlRect(dialog, id);
        win::MoveWindow(win::GetDlgItem(dialog, id), buttonsLeft, b.top, b.right - b.left, b.bottom - b.top,
                        win::FALSE);
        right = std::max<int>(right, buttonsLeft + (b.right - b.left));
    }
    win::RECT client{}, outer{};
    win::GetClientRect(dialog, &client);
    // The window grows by the client area's shortfall, which keeps its borders intact: with right
    // at 430 and a client width of 400 it becomes 38 wider.
    if (right + 8 > client.right) {
        win::GetWindowRect(dialog, &outer);
        win::MoveWindow(dialog, outer.left, outer.top, outer.right - outer.left + right + 8 - client.right,
                        outer.bottom - outer.top, win::FALSE);
    }
    // Centring comes last because it depends on the final width.
    CenterWindowOnParent(dialog);
}

void Scroll(win::HWND dialog, int code, int position) {
    int row = gIconFirstShown / kColumns;
    switch (code) {
    case kLineUp: --row; break;
    case kLineDown: ++row; break;
    case kPageUp: row -= kRows; break;
    case kPageDown: row += kRows; break;
    case kThumbPosition:
    case kThumbTrack: row = position; break;
    default: return;
    }
    // Clamping makes a step past either end harmless: a page down from row 1 with a range of 2
    // asks for row 4 and gets 2.
    row = std::clamp(row, 0, ScrollRange());
    gIconFirstShown = row * kColumns;
    DrawIconGrid(dialog);
}

// The order matters: a file entry is loaded first, then the icon is duplicated and its id read,
// and only then is the list freed, which disposes of the listed handle and clears the selection.
void EndPicker(win::HWND dialog, int result) {
    gPickerChosenSource = gIconSource;
    if (result == kIconPickerOK && gIconSelected >= 0) {
        if (gIconSource == kIconSourceFile) ReadIconFile(gIconSelected);
        Handle copy = EntryIcon(gIconSelected);
        if (copy && HandToHand(&copy) != 0) copy = 0;
        gPickerChosen = copy;
        gPickerChosenId = EntryId(gIconSelected);
    }
    FreeListedIcons();
    win::EndDialog(dialog, result);
}

// Takes dialog client coordinates. A click 130 across and 70 down from the grid's corner is column
// 2, row 1, so 7 is added to the first shown index. Clicks outside the grid or beyond the last
// icon leave the selection alone.
void SelectAt(win::HWND dialog, int x, int y) {
    win::RECT grid = ControlRect(dialog, kIconGrid);
    if (x < grid.left || y < grid.top || x >= grid.left + kGridWidth || y >= grid.top + kGridHeight) return;
    int index = gIconFirstShown + ((y - grid.top) / kCell) * kColumns + (x - grid.left) / kCell;
    if (index >= gIconCount) return;
    gIconSelected = index;
    DrawIconGrid(dialog);
}

}  // namespace

win::INT_PTR IconPickerDlgProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    switch (message) {
    case win::WM_INITDIALOG: {
        if (!gIconList) gIconList = NewHandle(kListBytes);
        gIconCount = 0;
        gIconSelected = -1;
        gIconFirstShown = 0;
        // With a current id the stack's icons are listed and that icon is preselected. Otherwise
        // the samples come first, and if their file cannot be opened the stack's icons are listed
        // and the samples button is disabled.
        if (gPickerCurrentId) {
            ListSource(dialog, kIconSourceStack);
            for (int i = 0; i < gIconCount; ++i)
                if (EntryId(i) == gPickerCurrentId) gIconSelected = i;
        } else if (ListSamples()) {
            gIconSource = kIconSourceSamples;
            CheckSource(dialog, kIconSourceSamples);
        } else {
            ListSource(dialog, kIconSourceStack);
            win::EnableWindow(win::GetDlgItem(dialog, kIconSourceSamples), win::FALSE);
        }
        // Brings the selection into view without scrolling past the end. For index 22 of 23 icons
        // the row is 4 but the range is 5 - 3 = 2, so the grid starts at index 10.
        if (gIconSelected >= 0) gIconFirstShown = std::min(gIconSelected / kColumns, ScrollRange()) * kColumns;
        LayOutPicker(dialog);
        return win::TRUE;
    }
    // Returning FALSE leaves the message to the dialog's default handling, which validates the
    // window; otherwise paint messages would keep coming.
    case win::WM_PAINT: DrawIconGrid(dialog); return win::FALSE;
    case win::WM_VSCROLL: Scroll(dialog, win::LOWORD(wParam), int(int16_t(win::HIWORD(wParam)))); return win::TRUE;
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK:
        SelectAt(dialog, win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam));
        if (message == win::WM_LBUTTONDBLCLK && gIconSelected >= 0) EndPicker(dialog, kIconPickerOK);
        return win::TRUE;
    case win::WM_COMMAND:
        switch (win::LOWORD(wParam)) {
        case kIconSourceSamples:
        case kIconSourceStack:
        case kIconSourceFile:
            ListSource(dialog, win::LOWORD(wParam));
            DrawIconGrid(dialog);
            return win::TRUE;
        case win::IDOK: EndPicker(dialog, kIconPickerOK); return win::TRUE;
        case win::IDCANCEL: EndPicker(dialog, kIconPickerCancel); return win::TRUE;
        default: return win::FALSE;
        }
    default: return win::FALSE;
    }
}

// Returns kIconPickerOK only when an icon was really handed over. OK with nothing selected, a
// failed copy or a null icon pointer gives 0, and any copy already made is disposed of.
int RunIconPicker(win::HWND window, Handle* icon, uint16_t currentId) {
    gPickerCurrentId = currentId;
    gPickerChosen = 0;
    gPickerChosenId = 0;
    win::INT_PTR result = DoDialogParam(window, IconPickerDlgProc, "ICONSDLG", 0);
    // The caller owns the chosen icon; it is kept in view for AddIconToStack.
    if (result == kIconPickerOK && gPickerChosen && icon) {
        *icon = gPickerChosen;
        return kIconPickerOK;
    }
    if (gPickerChosen) DisposeHandle(gPickerChosen);
    gPickerChosen = 0;
    return result == kIconPickerCancel ? kIconPickerCancel : 0;
}

// Icons listed from the samples or the stack already carry an id, which is returned without adding
// anything. Only a file's icon is saved, under a fresh id; 0 means it could not be added. The
// handle from RunIconPicker must still be alive here.
uint16_t AddIconToStack() {
    if (gPickerChosenSource != kIconSourceFile) return gPickerChosenId;
    ResFileRec* file = GetResFileRec(gStackResFile);
    if (!gPickerChosen || !file) return 0;
    ResourceRecord record{};
    record.type = kIconType;
    record.id = UniqueID(file);
    record.handle = gPickerChosen;
    record.flags = 0x01;
    return SaveResourceRecord(&record) ? record.id : 0;
}

// The listed icons are freed first because their handles are stored in the block itself. Zeroing
// gIconList lets the next dialog allocate a new one.
void DisposeIconPicker() {
    if (gIconList) {
        FreeListedIcons();
        DisposeHandle(gIconList);
    }
    gIconList = 0;
}

// The handles went with the handle table; only the numbers are forgotten.
void ResetIconsState() {
    gIconList = 0;
    gIconCount = 0;
    gIconSelected = -1;
    gIconFirstShown = 0;
    gIconSource = 0;
    gPickerCurrentId = 0;
    gPickerChosen = 0;
    gPickerChosenId = 0;
    gPickerChosenSource = 0;
}
