// Invariants of the resource store (SW_CHECK guards those marked *):
// 1. A file's map holds count entries, deleted ones included, in the order
//    of their blobs in the file; only a compaction drops entries.
// 2. Every entry's 68-byte header lay inside the file when it opened; its
//    data (size <= next bytes after the header) is outside data, checked
//    against the file each time it is read (CheckBlobOnDisk), not here.
// 3.*A data handle belongs to one entry of the open files at most, and the
//    store alone disposes it (AddResource): two entries with one handle would
//    dispose it twice, the second time maybe another owner's reused slot.
// 4.*A blob is written from a handle not longer than its next (WriteBlob).
// 5. gCurrent is null or one of gResFiles, the most recent still open.
#include "document/resource_store.h"
#include "document/document_state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>

#include "document/resource_types.h"
#include "document/stack_file.h"
#include "document/stack_save.h"
#include "host/alerts.h"
#include "host/file_kinds.h"
#include "objects/hot_link_record.h"
#include "platform/byte_order.h"
#include "platform/win/system/assert_box.h"
#include "platform/win/system/files.h"
#include "platform/win/system/memory.h"
#include "string_ids.h"

namespace {

// A list keeps its elements in place, so gCurrent and pointers from FindFile stay good while other
// files are opened or closed.
std::list<ResFileRec> gResFiles;  // head first: the most recently opened
ResFileRec* gCurrent = nullptr;
// While this is 0, a lookup of an unloaded resource hands out an empty handle instead of reading
// the file.
int gResLoad = 1;
// Numbering starts at 1 because 0 is the answer for "no file".
uint32_t gNextRefNum = 1;

constexpr uint32_t kHlnk = hot_link_record::kType;

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
uint32_t RoundUp4(uint32_t n) { return (n + 3) & ~3u; }

// A file kept open for the span of one operation.
struct OpenFile {
    // HFILE_ERROR marks a failed opening, which the destructor leaves alone. An object must not be
    // copied, or its file would be closed twice. Callers pass mode 0 to read, 1 to fill the new
    // scratch file and 2 to change an existing file.
    win::HFILE f = win::HFILE_ERROR;
    OpenFile(const FileSlot* slot, int mode) {
        if (OpenFileSlot(slot, mode, &f) != 0) f = win::HFILE_ERROR;
    }
    ~OpenFile() {
        if (f != win::HFILE_ERROR) CloseFile(f);
    }
    explicit operator bool() const { return f != win::HFILE_ERROR; }
};

int ReadAt(win::HFILE f, uint32_t offset, void* buffer, uint32_t count) {
    // The seek and the byte count take signed 32-bit numbers, so anything above 0x7FFFFFFF is
    // refused before the casts could make it negative.
    if (offset > 0x7FFFFFFFu || count > 0x7FFFFFFFu) return -1;
    if (SeekFile(f, 0, int32_t(offset)) != 0) return -1;
    int32_t n = int32_t(count);
    return ReadFileBytes(f, &n, buffer);
}

int WriteAt(win::HFILE f, uint32_t offset, const void* buffer, uint32_t count) {
    if (offset > 0x7FFFFFFFu || count > 0x7FFFFFFFu) return -1;
    if (SeekFile(f, 0, int32_t(offset)) != 0) return -1;
    int32_t n = int32_t(count);
    return WriteFileBytes(f, &n, buffer);
}

// Patches one big-endian field of 2 or 4 bytes in the file. The file is opened for this alone, and
// the matching value in memory is the caller's to change.
int WriteBE(const FileSlot* slot, uint32_t offset, uint32_t value, int width) {
    OpenFile file(slot, 2);
    if (!file) return kNoSuchThing;
    uint8_t b[4];
    if (width == 2)
        PutBE16(b, uint16_t(value));
    else
        PutBE32(b, value);
    return WriteAt(file.f, offset, b, uint32_t(width)) == 0 ? 0 : kNoMemory;
}

void CopyName(uint8_t* out, const uint8_t* name) {
    // Clearing all 32 bytes matters because WriteBlob stores the whole field, not just the used
    // part. It also means that out and name must not be the same buffer.
    std::memset(out, 0, 32);
    if (!name) return;
    uint8_t n = name[0] > 31 ? 31 : name[0];
    out[0] = n;
    std::memcpy(out + 1, name + 1, n);
}

uint8_t UpperAZ(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }

bool SameName(const uint8_t* a, const uint8_t* b) {
    if (a[0] != b[0]) return false;
    for (int i = 1; i <= a[0]; ++i)
        if (UpperAZ(a[i]) != UpperAZ(b[i])) return false;
    return true;
}

enum class Find { kId, kName, kIndex, kHandle };

// Searches the current file only. The pointer leads into the map's vector and is good until an
// entry is added or the map is compacted. Where several entries match, the first in the map wins.
BlobInfo* FindResEntry(Find mode, uint32_t type, uint32_t idOrIndex, const uint8_t* name, Handle h) {
    if (!gCurrent) return nullptr;
    uint32_t seen = 0;
    for (BlobInfo& e : gCurrent->map) {
        if (mode == Find::kHandle) {
            // Unloaded entries hold handle 0, so a null h must match nothing. Type and deleted
            // mark are not looked at in this mode.
            if (h && e.handle == h) return &e;
            continue;
        }
        if ((e.attributes & kResDeleted) || e.type != type) continue;
        if (mode == Find::kId && e.id == idOrIndex) return &e;
        if (mode == Find::kName && name && SameName(e.name, name)) return &e;
        if (mode == Find::kIndex && ++seen == idOrIndex) return &e;
    }
    return nullptr;
}

// The blob's header as it stands in the file: its data must lie inside its
// own `next` and its `next` inside the file. The map is made without these
// tests, so one damaged resource costs only itself.
int CheckBlobOnDisk(win::HFILE f, const BlobInfo* e) {
    int32_t fileLength = GetFileLength(f);
    uint8_t head[kBlobHeaderSize];
    if (fileLength < 0 || ReadAt(f, e->offset, head, kBlobHeaderSize) != 0) return -1;
    uint32_t length = uint32_t(fileLength), next = GetBE32(head + 48);
    // Each comparison keeps the next subtraction from wrapping. In a file of 1000 bytes, a blob at
    // 900 leaves 100, less the 68 of its header, so its next may be 32 at most and its size no
    // more than that.
    if (e->offset > length || length - e->offset < kBlobHeaderSize || e->size > next ||
        next > length - e->offset - kBlobHeaderSize)
        return -1;
    return 0;
}

// The handle goes into the entry only after reading and converting both succeed. After a failure
// the entry stays unloaded, and the next lookup tries again.
Handle LoadResource(ResFileRec* file, BlobInfo* e) {
    Handle h = NewHandle(e->size);
    if (!h) return 0;
    int rc = -1;
    {
        // This block closes the file and unlocks the handle before the handle is disposed or
        // converted below.
        OpenFile f(&file->slot, 0);
        HandleLock l(h);
        if (f && l && CheckBlobOnDisk(f.f, e) == 0) rc = ReadAt(f.f, e->offset + kBlobHeaderSize, l.get(), e->size);
    }
    if (rc != 0) {
        // A damaged or unreadable resource: its read fails, the stack plays on.
        DisposeHandle(h);
        ReportFileError(kStrIoError);
        return 0;
    }
    if (FixLoadedResource(e->type, h) != 0) {
        DisposeHandle(h);
        return 0;
    }
    e->handle = h;
    return h;
}

Handle LookupResource(Find mode, uint32_t type, uint32_t idOrIndex, const uint8_t* name) {
    BlobInfo* e = FindResEntry(mode, type, idOrIndex, name, 0);
    if (!e) return 0;
    // An empty handle for a resource that has data comes from a lookup made with loading off. Once
    // loading is on, it is replaced by a loaded one, and the handle given out earlier is no longer
    // valid. A purged handle is replaced in the same way.
    if (e->handle && gResLoad && (IsHandlePurged(e->handle) || GetHandlSize(e->handle) == 0) && e->size != 0) {
        DisposeHandle(e->handle);
        e->handle = 0;
    }
    if (!e->handle) {
        // FindResEntry searched gCurrent, so that is the file the entry's offset belongs to.
        if (gResLoad) return LoadResource(gCurrent, e);
        e->handle = NewHandle(0);
    }
    return e->handle;
}

ResFileRec* FindFile(int refNum) {
    for (ResFileRec& r : gResFiles)
        if (int(r.refNum) == refNum) return &r;
    return nullptr;
}

// The write buffer's fields.
struct Buffer {
    // The block starts with its capacity and its used count, 4 bytes each in native order, and the
    // data follows at byte 8. The count lives in the block itself, so bytes waiting to be written
    // survive from one Buffer object to the next. A block must come in with a used count of 0.
    uint8_t* base = nullptr;
    win::HGLOBAL block = 0;
    explicit Buffer(win::HGLOBAL b) : base(static_cast<uint8_t*>(win::GlobalLock(b))), block(b) {}
    ~Buffer() {
        if (base) win::GlobalUnlock(block);
    }
    uint32_t capacity() const { return GetNative32(base); }
    uint32_t used() const { return GetNative32(base + 4); }
    void setUsed(uint32_t n) { PutNative32(base + 4, n); }
    uint8_t* data() { return base + 8; }
};

int FlushBuffer(win::HFILE f, Buffer& b, uint32_t* writePos) {
    if (b.used() == 0) return 0;
    // The position and the used count change only after the write succeeds.
    if (WriteAt(f, *writePos, b.data(), b.used()) != 0) return kStrIoError;
    *writePos += b.used();
    b.setUsed(0);
    return 0;
}

// Copies n bytes from one place of a file to another in chunks of the
// buffer's size, from the end backwards when the data moves up.
int CopyWithin(win::HFILE f, uint32_t from, uint32_t to, uint32_t n, Buffer& b) {
    // Uses the data area from its start, so the buffer must have been flushed before. A capacity
    // of 0 would never advance the loop.
    uint32_t chunk = b.capacity();
    if (chunk == 0) return kNoMemory;
    uint32_t done = 0;
    while (done < n) {
        uint32_t step = n - done < chunk ? n - done : chunk;
        // Moving 10 bytes up with a chunk of 4 copies offsets 6 to 9, then 2 to 5, then 0 to 1.
        // Going forwards would overwrite bytes not yet read.
        uint32_t at = to > from ? n - done - step : done;
        if (ReadAt(f, from + at, b.data(), step) != 0) return kStrIoError;
        if (WriteAt(f, to + at, b.data(), step) != 0) return kStrIoError;
        done += step;
    }
    return 0;
}

}  // namespace

