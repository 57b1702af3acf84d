/*
 * Saves the open stack by building a complete new file beside the old one and then putting it in
 * the old one's place. SaveStack drives the steps: pictures go into file depth, a temporary file
 * takes header, cards and resources in that order, and FinishStackSave swaps it in. Slot 0 names
 * the temporary file throughout, and gStackResFile tells whether the swap was reached, which
 * decides the clean-up. The menu commands and the question asked on leaving a stack sit on top of
 * SaveStack. The last part packs the painted screen into a picture block and stores it in the card
 * record, so that a later save can write it.
 */
#include "document/stack_save.h"

#include <cstdio>
#include <cstring>

#include "document/card_list.h"
#include "document/card_navigation.h"
#include "document/card_record.h"
#include "document/colour_tables.h"
#include "document/font_map.h"
#include "document/picture_conversion.h"
#include "document/resource_records.h"
#include "document/resource_store.h"
#include "document/stack_conversion.h"
#include "document/stack_file.h"
#include "document/stack_header.h"
#include "document/stack_resources.h"
#include "document/stack_writer.h"
#include "document/workspace_resource.h"
#include "display/card_picture.h"
#include "display/compression.h"
#include "display/dib.h"
#include "display/dib_card_screen.h"
#include "display/pixel_convert.h"
#include "display/screen_bitmap.h"
#include "host/alerts.h"
#include "host/file_dialogs.h"
#include "host/file_slots.h"
#include "host/mac_helpers.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "host/player_startup.h"
#include "host/window_helpers.h"
#include "modules/module_cache.h"
#include "objects/test_answers.h"
#include "platform/byte_order.h"
#include "platform/win/system/codepage.h"
#include "platform/win/system/files.h"
#include "platform/win/system/memory.h"
#include "platform/win/win_types.h"
#include "string_ids.h"

uint32_t gSaving = 0;

namespace {

constexpr uint32_t kWriteBufferSize = 64 * 1024;
// Room the disk must keep beside the new file.
constexpr uint32_t kSpareBytes = 2048;
// DoSaveAs also uses this slot to swap two others, which is done before SaveStack gives it the
// temporary name.
constexpr int kTempSlot = 0;

// Reads as 0 when the header cannot be locked, the same as a stored 0.
uint16_t HeaderWord(uint32_t offset) {
    HandleLock l(gStackHeader);
    return l ? GetNative16(l.get() + offset) : 0;
}

void SetHeaderWord(uint32_t offset, uint16_t value) {
    HandleLock l(gStackHeader);
    if (l) PutNative16(l.get() + offset, value);
}

// Free bytes on the file system that holds the slot's folder (which need
// not be the one of its drive's root); known is 0 when it cannot tell.
uint64_t FreeBytes(int slot, int* known) {
    char folder[kSlotPathSize];
    GetSlotFolder(slot, folder);
    *known = 0;
    uint64_t free = 0;
    if (!folder[0] || !win::GetDiskFreeSpaceEx(folder, &free, nullptr, nullptr)) return 0;
    *known = 1;
    return free;
}

// Puts every card picture into the depth and byte order of the file, and
// back; the save depth D and what was done are kept between the two.
struct SaveDepth {
    int screen = 0, depth = 0, width = 0, height = 0;
    bool converted = false, reordered = false;