// The length a blob takes once packed, worked out from its size and not from the stored next: 5
// bytes of data take 68 + 8 = 76.
uint32_t BlobDiskSize(const BlobInfo* e) { return kBlobHeaderSize + RoundUp4(e->size); }

// Builds the whole map in a local record and lists the file only when every header was read, so a
// refusal leaves the open files and gCurrent as they were. The new file becomes the current one; 0
// means failure.
int OpenResFile(const FileSlot* slot, uint32_t base, uint32_t countFieldOffset, uint32_t idFieldOffset) {
    if (!slot) return 0;
    ResFileRec rec{};
    rec.slot = *slot;
    rec.base = base;
    rec.countFieldOffset = countFieldOffset;
    rec.idFieldOffset = idFieldOffset;
    {
        OpenFile f(slot, 0);
        if (!f) return 0;
        uint32_t length = uint32_t(GetFileLength(f.f));
        uint8_t b[kBlobHeaderSize];
        if (ReadAt(f.f, countFieldOffset, b, 4) != 0) return 0;
        rec.count = GetBE32(b);
        if (ReadAt(f.f, idFieldOffset, b, 2) != 0) return 0;
        rec.lastID = GetBE16(b);
        // Every blob takes at least its header: a count the area cannot
        // hold is refused before anything is made for it.
        if (rec.count != 0 && (base > length || rec.count > (length - base) / kBlobHeaderSize)) return 0;
        rec.map.reserve(rec.count);
        // The last blob's `next` may run past the end of the file: only a
        // header that cannot be read refuses the area.
        uint64_t offset = base;
        for (uint32_t i = 0; i < rec.count; ++i) {
            // The offset has 64 bits, so a huge next cannot wrap round to a place inside the file;
            // it is caught here when another blob should follow.
            if (offset > length || length - offset < kBlobHeaderSize) return 0;
            if (ReadAt(f.f, uint32_t(offset), b, kBlobHeaderSize) != 0) return 0;
            BlobInfo e{};
            e.type = GetBE32(b);
            e.id = GetBE16(b + 4);
            e.reserved = GetNative16(b + 6);
            CopyName(e.name, b + 8);
            e.attributes = GetBE32(b + 40);
            e.size = GetBE32(b + 44);
            e.offset = uint32_t(offset);
            rec.map.push_back(e);
            // The walk follows the stored next, which may be larger than the data needs.
            offset += kBlobHeaderSize + uint64_t(GetBE32(b + 48));
        }
    }
    rec.refNum = gNextRefNum++;
    gResFiles.push_front(std::move(rec));
    gCurrent = &gResFiles.front();
    return int(gCurrent->refNum);
}

int OpenStackResFile(const FileSlot* slot, uint32_t base) {
    return OpenResFile(slot, base, stack_header::kResCount, stack_header::kLastResID);
}

namespace {

uint32_t ResAreaOffsetOf(const FileSlot* slot) {
    OpenFile f(slot, 0);
    uint8_t b[4];
    // An unreadable file and a stored offset of 0 both come back as 0, which callers take to mean
    // that there is no resource area.
    if (!f || ReadAt(f.f, stack_header::kResAreaOffset, b, 4) != 0) return 0;
    return GetBE32(b);
}

}  // namespace

uint32_t ReadResAreaOffset(int slot) {
    if (slot < 0 || slot >= kFileSlotCount) return 0;
    return ResAreaOffsetOf(&gFileSlots[slot]);
}

int OpenSamplesFile() {
    // Works on a copy of the program's slot, so the new path and name do not touch the table of
    // slots.
    FileSlot samples = gFileSlots[kProgramSlot];
    char path[kSlotPathSize];
    std::snprintf(path, sizeof path, "%s", samples.path);
    MakePathInFolder(kSamplesName, path);
    std::snprintf(samples.path, sizeof samples.path, "%s", path);
    std::snprintf(samples.name, sizeof samples.name, "%s", kSamplesName);
    uint32_t base = path[0] ? ResAreaOffsetOf(&samples) : 0;
    if (base == 0) {
        AlertById(kStrSamplesNotFound);
        return 0;
    }
    return OpenStackResFile(&samples, base);
}