    // A screen and save depth of 8 leaves the cards alone, and 16 on both sides only swaps the
    // byte order. A 24-bit screen takes the second branch, where a save depth of 24 becomes 32. So
    // does a 16-bit stack with the high compression flag, which is then converted from 16 to 16.
    void ToFile() {
        screen = GetScreenDepth();
        int convert = GetConvertDepth();
        if (convert == 0) convert = screen;
        width = HeaderWord(stack_header::kCardWidth);
        height = HeaderWord(stack_header::kCardHeight);
        bool highest = HeaderWord(stack_header::kFlags) & stack_header::kFlagHighCompression;
        gSaving = 1;
        if (screen != 24 && screen == convert && (!highest || convert <= 8)) {
            depth = screen;
            if (screen == 16 || screen == 32) {
                reordered = true;
                // The order flag is raised around the conversion only, so that Back, running with
                // it at 0, produces the screen's own order again.
                MacPixelOrder = 1;
                ConvertAllCards(screen, screen, width, height);
                MacPixelOrder = 0;
            }
        } else {
            depth = convert == 24 ? 32 : convert;
            converted = true;
            SetHeaderWord(stack_header::kDepth, uint16_t(depth));
            MacPixelOrder = 1;
            ConvertAllCards(screen, depth, width, height);
            MacPixelOrder = 0;
        }
        gSaving = 0;
    }
    // Undoes just what ToFile recorded in converted or reordered; with neither set the cards were
    // not touched.
    void Back() {
        if (converted) {
            ConvertAllCards(depth, screen, width, height);
            SetHeaderWord(stack_header::kDepth, uint16_t(depth));
            FlushCard(0);
        } else if (reordered) {
            ConvertAllCards(screen, screen, width, height);
        }
    }
};

// The sum is kept in 64 bits, and -1 means that header and cards together would pass the largest
// signed 32-bit file position.
int32_t CardBytes() {
    uint64_t total = 0;
    for (int i = 1, n = CountCards(); i <= n; ++i) total += GetHandlSize(GetCardByIndex(i));
    return total > 0x7FFFFFFFu - stack_header::kSize ? -1 : int32_t(total);
}

// Shows what went wrong where nothing has shown it yet.
void ReportSaveError(int rc) {
    switch (rc) {
    case 0:
    case 16:
    case kAlreadyReported:
    case kStrFileLocked: return;
    case -1: ReportFileError(kStrIoError); return;
    case kBrokenRecord: AlertById(kStrSomeErrorOccurred); return;
    default: ReportFileError(rc);
    }
}

// Names given in memory only (SetResName) go into the copied headers.
int CopyResourceNames(int fromRef, int toRef) {
    ResFileRec* from = fromRef ? GetResFileRec(fromRef) : nullptr;
    ResFileRec* to = GetResFileRec(toRef);
    if (!from || !to || from->map.size() != to->map.size()) return 0;
    win::HFILE file = win::HFILE_ERROR;
    int rc = 0;
    for (size_t i = 0; i < to->map.size() && rc == 0; ++i) {
        BlobInfo& e = to->map[i];
        if (std::memcmp(e.name, from->map[i].name, sizeof e.name) == 0) continue;
        // The file is opened at the first name that differs, so a stack without renamed resources
        // costs no file access. Since this return is reached only while no file is open, it has
        // none to close.
        if (file == win::HFILE_ERROR && OpenSlot(kTempSlot, 2, &file) != 0) return kStrIoError;
        std::memcpy(e.name, from->map[i].name, sizeof e.name);
        int32_t count = int32_t(sizeof e.name);
        // A name lies 8 bytes into the resource's stored header, so for a resource at offset 5000
        // it is written at 5008.
        if (SeekFile(file, 0, int32_t(e.offset + 8)) != 0 || WriteFileBytes(file, &count, e.name) != 0) rc = -1;
    }
    if (file != win::HFILE_ERROR) CloseFile(file);
    return rc;
}

}  // namespace

namespace {

// The n-th temporary name in the slot's folder; false when the folder has no path.
bool SaveTempPath(int slot, int n, char* path) {
    char name[16];
    std::snprintf(name, sizeof name, "SWTMP%03d.TMP", n);
    // The slot's full path goes in and supplies the folder; the temporary name takes the place of
    // the file name. Number 7 gives SWTMP007.TMP.
    GetSlotPath(slot, kSlotPathSize, path);
    MakePathInFolder(name, path);
    return path[0] != 0;
}

}  // namespace

// Only looks for a free name and does not reserve it, so the name may be gone by the time it is
// used. When all thousand are taken, path comes back empty.
int FindSaveTempName(int slot, char* path) {
    for (int n = 0; n <= 999; ++n) {
        if (!SaveTempPath(slot, n, path)) return kNoSuchThing;
        if (!FileExists(path)) return 0;
    }
    path[0] = 0;
    return kNoSuchThing;
}