int OpenSlotResFile(int slot) {
    if (slot < 0 || slot >= kFileSlotCount) return 0;
    const FileSlot* s = &gFileSlots[slot];
    if (GetFileTypeIndex(s->name) == kStackFileType && !SameSlotPath(slot, 1)) {
        uint32_t base = ResAreaOffsetOf(s);
        if (base != 0) return OpenStackResFile(s, base);
    }
    // Any other file gets a record with an empty map, so lookups in it work and find nothing. Its
    // base and field offsets stay 0, as it has no resource area to describe.
    ResFileRec rec{};
    rec.slot = *s;
    rec.refNum = gNextRefNum++;
    gResFiles.push_front(std::move(rec));
    gCurrent = &gResFiles.front();
    return int(gCurrent->refNum);
}

int OpenScratchResFile() {
    FileSlot slot{};
    char folder[260], path[260];
    win::DWORD folderLength = win::GetTempPath(sizeof folder, folder);
    // GetTempPath answers the length it needs when the buffer is too small, so a result as large
    // as the buffer is a failure too.
    if (folderLength == 0 || folderLength >= sizeof folder) return 0;
    if (!win::GetTempFileName(folder, "SWT", 0, path)) return 0;
    size_t n = std::strlen(path);
    // A path with a drive but no backslash after the colon gets one: "C:A.TMP" becomes "C:\A.TMP".
    // The last count below takes the terminating zero along.
    if (n >= 2 && path[1] == ':' && path[2] != '\\' && n + 1 < sizeof slot.path) {
        std::memcpy(slot.path, path, 2);
        slot.path[2] = '\\';
        std::memcpy(slot.path + 3, path + 2, n - 2 + 1);
    } else {
        std::memcpy(slot.path, path, n + 1);
    }
    uint8_t header[stack_header::kSize] = {};
    // The resource area begins right behind the header, so the first blob added lands at the
    // area's base.
    PutBE32(header + stack_header::kResAreaOffset, stack_header::kSize);
    PutBE32(header + stack_header::kResCount, 0);
    PutBE32(header + stack_header::kLastResID, 1);
    int ok;
    {
        // The block closes the file before OpenResFile opens it again to read the header back.
        OpenFile f(&slot, 1);
        ok = f && WriteAt(f.f, 0, header, stack_header::kSize) == 0;
    }
    int ref = ok ? OpenResFile(&slot, stack_header::kSize, stack_header::kResCount, stack_header::kLastResID) : 0;
    if (!ref) {
        DeletePathFile(slot.path);
        return 0;
    }
    // OpenResFile has just made the new file current, so the mark lands on it. Closing the file or
    // resetting the store deletes the file by this mark.
    gCurrent->resFileFlags |= kResFileTemporary;
    return ref;
}

void CloseResFile(int refNum) {
    for (auto it = gResFiles.begin(); it != gResFiles.end(); ++it) {
        if (int(it->refNum) != refNum) continue;
        // Every handle still in the map dies here, even if a caller holds it. DetachResource has
        // to come first for data that must outlive the file.
        for (BlobInfo& e : it->map) DisposeHandle(e.handle);
        if (it->resFileFlags & kResFileTemporary) DeletePathFile(it->slot.path);
        // Asked before the erase, since the element's address means nothing afterwards. The most
        // recently opened file left becomes the current one.
        bool wasCurrent = gCurrent == &*it;
        gResFiles.erase(it);
        if (wasCurrent) gCurrent = gResFiles.empty() ? nullptr : &gResFiles.front();
        return;
    }
}

ResFileRec* GetResFileRec(int refNum) { return FindFile(refNum); }

int CurResFile() { return gCurrent ? int(gCurrent->refNum) : 0; }

Handle GetResource(uint32_t type, uint16_t id) { return LookupResource(Find::kId, type, id, nullptr); }

Handle GetIndResource(uint32_t type, int index) {
    return index < 1 ? 0 : LookupResource(Find::kIndex, type, uint32_t(index), nullptr);
}

Handle GetNamedResource(uint32_t type, const uint8_t* name) { return LookupResource(Find::kName, type, 0, name); }

void SetResLoad(int flag) { gResLoad = flag ? 1 : 0; }

int GetResInfo(Handle h, uint32_t* type, uint16_t* id, uint8_t* name, uint32_t* attributes) {
    BlobInfo* e = FindResEntry(Find::kHandle, 0, 0, nullptr, h);
    if (!e) return kNoSuchThing;
    if (type) *type = e->type;
    if (id) *id = e->id;
    // The caller's buffer needs 32 bytes, as a stored name has up to 31 characters after its
    // length byte.
    if (name) std::memcpy(name, e->name, size_t(e->name[0]) + 1);
    if (attributes) *attributes = e->attributes;
    return 0;
}

int CountResources(uint32_t type) {
    int n = 0;
    if (gCurrent)
        for (const BlobInfo& e : gCurrent->map)
            if (e.type == type && !(e.attributes & kResDeleted)) ++n;
    return n;
}

// Counts as the lookup by index does, from 1 and without deleted entries, so the answer suits
// GetIndResource while that file is the current one.
int GetResIndex(int refNum, uint32_t type, uint16_t id) {
    ResFileRec* r = FindFile(refNum);
    if (!r) return 0;
    int n = 0;
    for (const BlobInfo& e : r->map) {
        if (e.type != type || (e.attributes & kResDeleted)) continue;
        ++n;
        if (e.id == id) return n;
    }
    return 0;
}

uint32_t GetResSize(int refNum, uint32_t type, uint16_t id) {
    ResFileRec* r = FindFile(refNum);
    if (r)
        for (const BlobInfo& e : r->map)
            if (e.type == type && e.id == id && !(e.attributes & kResDeleted)) return e.size;
    return 0;
}

uint32_t GetResFileDataSize(int refNum) {
    ResFileRec* r = FindFile(refNum);
    uint32_t total = 0;
    if (r)
        for (const BlobInfo& e : r->map) total += BlobDiskSize(&e);
    return total;
}

uint16_t UniqueID(ResFileRec* file) {
    if (!file) return 0;
    // Ids are unique across every type of the file, deleted ones included;
    // a file that uses all 65535 of them has none to give.
    for (uint32_t tries = 0; tries < 65535; ++tries) {
        // Id 0 is skipped because it stands for "none": after 65535 comes 1. The 65535 tries thus
        // reach each possible id once.
        file->lastID = uint16_t(file->lastID == 65535 ? 1 : file->lastID + 1);
        bool used = false;
        for (const BlobInfo& e : file->map)
            if (e.id == file->lastID) {
                used = true;
                break;
            }
        if (used) continue;
        // Stored in the file as well, so that the next opening carries on from this id.
        WriteBE(&file->slot, file->idFieldOffset, file->lastID, 2);
        return file->lastID;
    }
    return 0;
}

namespace {

// Appends the entry's blob at the end of the file; 0 or an error code, the
// file cut back to its former length on failure.
int WriteBlob(ResFileRec* file, BlobInfo* e) {
    OpenFile f(&file->slot, 2);
    if (!f) return kStrIoError;
    int32_t oldLength = GetFileLength(f.f);
    if (oldLength < 0) return kStrIoError;
    uint32_t offset = uint32_t(oldLength);
    uint32_t next = RoundUp4(e->size);
    if (uint64_t(offset) + kBlobHeaderSize + next > 0x7FFFFFFFu) return kStrDiskFull;
    // The length is set first, so a full disk shows before any byte is written. Filler is left out
    // here and extends the file later: 5 data bytes give a length of offset + 73, and 3 zeros
    // follow.
    int rc = SetFileLength(f.f, int32_t(offset + kBlobHeaderSize + e->size)) == 0 ? 0 : kStrDiskFull;
    uint8_t head[kBlobHeaderSize] = {};
    PutBE32(head, e->type);
    PutBE16(head + 4, e->id);
    std::memcpy(head + 8, e->name, 32);
    PutBE32(head + 40, e->attributes);
    PutBE32(head + 44, e->size);
    PutBE32(head + 48, next);
    if (rc == 0 && WriteAt(f.f, offset, head, kBlobHeaderSize) != 0) rc = kStrIoError;
    if (rc == 0) {
        // FixLoadedResource turned these two types into memory form, so their bytes cannot be
        // written back as they lie in the handle.
        if (e->type == kActnType || e->type == kHlnk) {
            // Records with numbers in them go through the stack writer.
            if (SeekFile(f.f, 0, int32_t(offset + kBlobHeaderSize)) != 0 ||
                WriteResourceRecord(e->type, e->handle, f.f) != 0)
                rc = kStrIoError;
        } else if (!SW_CHECK(GetHandlSize(e->handle) <= next)) {
            rc = -1;
        } else {
            HandleLock l(e->handle);
            if (!l && e->size)
                rc = kStrNotEnoughRam;
            else if (WriteAt(f.f, offset + kBlobHeaderSize, l.get(), e->size) != 0)
                rc = kStrIoError;
        }
    }
    if (rc == 0 && next > e->size) {
        static const uint8_t zeros[4] = {};
        if (WriteAt(f.f, offset + kBlobHeaderSize + e->size, zeros, next - e->size) != 0) rc = kStrIoError;
    }
    if (rc != 0) {
        SetFileLength(f.f, oldLength);
        return rc;
    }
    // The entry learns its place only after the whole blob is written; on failure its offset is
    // unchanged.
    e->offset = offset;
    return 0;
}

}  // namespace