int CreateSaveTempFile(int slot, int useTemp, int32_t totalBytes, win::HFILE* file) {
    *file = win::HFILE_ERROR;
    if (gCreateSaveTempFileHook) return gCreateSaveTempFileHook(slot, useTemp, totalBytes, file);
    // Another player saving in the same folder may take a free name before we
    // create it, and a link left under a name must not be followed: a name is
    // taken only by creating it.
    char path[kSlotPathSize];
    for (int n = 0; n <= 999; ++n) {
        if (!SaveTempPath(slot, n, path)) return kNoSuchThing;
        if (FileExists(path)) continue;
        *file = win::CreateNewFile(path);
        // A failed creation moves on to the next number, so a folder that refuses new files is
        // noticed only after the last name, with kNoSuchThing.
        if (*file != win::HFILE_ERROR) {
            // From here slot 0 is how the later steps reopen the file, and how SaveStack finds it
            // to delete after a failure.
            SetSlotPath(kTempSlot, path);
            return 0;
        }
    }
    return kNoSuchThing;
}

// Settles the layout before a byte is written: header, then cards, then the resource area. With
// 100000 bytes of cards and an area of 6000, newResOffset is the header size plus 100000 and
// totalBytes is 6000 more. The area is measured as it stands now, before the save adds or compacts
// resources.
int PrepareSaveFile(int slot, int32_t* totalBytes, uint32_t* newResOffset, uint32_t* oldResOffset, int* useTemp,
                    win::HFILE* file) {
    *file = win::HFILE_ERROR;
    *useTemp = 1;
    if (CheckSlotFile(slot) == 0) {
        int readOnly = 0;
        if (GetSlotFileInfo(slot, nullptr, &readOnly) != 0 || readOnly) {
            ReportFileErrorFromFiles(kStrFileLocked);
            return kStrFileLocked;
        }
    }
    int32_t cards = CardBytes();
    uint64_t area = gStackResFile ? GetResFileDataSize(gStackResFile) : 0;
    // The sum is formed in 64 bits because the offsets below are stored in 32 and file positions
    // are signed.
    if (cards < 0 || stack_header::kSize + uint64_t(cards) + area > 0x7FFFFFFFu) return kStrDiskFull;
    *newResOffset = stack_header::kSize + uint32_t(cards);
    *totalBytes = int32_t(*newResOffset + area);
    *oldResOffset = ReadResAreaOffset(slot);
    // The whole new file is written beside the old one: without room for
    // it nothing is written at all.
    int known = 0;
    uint64_t free = FreeBytes(slot, &known);
    // When the free space cannot be found out, the save goes ahead and a full disk shows up as a
    // write error.
    if (known && free < uint64_t(*totalBytes) + kSpareBytes) {
        AlertById(kStrNoRoomToSave);
        return kAlreadyReported;
    }
    // The temporary slot starts as a copy of the target's, so the new file lands in the same
    // folder.
    CopyFileSlot(slot, kTempSlot);
    return CreateSaveTempFile(slot, *useTemp, *totalBytes, file);
}

// The header already carries the offset of the resource area, although that area is written later.
// This holds because PrepareSaveFile worked it out from the sizes of the same cards, so the card
// list must not change in between.
int WriteStackFile(win::HFILE file, uint32_t newResOffset, win::HGLOBAL buffer) {
    if (SeekFile(file, 0, 0) != 0) return -1;
    if (int rc = WriteStackHeader(gStackHeader, newResOffset, file, buffer)) return rc;
    for (int i = 1, n = CountCards(); i <= n; ++i)
        if (int rc = WriteCard(GetCardByIndex(i), file, buffer)) return rc;
    int32_t position = 0;
    // The last cards may still be in the buffer; without this flush they would be missing when the
    // resources are placed behind them.
    return FlushWriteBuffer(buffer, 0, file, 1, &position);
}