// On success the store owns the handle. On failure nothing is disposed and the handle is still the
// caller's.
int AddResource(Handle h, uint32_t attributes, uint32_t type, const uint16_t* id, const uint8_t* name) {
    if (!gCurrent || !IsHandleValid(h)) return kNoSuchThing;
    size_t owners = 0;
    // All open files are searched, not just the current one, because each disposes the handles in
    // its own map when it closes.
    for (const ResFileRec& r : gResFiles)
        for (const BlobInfo& b : r.map) owners += b.handle == h;
    if (!SW_CHECK(owners == 0)) return kNoSuchThing;
    BlobInfo e{};
    e.type = type;
    e.attributes = attributes;
    e.size = GetHandlSize(h);
    e.handle = h;
    // A null or zero id asks for a fresh one. A given id is taken without a search for duplicates,
    // and lookups by id would find the earlier entry.
    e.id = id && *id ? *id : UniqueID(gCurrent);
    if (e.id == 0) return kNoMemory;
    CopyName(e.name, name);
    // The blob is written before the map and the stored count grow, so a failed write leaves both
    // describing what is there.
    if (WriteBlob(gCurrent, &e) != 0) return kNoMemory;
    // Growing the vector may move it, which ends the life of any BlobInfo pointer into this map.
    gCurrent->map.push_back(e);
    gCurrent->count = uint32_t(gCurrent->map.size());
    WriteBE(&gCurrent->slot, gCurrent->countFieldOffset, gCurrent->count, 4);
    return 0;
}

void RemoveResource(uint32_t type, uint16_t id) {
    BlobInfo* e = FindResEntry(Find::kId, type, id, nullptr, 0);
    if (!e) return;
    DisposeHandle(e->handle);
    e->handle = 0;
    // The entry and its blob stay, and only the mark is written, into the attributes at byte 40 of
    // the header. Opening walks count blobs from the base, so the count must go on including this
    // one until a compaction.
    e->attributes |= kResDeleted;
    WriteBE(&gCurrent->slot, e->offset + 40, e->attributes, 4);
}

// Frees the memory only. The next lookup reads the resource from the file again, so changes made
// in the handle are lost.
void ReleaseResource(Handle h) {
    if (BlobInfo* e = FindResEntry(Find::kHandle, 0, 0, nullptr, h)) {
        DisposeHandle(e->handle);
        e->handle = 0;
    }
}

void DetachResource(Handle h) {
    // The handle passes to the caller, who must dispose it. The entry counts as unloaded, so a
    // later lookup makes a separate copy.
    if (BlobInfo* e = FindResEntry(Find::kHandle, 0, 0, nullptr, h)) e->handle = 0;
}

void SetResName(uint32_t type, uint16_t id, const uint8_t* name) {
    BlobInfo* e = FindResEntry(Find::kId, type, id, nullptr, 0);
    // A name longer than 31 characters is ignored and the old one stays, where CopyName alone
    // would cut it.
    if (e && name && name[0] < 32) CopyName(e->name, name);
}