// On failure *newRef may already name an open resource file, and closing it is left to the caller.
int SaveStackResources(win::HFILE file, uint32_t newResOffset, win::HGLOBAL buffer, int* newRef) {
    *newRef = 0;
    int old = gStackResFile;
    int rc = 0;
    if (ResFileRec* rec = old ? GetResFileRec(old) : nullptr) {
        win::HFILE source = win::HFILE_ERROR;
        rc = OpenFileSlot(&rec->slot, 0, &source) == 0 ? CopyResFileData(source, file, rec, newResOffset, buffer)
                                                       : kStrIoError;
        if (source != win::HFILE_ERROR) CloseFile(source);
    } else {
        // A stack without resources still needs the file to reach newResOffset, because the new
        // resource file is opened there next.
        rc = SetFileLength(file, int32_t(newResOffset)) == 0 ? 0 : kStrDiskFull;
    }
    if (rc != 0) return rc;
    *newRef = OpenStackResFile(&gFileSlots[kTempSlot], newResOffset);
    if (!*newRef) return kStrIoError;
    if (int rc = CopyResourceNames(old, *newRef)) return rc;
    // What the save adds or drops goes into the new file only.
    gStackResFile = *newRef;
    // These calls work on the file that gStackResFile names, hence the switch around them. It is
    // undone before returning, whatever the result, since SaveStack compares gStackResFile with
    // its earlier value to see whether the old file is still in use. Compacting comes last so that
    // it also covers what the purge freed.
    SaveFontMap();
    SaveWorkspace();
    PurgeUnusedResources();
    rc = CompactResFile(*newRef, newResOffset, buffer);
    gStackResFile = old;
    return rc;
}

// Up to the replacement a failure leaves the old file and gStackResFile as they were, and
// SaveStack can drop the temporary file. After it the new file is in place, so the old resource
// reference is closed and a new one opened at newResOffset.
int FinishStackSave(int slot, int newRef, uint32_t newResOffset) {
    win::HFILE file = win::HFILE_ERROR;
    if (OpenSlot(kTempSlot, 2, &file) != 0) return kStrIoError;
    // The contents are forced to disk before the old file is given up, so that a crash just after
    // the swap does not leave a file whose data were never written.
    bool flushed = win::FlushFileBuffers(file);
    CloseFile(file);
    if (!flushed) return kStrIoError;
    CloseResFile(newRef);
    // The stack's modules close with the resources they were read from.
    if (gStackResFile) CloseZEBs(0);
    char target[kSlotPathSize], temp[kSlotPathSize];
    GetSlotPath(slot, sizeof target, target);
    GetSlotPath(kTempSlot, sizeof temp, temp);
    if (!win::ReplaceFile(target, temp)) return kStrIoError;
    // From here the stack's resources are those of the new file.
    if (gStackResFile) CloseResFile(gStackResFile);
    gStackResFile = OpenStackResFile(&gFileSlots[slot], newResOffset);
    gStackHasFile = 1;
    ClearStackChanged();
    gStackConverted = 0;
    if (!gStackResFile) return kStrIoError;
    return 0;
}