// Queues a blob in the buffer and records where it will stand. The bytes may still be waiting when
// this returns, so the caller must flush after the last blob.
int MoveBlob(win::HFILE file, BlobInfo* e, uint32_t* writePos, uint32_t newOffset, win::HGLOBAL buffer) {
    Buffer b(buffer);
    if (!b.base) return kNoMemory;
    uint32_t n = BlobDiskSize(e);
    int rc = 0;
    // With a capacity of 200 and 176 bytes waiting for position 1000, a blob of 80 does not fit in
    // the 24 left. The 176 are written, writePos becomes 1176 and the blob starts the emptied
    // buffer.
    if (n > b.capacity() - b.used()) rc = FlushBuffer(file, b, writePos);
    if (rc == 0) {
        if (n <= b.capacity() - b.used()) {
            if (ReadAt(file, e->offset, b.data() + b.used(), n) != 0)
                rc = kStrIoError;
            else
                b.setUsed(b.used() + n);
        } else {
            // Larger than the whole buffer: the flush above has emptied it, so CopyWithin may use
            // it as its work space.
            rc = CopyWithin(file, e->offset, *writePos, n, b);
            *writePos += n;
        }
    }
    if (rc == 0) e->offset = newOffset;
    return rc;
}

int CompactResFile(int refNum, uint32_t newBase, win::HGLOBAL buffer) {
    ResFileRec* r = FindFile(refNum);
    if (!r) return kNoSuchThing;
    OpenFile f(&r->slot, 2);
    if (!f) return kStrIoError;
    // Only live blobs are counted, each at its packed length, which gives the exact size of the
    // area afterwards.
    uint32_t live = 0;
    for (const BlobInfo& e : r->map)
        if (!(e.attributes & kResDeleted)) live += BlobDiskSize(&e);
    int rc = 0;
    uint32_t fileLength = uint32_t(GetFileLength(f.f));
    // Packs the live resources one after another from start; answers where
    // they end.
    auto packFrom = [&](uint32_t start) {
        uint32_t writePos = start, at = start;
        for (BlobInfo& e : r->map) {
            // Deleted blobs are passed over, so their space is taken by the ones that follow.
            // After an error no further blob is moved.
            if (rc || (e.attributes & kResDeleted)) continue;
            rc = MoveBlob(f.f, &e, &writePos, at, buffer);
            at += BlobDiskSize(&e);
        }
        if (rc == 0) {
            Buffer b(buffer);
            // Blobs still waiting in the buffer must reach the file before its length is changed
            // or anything is read back.
            rc = b.base ? FlushBuffer(f.f, b, &writePos) : kNoMemory;
        }
        return at;
    };
    if (newBase > r->base) {
        if (uint64_t(r->base) + live <= fileLength) { packFrom(r->base); }
        if (rc == 0 && SetFileLength(f.f, int32_t(newBase + live)) != 0) rc = kStrDiskFull;
        uint32_t end = newBase + live;
        // The last blob moves first, so none is overwritten before it is read. Blobs of 76 and 100
        // packed at 1000, with a new base of 1100, end at 1276: the second goes to 1176, then the
        // first to 1100.
        for (auto it = r->map.rbegin(); rc == 0 && it != r->map.rend(); ++it) {
            if (it->attributes & kResDeleted) continue;
            uint32_t n = BlobDiskSize(&*it);
            end -= n;
            Buffer b(buffer);
            rc = b.base ? CopyWithin(f.f, it->offset, end, n, b) : kNoMemory;
            it->offset = end;
        }
    } else {
        uint32_t at = packFrom(newBase);
        // Cuts off what the packed blobs left behind, which is possible only after the final flush
        // in packFrom.
        if (rc == 0 && SetFileLength(f.f, int32_t(at)) != 0) rc = kStrDiskFull;
    }
    size_t before = r->map.size();
    std::vector<BlobInfo> kept;
    // Live entries keep their order, which must stay that of the blobs in the file. The swap ends
    // the life of earlier BlobInfo pointers into this map.
    for (BlobInfo& e : r->map) {
        if (e.attributes & kResDeleted)
            DisposeHandle(e.handle);
        else
            kept.push_back(e);
    }
    r->map.swap(kept);
    if (r->map.size() != before) {
        r->count = uint32_t(r->map.size());
        uint8_t b[4];
        PutBE32(b, r->count);
        // An error from the moving itself is kept in preference to one from this write.
        if (WriteAt(f.f, r->countFieldOffset, b, 4) != 0 && rc == 0) rc = kStrIoError;
    }
    return rc;
}

// Copies deleted blobs too, so the file's count fits the copy unchanged. The map's offsets go on
// describing the source file.
int CopyResFileData(win::HFILE srcFile, win::HFILE dstFile, ResFileRec* file, uint32_t dstOffset, win::HGLOBAL buffer) {
    if (!file) return kNoSuchThing;
    if (file->map.empty()) return SetFileLength(dstFile, int32_t(dstOffset)) == 0 ? 0 : kStrDiskFull;
    Buffer b(buffer);
    if (!b.base || b.capacity() < kBlobHeaderSize) return kNoMemory;
    uint32_t writePos = dstOffset;
    // Blob by blob, each as long as its data takes: the old file's `next`
    // may say otherwise, and the new file's map must follow what is there.
    for (const BlobInfo& e : file->map) {
        // A header must lie in the buffer in one piece, because it is patched there before it is
        // written.
        if (b.capacity() - b.used() < kBlobHeaderSize)
            if (int rc = FlushBuffer(dstFile, b, &writePos)) return rc;
        // A blob the stack could not read is not made readable here.
        if (CheckBlobOnDisk(srcFile, &e) != 0) return kStrIoError;
        uint8_t* head = b.data() + b.used();
        if (ReadAt(srcFile, e.offset, head, kBlobHeaderSize) != 0) return kStrIoError;
        PutBE32(head + 48, RoundUp4(e.size));
        b.setUsed(b.used() + kBlobHeaderSize);
        // The data, then zero filler up to the next multiple of 4.
        const uint32_t n = BlobDiskSize(&e) - kBlobHeaderSize;
        for (uint32_t done = 0; done < n;) {
            // For 5 bytes of data n is 8. With room for 6, the first step takes 5 data bytes and 1
            // zero, and the second takes 2 zeros. A full buffer gives a step of 0, which flushes
            // and tries again.
            uint32_t step = n - done;
            if (step > b.capacity() - b.used()) step = b.capacity() - b.used();
            if (step == 0) {
                if (int rc = FlushBuffer(dstFile, b, &writePos)) return rc;
                continue;
            }
            uint8_t* to = b.data() + b.used();
            uint32_t data = done < e.size ? std::min(step, e.size - done) : 0;
            if (data && ReadAt(srcFile, e.offset + kBlobHeaderSize + done, to, data) != 0) return kStrIoError;
            std::memset(to + data, 0, step - data);
            b.setUsed(b.used() + step);
            done += step;
        }
    }
    if (int rc = FlushBuffer(dstFile, b, &writePos)) return rc;
    // Also cuts off anything a longer file held beyond the last blob.
    return SetFileLength(dstFile, int32_t(writePos)) == 0 ? 0 : kStrDiskFull;
}

// Turns a record from the file's big-endian form into memory form, in place. It must run exactly
// once per load, as a second swap would undo the first. Types other than these two stay as stored.
int FixLoadedResource(uint32_t type, Handle h) {
    uint32_t size = GetHandlSize(h);
    if (type == kActnType) {
        if (size < object_record::kButtonHead) return -1;
        {
            // The lock ends with this block, before FlipButton is given the handle.
            HandleLock l(h);
            if (!l) return -1;
            PutNative16(l.get(), GetBE16(l.get()));
            FlipObjectHead(l.get());
        }
        return FlipButton(h, 0);
    }
    if (type != kHlnk) return 0;
    namespace hl = hot_link_record;
    if (size < hl::kHeadSize) return -1;
    uint32_t button;
    bool hasButton;
    {
        HandleLock l(h);
        if (!l) return -1;
        uint8_t* p = l.get();
        // The length fields are among the words read in native order just below, so the swap has
        // to come first.
        for (uint32_t o : hl::kSwap16) PutNative16(p + o, GetBE16(p + o));
        uint32_t second = GetNative16(p + hl::kSecondLength), word = GetNative16(p + hl::kWordLength);
        // Both lengths come from the file, so their sum is held against the handle's size before
        // any bytes move. It also keeps size - button from wrapping further down.
        if (hl::kWord + word + second > size) return -1;
        // The source and target ranges may overlap, which memcpy does not allow.
        std::memmove(p + hl::kWord, p + hl::kStoredWord, word);
        button = hl::kWord + word + second;
        hasButton = GetNative16(p + hl::kRuns) != 0;
        if (hasButton) {
            if (size - button < object_record::kButtonHead) return -1;
            PutNative16(p + button, GetBE16(p + button));
            FlipObjectHead(p + button);
        }
    }
    return hasButton ? FlipButton(h, button) : 0;
}

// Handles are not disposed one by one here, so this belongs with a reset of the handle table.
// Numbering starts again at 1, so a reference number kept from before could name a different file.
void ResetResourceStoreState() {
    // The maps' handles go with the handle table; temporary files go now.
    for (ResFileRec& f : gResFiles)
        if (f.resFileFlags & kResFileTemporary) DeletePathFile(f.slot.path);
    gResFiles.clear();
    gCurrent = nullptr;
    gResLoad = 1;
    gNextRefNum = 1;
}