// Once ToFile has run there is a single way out, through Back; returning early in between would
// leave the cards in file depth and byte order while the stack is still on screen. The two early
// returns therefore come before it. Edits of the current card are stored first so that they are
// converted and counted with the rest.
int SaveStack(int slot, int sameFile) {
    (void)sameFile;
    if (!gStackHeader || !gFileSlots) return -1;
    WaitCursor wait;
    SaveCardEdits();
    if (!CanWriteSlot(slot)) {
        AlertById(kStrDiskLocked);
        return kAlreadyReported;
    }
    SaveDepth depth;
    depth.ToFile();
    win::HGLOBAL buffer = NewWriteBuffer(kWriteBufferSize);
    int rc = buffer ? 0 : 16;
    int32_t totalBytes = 0;
    uint32_t newResOffset = 0, oldResOffset = 0;
    int useTemp = 1, newRef = 0, oldRef = gStackResFile;
    win::HFILE file = win::HFILE_ERROR;
    bool made = false;
    if (rc == 0) {
        rc = PrepareSaveFile(slot, &totalBytes, &newResOffset, &oldResOffset, &useTemp, &file);
        // Notes that a temporary file was really created. Before that, slot 0 may still hold a
        // copy of the target's own path, and deleting by it would remove the user's stack.
        made = file != win::HFILE_ERROR;
    }
    if (rc == 0) rc = WriteStackFile(file, newResOffset, buffer);
    if (rc == 0) rc = SaveStackResources(file, newResOffset, buffer, &newRef);
    // The writing handle is closed before FinishStackSave, which opens the file again through its
    // slot.
    if (file != win::HFILE_ERROR) CloseFile(file);
    if (rc == 0) rc = FinishStackSave(slot, newRef, newResOffset);
    if (rc != 0 && gStackResFile == oldRef) {
        // The old file and the stack's resources stay as they were.
        if (newRef && GetResFileRec(newRef)) CloseResFile(newRef);
        if (made) DeletePathFile(gFileSlots[kTempSlot].path);
    }
    if (buffer) win::GlobalFree(buffer);
    depth.Back();
    ReportSaveError(rc);
    return rc;
}

// Returns 1 when the stack was saved. For a stack converted on opening the user chooses: answer 1
// saves under another name, 2 overwrites the old file, and anything else cancels with 0.
int DoSave() {
    if (!gStackHasFile) return DoSaveAs();
    if (gStackConverted) {
        int answer = AlertById(gStackConverted == 0x02 ? kStrSaveConvertedDepth : kStrSaveConvertedVersion);
        if (answer == 1) return DoSaveAs();
        if (answer != 2) return 0;
    }
    return SaveStack(1, 1) == 0 ? 1 : 0;
}

// The dialog works on slot 1, so the old entry waits in slot 16 and returns from there on cancel.
// During the save slot 1 names the old file and slot 16 the new one; only success moves the new
// name to slot 1, so a failed save leaves the stack tied to its old file.
int DoSaveAs() {
    CopyFileSlot(1, 16);
    gSuggestSaveStackPathHook = SuggestSaveStackPath;
    if (!PutFileDialog(gPlayerWindow, kSaveStack, nullptr, 0)) {
        CopyFileSlot(16, 1);
        return 0;
    }
    int sameFile = gStackHasFile && SameSlotPath(1, 16);
    // Slot 1 names the old file again, slot 16 the chosen one.
    CopyFileSlot(1, 0);
    CopyFileSlot(16, 1);
    CopyFileSlot(0, 16);
    if (SaveStack(16, sameFile) != 0) return 0;
    CopyFileSlot(16, 1);
    SetStackNameFromSlot();
    if (IsHomeStackName(GetStackName())) NoteHomeStack();
    return 1;
}

// Returns 1 when the stack may be left and 0 when it must stay open, which covers both a cancel
// and a failed save. A save also counts as failed if the stack is still marked changed afterwards.
int AskSaveChanges() {
    int goOn = 1;
    if (gStackHeader && (IsStackChanged() || NoteWorkspaceChange())) {
        int answer = gAutoSave ? 1 : AlertById(kStrSaveChanges);
        if (answer == 1)
            goOn = DoSave() && !IsStackChanged();
        else if (answer == 2)
            goOn = 0;
        // Left unsaved: nothing of it may reach its file on the way out.
        else
            gWorkspaceChanged = 0;
    }
    if (goOn) SaveTestResults();
    return goOn;
}

// Suggests the stack's own folder unless the preference names another usable one. The preference
// gives way when a file of the suggested name already exists in the own folder: for "Tour" that is
// Tour.skx, and finding it keeps the own folder.
void SuggestSaveStackPath(int kind, int slot, const char* defaultName, int nameLength, char* folderOut, int folderMax) {
    if (!folderOut || folderMax <= 0) return;
    char own[kSlotPathSize];
    GetSlotFolder(slot, own);
    std::snprintf(folderOut, size_t(folderMax), "%s", own);
    if (kind != kSaveStack || slot != 1) return;
    char pref[kPrefValueSize];
    GetPrefString("user", "SaveStackPath", pref);
    if (!pref[0] || std::strcmp(pref, "Bad") == 0 || win::cp1252::EqualIgnoringCase(pref, own)) return;
    char name[kSlotPathSize];
    // The name is taken by its length, so it need not end in a zero byte.
    std::snprintf(name, sizeof name, "%.*s", nameLength > 0 ? nameLength : 0, defaultName ? defaultName : "");
    if (!std::strchr(name, '.')) AddExtension(name, sizeof name, "skx");
    char path[kSlotPathSize];
    GetSlotPath(slot, sizeof path, path);
    MakePathInFolder(name, path);
    if (path[0] && FileExists(path)) return;
    std::snprintf(folderOut, size_t(folderMax), "%s", pref);
}

// Builds a block of head, colour table and packed data, and makes it the card's own picture. The
// caller keeps pictureData and any colourTable it passed. A card that shares its background is
// left unchanged with 0, so the caller must pass the owning card instead.
int StoreCardPicture(Handle card, Handle pictureData, Handle colourTable) {
    uint32_t size = GetHandlSize(card);
    if (!IsHandleValid(card) || size < card_record::kMinSize || !IsHandleValid(pictureData)) return kNoSuchThing;
    uint16_t kind = GetBkgndKind(card);
    if (kind == card_record::kBkgndShared) return 0;
    Handle table = colourTable ? colourTable : PaletteToCTab(0, 0);
    if (!table) return kNoMemory;
    uint32_t tableLength = GetHandlSize(table), dataLength = GetHandlSize(pictureData);
    // The block length is made even: 101 bytes of data get one pad byte, 100 get none.
    uint32_t pad = dataLength & 1;
    uint64_t length = uint64_t(picture_block::kHeadSize) + tableLength + dataLength + pad;
    uint32_t oldLength = 0;
    if (kind == card_record::kBkgndOwn) {
        HandleLock l(card);
        oldLength = l ? GetNative32(l.get() + card_record::kPicLength) : 0;
        // A stored length larger than the record can hold counts as no old picture, so the new
        // block is inserted rather than exchanged.
        if (oldLength > size - card_record::kMinSize) oldLength = 0;
    }
    // The block takes the colour table it really has.
    int rc = length > 0x7FFFFFF0u - size ? 16 : 0;
    // Only the growth is asked for: replacing 3000 bytes by 5000 needs 2000 more.
    if (rc == 0 && length > oldLength && !CanAllocate(length - oldLength)) rc = 16;
    Handle block = rc == 0 ? NewHandle(uint32_t(length)) : 0;
    if (rc == 0 && !block) rc = 16;
    if (rc == 0) {
        HandleLock b(block), t(table), d(pictureData);
        uint8_t* p = b.get();
        PutPictureBlockHead(p, picture_block::kFormatFilled, uint32_t(length), pad, t.get(), tableLength);
        if (dataLength) std::memcpy(p + picture_block::kCTab + tableLength, d.get(), dataLength);
    }
    if (rc == 0 && kind == card_record::kBkgndOwn && oldLength) {
        if (SetCardPicture(card, block, HeaderWord(stack_header::kDepth)) != 0) rc = 16;
    } else if (rc == 0) {
        HandleLock b(block);
        if (InsertHandleBytes(card, b.get(), card_record::kPicture, uint32_t(length)) != 0) rc = 16;
        // Locked after the insertion, so that the pointer belongs to the grown record. The
        // record's own length field has to grow by the same amount.
        HandleLock l(card);
        if (rc == 0 && l)
            PutNative32(l.get() + card_record::kLength, uint32_t(GetNative32(l.get() + card_record::kLength) + length));
    }
    if (rc == 0) {
        HandleLock l(card);
        PutNative16(l.get() + card_record::kBkgndKind, card_record::kBkgndOwn);
        PutNative16(l.get() + card_record::kBkgndCardID, 0);
    }
    DisposeHandle(block);
    // The table is disposed only when it was made here from the palette.
    if (!colourTable) DisposeHandle(table);
    return rc;
}

// Flips the pixels of dib in place, so the caller must not need them as they were. The result is a
// new handle the caller disposes, or 0 on failure, and it fits StoreCardPicture, which adds the
// head and pad byte itself.
Handle PackCardPicture(uint8_t* dib, int fromScreen) {
    if (!dib) return 0;
    // The colour map is of palette indices: an 8-bit screen's pixels.
    if (GetScreenDepth() == 8 && DIBBitCount(dib) == 8)
        FlipDIBAndRemap(dib);
    else
        FlipDIB(dib);
    DIBHandle macRows = DIBToMacRowDIB(dib);
    if (!macRows) return 0;
    Handle packed = 0;
    {
        HandleLock m(macRows);
        int32_t rows = m ? DIBHeight(m.get()) : 0;
        // The screen's two spare rows below the card are not the card's.
        if (fromScreen) rows -= 2;
        uint64_t length =
            rows > 0 ? uint64_t(MacRowBytes(DIBBitCount(m.get()), DIBWidth(m.get()))) * uint32_t(rows) : 0;
        // The length comes from the row size and must not exceed the picture's stored size, or
        // packing would read past the pixels.
        if (length && length <= DIBSizeImage(m.get()))
            packed = BuildCardPictureBlock(DIBBits(m.get()), uint32_t(length), nullptr, 0);
    }
    DisposeHandle(macRows);
    if (!packed) return 0;
    // Only the fill prefix and the compressed bytes: the block's head and
    // pad byte are the storer's.
    uint32_t dataLength = 0;
    {
        HandleLock l(packed);
        uint32_t blockLength = GetNative32(l.get() + picture_block::kLength);
        uint32_t pad = (GetNative16(l.get() + picture_block::kFlags) & picture_block::kFlagPad) ? 1 : 0;
        // No colour table was passed to the packer, so none is subtracted. With a block of head
        // plus 502 bytes and the pad flag set, 501 bytes remain.
        dataLength = blockLength - picture_block::kHeadSize - pad;
    }
    // Removing the head moves the data to the front; the new size then cuts off the pad byte.
    if (DeleteHandleBytes(packed, 0, picture_block::kHeadSize) != 0 || SetHandleSize(packed, dataLength) != 0) {
        DisposeHandle(packed);
        return 0;
    }
    return packed;
}

// The DIB is made for this call and disposed here, so PackCardPicture may flip it.
Handle PackScreenPicture() {
    DIBHandle dib = CardImageToDIB();
    if (!dib) return 0;
    Handle packed;
    {
        HandleLock d(dib);
        packed = d ? PackCardPicture(d.get(), 1) : 0;
    }
    DisposeHandle(dib);
    return packed;
}

// Menu bar and depth are noted in the record even when the picture has not changed. A changed
// picture of a sharing card is stored in the card that owns the background, so the other cards
// sharing it show the change too.
void SaveCardBackground(Handle card) {
    if (!IsHandleValid(card) || GetHandlSize(card) < card_record::kMinSize) return;
    {
        HandleLock l(card);
        PutNative16(l.get() + card_record::kMenuBar, uint16_t(HasMenuBar()));
        PutNative16(l.get() + card_record::kDepth, uint16_t(gStackDepth));
    }
    // Without a screen bitmap nothing can have been painted.
    if (!IsCardChanged() || !HasScreenBitmap()) return;
    WaitCursor wait;
    Handle picture = PackScreenPicture();
    if (!picture) {
        AlertById(kStrNoMemoryForBackground);
        return;
    }
    Handle target = GetBkgndKind(card) == card_record::kBkgndShared ? GetCardByID(GetBkgndOwnerID(card)) : card;
    // The changed mark is cleared only after a successful store, so after a failure the next call
    // tries again.
    if (target && StoreCardPicture(target, picture, 0) == 0)
        ClearCardChanged();
    else
        AlertById(kStrNoMemoryForBackground);
    DisposeHandle(picture);
}

void SaveBackground() {
    if (gCurCard) SaveCardBackground(gCurCard);
}
