/*
 * Keeps a fixed table of file records, called slots, which the rest of the host names by number,
 * and does the path and file work on them. InitFileSlots must run first, because until then
 * lookups give null and slot calls fail or return empty text. Slot 1 holds the current stack and
 * slot 0 serves as scratch space. Paths are copied out of a record with a bound, then checked for
 * a drive letter before a file is opened or created. The write buffer at the end is a global
 * memory block that carries its own capacity and fill count between calls.
 */
#include "host/file_slots.h"
#include "host/host_state.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/alerts.h"
#include "host/mac_helpers.h"
#include "platform/byte_order.h"
#include "platform/win/system/codepage.h"
#include "platform/win/system/files.h"
#include "platform/win/system/memory.h"
#include "platform/win/win_types.h"
#include "string_ids.h"

// Null until InitFileSlots runs, and again after ResetFileSlotsState. Code that indexes it
// directly must have checked a slot through Slot() first, as CanWriteSlot does.
FileSlot* gFileSlots = nullptr;

// When set, this takes the place of ReportFileError rather than running in addition to it.
void (*gReportFileErrorHook)(int code) = nullptr;
int (*gAlertByIdHook)(int id) = nullptr;
win::HWND (*gPlayerWindowHook)() = nullptr;
void (*gSetStackTitleHook)(int force) = nullptr;
// Runs after slot 1 has been copied to slot 13, so the hook can already read the new record there.
void (*gHomeStackNotedHook)() = nullptr;
// Returns 0 on success and hands over an open file. CanWriteSlot closes that file and then deletes
// the path in slot 0, so the hook has to leave the temporary file's path in that slot.
int (*gCreateSaveTempFileHook)(int slot, int useTemp, int32_t totalBytes, win::HFILE* file) = nullptr;

namespace {

// Used only when the start-up cannot get the table's handle.
FileSlot gFallbackSlots[kFileSlotCount];
char gStackName[kSlotNameSize] = "";

// The media folders beside the library, as set at start-up.
constexpr int kMediaSlots[] = {4, 2, 14, 12, 17, 18};
// Runs parallel to kMediaSlots: entry k here names the folder for slot entry k there, so the art
// folder goes to slot 4 and the sounds folder to slot 2. Change both lists together.
constexpr unsigned kMediaStrings[] = {kStrArtFolder,  kStrSoundsFolder, kStrMoviesFolder,
                                      kStrZebsFolder, kStrExtrasFolder, kStrAnimFolder};
// A second copy of the media paths, apart from the slots. Slots can be overwritten later, while
// IsPathAllowedForStack needs the folders as they were at start-up.
char gMediaFolders[6][kSlotPathSize] = {};
char gStreamedStack[kSlotPathSize] = "";

constexpr unsigned kHomeStackNames = kStrFirstHomeStackName;
constexpr int kMaxHomeStackNames = 64;

// The one bounds check for slot numbers. Null means a bad number or no table yet, and callers have
// to handle it.
FileSlot* Slot(int i) { return gFileSlots && i >= 0 && i < kFileSlotCount ? &gFileSlots[i] : nullptr; }

// Bounded copy: at most size - 1 characters and a zero.
void CopyCut(char* out, size_t size, const char* text) {
    // strnlen keeps the read inside the field even when the text has no zero. size must be at
    // least 1, since size - 1 would otherwise wrap around.
    size_t n = strnlen(text, size - 1);
    std::memcpy(out, text, n);
    out[n] = 0;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasDrive(const char* p) { return ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':'; }

// The normal form of an absolute Windows path; false when it has no drive,
// climbs above its root or names a stream.
bool NormalWindowsPath(const char* path, std::string* out) {
    // A colon after the drive's own marks a stream name such as "C:\a.txt:b", which is refused.
    if (!path || !HasDrive(path) || std::strchr(path + 2, ':')) return false;
    // Counts how deep the path is at each part, because GetFullPathName stops at the root without
    // an error. For "C:\a\..\..\b" the depth goes 1, 0, -1, and the path is refused at the second
    // "..".
    int depth = 0;
    for (const char* p = path + 2; *p;) {
        while (IsSeparator(*p)) ++p;
        const char* start = p;
        while (*p && !IsSeparator(*p)) ++p;
        std::string part(start, p);
        if (part == "..") {
            if (--depth < 0) return false;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
    }
    char full[kSlotPathSize];
    win::DWORD n = win::GetFullPathName(path, sizeof full, full);
    // A result as large as the buffer is the size that would be needed, not a length written, so
    // it counts as failure.
    if (n == 0 || n >= sizeof full) return false;
    *out = full;
    return true;
}

// Whether a real host path lies inside a real host folder. Host names are
// compared as they are spelt: a folder "dl" does not hold "DL/x".
bool IsUnder(const std::string& path, std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // The folder itself is not under itself: the path must be longer. This test also keeps the
    // index in the next line inside the string.
    if (folder.empty() || path.size() <= folder.size()) return false;
    // The separator check stops a shared beginning from passing as a match. With folder "/a/b",
    // the path "/a/bc" has "c" at index 4 and is refused, while "/a/b/c" has "/" there.
    if (folder != "/" && path[folder.size()] != '/') return false;
    return path.compare(0, folder.size(), folder) == 0;
}

// The real host path of a Windows path; empty when it has none.
std::string RealPath(const char* windowsPath) {
    char real[4096];
    return windowsPath && win::RealHostPath(windowsPath, real, sizeof real) ? std::string(real) : std::string();
}

// A slot's path with its zero, whatever the record holds.
void SlotPath(const FileSlot* s, char* path) { CopyCut(path, kSlotPathSize, s->path); }

// Only a probe: the block is freed again at once, so a true result reserves nothing for the
// caller.
bool CanAllocate(size_t size) {
    win::HGLOBAL b = win::GlobalAlloc(win::GMEM_MOVEABLE, size);
    if (!b) return false;
    win::GlobalFree(b);
    return true;
}

// A write buffer seen while locked. The block starts with two native 32-bit numbers, capacity and
// bytes used, and the data follows at offset 8. The view holds copies of both numbers, so changes
// to used reach the block only through UnlockWriteBuffer.
struct WriteBufferView {
    uint8_t* base = nullptr;
    uint32_t capacity = 0;
    uint32_t used = 0;
    uint8_t* data() const { return base + 8; }
};

// Locks and checks a write buffer; false for null, unlockable or damaged.
bool LockWriteBuffer(win::HGLOBAL buffer, WriteBufferView* v) {
    if (!buffer) return false;
    auto* p = static_cast<uint8_t*>(win::GlobalLock(buffer));
    if (!p) return false;
    size_t block = win::GlobalSize(buffer);
    v->base = p;
    v->capacity = GetNative32(p);
    v->used = GetNative32(p + 4);
    // The size test has to come first, because block - 8 is unsigned and would wrap for a block
    // shorter than its header. Past this check, used <= capacity holds, and capacity - used can be
    // computed without wrapping.
    if (block < 9 || v->capacity == 0 || v->capacity > block - 8 || v->used > v->capacity) {
        win::GlobalUnlock(buffer);
        return false;
    }
    return true;
}

// Stores the fill count before unlocking. Each successful LockWriteBuffer needs this call, on
// error paths too, or bytes added or flushed in between would be miscounted next time.
void UnlockWriteBuffer(win::HGLOBAL buffer, const WriteBufferView& v) {
    PutNative32(v.base + 4, v.used);
    win::GlobalUnlock(buffer);
}

}  // namespace

void ReportFileErrorFromFiles(int code) {
    if (gReportFileErrorHook) {
        gReportFileErrorHook(code);
        return;
    }
    ReportFileError(code);
}

int AlertByIdFromFiles(int id) { return gAlertByIdHook ? gAlertByIdHook(id) : AlertById(id); }

// Slot table and references.

void InitFileSlots() {
    // A second start-up makes a new table; the old one stays for the process.
    Handle h = NewHandle(uint32_t(sizeof(FileSlot) * kFileSlotCount));
    // The handle is left locked, since gFileSlots is a plain pointer into its block and must not
    // go stale.
    uint8_t* p = h ? HLock(h) : nullptr;
    gFileSlots = p ? reinterpret_cast<FileSlot*>(p) : gFallbackSlots;
    std::memset(gFileSlots, 0, sizeof(FileSlot) * kFileSlotCount);

    char library[kSlotPathSize] = "";
    if (!win::GetModuleFileName(0, library, sizeof library)) library[0] = 0;
    // Every slot starts with the library's own path, so a slot not yet set still yields the
    // library's folder in GetSlotFolder.
    for (int i = 0; i < kFileSlotCount; ++i) CopyCut(gFileSlots[i].path, kSlotPathSize, library);

    char folder[kSlotPathSize];
    GetPathFolder(library, folder);
    for (int k = 0; k < 6; ++k) {
        char name[kSlotPathSize];
        GetIndString(kMediaStrings[k], name, sizeof name);
        std::string path = std::string(folder) + "\\" + name;
        gMediaFolders[k][0] = 0;
        // A media folder that cannot be named in full is skipped: its slot keeps the library path
        // and its entry in gMediaFolders stays empty, which IsPathAllowedForStack passes over.
        if (!library[0] || !name[0] || path.size() >= kSlotPathSize) continue;
        std::memcpy(gFileSlots[kMediaSlots[k]].path, path.c_str(), path.size() + 1);
        std::memcpy(gMediaFolders[k], path.c_str(), path.size() + 1);
    }
}

void CopyFileSlot(int from, int to) {
    FileSlot* a = Slot(from);
    FileSlot* b = Slot(to);
    // Copies the whole record, path, name and reference fields alike. A bad slot number leaves the
    // target as it was.
    if (a && b && a != b) *b = *a;
}

// Null or a path too long for the field leaves the slot's path empty instead of cut, since a cut
// path could name a different file. The argument must not point into this slot's own path, which
// is cleared before the copy.
void SetSlotPath(int slot, const char* path) {
    if (FileSlot* s = Slot(slot)) {
        size_t n = path ? std::strlen(path) : 0;
        std::memset(s->path, 0, sizeof s->path);
        if (n < sizeof s->path) std::memcpy(s->path, path, n);
    }
}

void SetSlotName(int slot, const char* name) {
    if (FileSlot* s = Slot(slot)) {
        std::memset(s->name, 0, sizeof s->name);
        // Unlike a path, a long name is cut to fit.
        CopyCut(s->name, sizeof s->name, name ? name : "");
    }
}

// Reads a stored reference: the path with its zero, a pad byte when needed to reach an even
// offset, six bytes that are skipped here, then the name. Returns 0 and leaves the slot untouched
// when no zero lies within size or the path is too long.
int SetFileSlot(int slot, const uint8_t* data, uint32_t size) {
    FileSlot* s = Slot(slot);
    if (!s || !data) return 0;
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    if (!end) return 0;
    size_t n = size_t(end - data);
    if (n >= kSlotPathSize) return 0;  // a cut path would name another file
    // Both a 4-character path (4 + 1 + 1 + 6) and a 5-character one (5 + 1 + 0 + 6) put the name
    // at offset 12.
    size_t nameAt = n + 1 + ((n + 1) & 1) + 6;
    char name[kSlotNameSize] = "";
    // A reference that ends before its name is accepted, with an empty name. The name may also
    // lack its zero, so its length is bounded by the bytes left.
    if (nameAt < size) {
        size_t m =
            std::min<size_t>(strnlen(reinterpret_cast<const char*>(data + nameAt), size - nameAt), kSlotNameSize - 1);
        std::memcpy(name, data + nameAt, m);
        name[m] = 0;
    }
    std::memcpy(s->path, data, n + 1);
    std::memcpy(s->name, name, sizeof name);
    return 1;
}

// Builds the layout that SetFileSlot reads, with the slot's refWord and refLong in the six bytes
// between path and name. On success the caller owns the handle; on failure *out is 0.
int MakeFileRef(int slot, Handle* out) {
    if (out) *out = 0;
    const FileSlot* s = Slot(slot);
    if (!s || !out) return 0;
    size_t n = strnlen(s->path, kSlotPathSize - 1);
    size_t m = strnlen(s->name, kSlotNameSize - 1);
    size_t pad = (n + 1) & 1;
    // The 8 covers the path's zero, the six reference bytes and the name's zero. A 4-character
    // path with a 3-character name takes 4 + 8 + 3 + 1 = 16 bytes, with the name at 12 and its
    // zero at 15.
    Handle h = NewHandle(uint32_t(n + 8 + m + pad));
    if (!h) return 0;
    HandleLock lock(h);
    uint8_t* p = lock.get();
    if (!p) {
        DisposeHandle(h);
        return 0;
    }
    std::memcpy(p, s->path, n);  // the zero and the pad byte are already there
    size_t at = n + 1 + pad;
    PutNative16(p + at, s->refWord);
    PutNative32(p + at + 2, s->refLong);
    std::memcpy(p + at + 6, s->name, m);
    *out = h;
    return 1;
}

void GetSlotFolder(int slot, char* out) {
    const FileSlot* s = Slot(slot);
    char path[kSlotPathSize] = "";
    if (s) CopyCut(path, sizeof path, s->path);
    GetPathFolder(path, out);
}

// Compares the spelling only, ignoring case, without touching the disk. SameFileOnDisk is the test
// that follows paths to real files.
int SameSlotPath(int a, int b) {
    const FileSlot* x = Slot(a);
    const FileSlot* y = Slot(b);
    if (!x || !y) return 0;
    char p[kSlotPathSize], q[kSlotPathSize];
    CopyCut(p, sizeof p, x->path);
    CopyCut(q, sizeof q, y->path);
    return win::cp1252::EqualIgnoringCase(p, q);
}

void GetSlotPath(int slot, int size, char* out) {
    if (!out || size <= 0) return;
    const FileSlot* s = Slot(slot);
    // The bound is the smaller of the two sizes, so a large caller buffer cannot make the copy
    // read beyond the record's path field.
    CopyCut(out, std::min<size_t>(size_t(size), kSlotPathSize), s ? s->path : "");
}

void SetStackName(const char* name) {
    CopyCut(gStackName, sizeof gStackName, name ? name : "");
    if (gSetStackTitleHook) gSetStackTitleHook(1);
}

void SetUntitledStackName() {
    char name[17];
    GetIndString(kStrUntitled, name, sizeof name);
    SetStackName(name);
}

void SetStackNameFromSlot() {
    if (const FileSlot* s = Slot(1)) {
        char name[kSlotNameSize];
        CopyCut(name, sizeof name, s->name);
        SetStackName(name);
    }
}

const char* GetStackName() { return gStackName; }

// Walks consecutive string ids until an empty entry or one starting with "*" ends the list. The
// fixed maximum ends the loop if neither turns up.
int IsHomeStackName(const char* name) {
    if (!name) return 0;
    for (int i = 0; i < kMaxHomeStackNames; ++i) {
        char home[64];
        GetIndString(kHomeStackNames + unsigned(i), home, sizeof home);
        if (!home[0] || home[0] == '*') return 0;
        if (win::cp1252::EqualIgnoringCase(home, name)) return 1;
    }
    return 0;
}

// Keeps the home stack's record in slot 13, so it outlives slot 1 moving on to another stack. Goes
// by the current stack name, which must be set before this call.
void NoteHomeStack() {
    if (!IsHomeStackName(gStackName)) return;
    CopyFileSlot(1, 13);
    if (gHomeStackNotedHook) gHomeStackNotedHook();
}

// Paths.

void GetPathFolder(const char* path, char* out) {
    // The result has no trailing backslash: "C:\a\b.txt" gives "C:\a", and "C:\b.txt" gives just
    // "C:". out needs kSlotPathSize bytes and must not be the same buffer as path, because it is
    // emptied first.
    out[0] = 0;
    if (!path) return;
    const char* slash = std::strrchr(path, '\\');
    if (!slash || size_t(slash - path) >= kSlotPathSize) return;
    std::memcpy(out, path, size_t(slash - path));
    out[slash - path] = 0;
}

void GetPathFileName(const char* path, char* out) {
    out[0] = 0;
    if (!path) return;
    const char* slash = std::strrchr(path, '\\');
    const char* name = slash ? slash + 1 : path;
    // A name that does not fit gives an empty result, not a cut one.
    if (std::strlen(name) < kSlotPathSize) std::strcpy(out, name);
}

// Swaps the file name in path for another: "C:\a\b.txt" with "c.bmp" becomes "C:\a\c.bmp". path is
// both input and output and must hold kSlotPathSize bytes; it becomes empty when the result would
// not fit.
void MakePathInFolder(const char* name, char* path) {
    char folder[kSlotPathSize];
    GetPathFolder(path, folder);
    size_t f = std::strlen(folder), n = std::strlen(name);
    if (f + 1 + n >= kSlotPathSize) {
        path[0] = 0;
        return;
    }
    std::memcpy(path, folder, f);
    path[f] = '\\';
    std::memcpy(path + f + 1, name, n + 1);
}

int FileExists(const char* windowsPath) {
    // Relative and network paths count as missing, and so do directories below.
    if (!windowsPath || !HasDrive(windowsPath)) return 0;
    win::DWORD a = win::GetFileAttributes(windowsPath);
    return a != win::INVALID_FILE_ATTRIBUTES && !(a & win::FILE_ATTRIBUTE_DIRECTORY);
}

int CheckSlotFile(int slot) {
    const FileSlot* s = Slot(slot);
    char path[kSlotPathSize] = "";
    if (s) CopyCut(path, sizeof path, s->path);
    // Here 0 means the file is there and 16 that it is not, the reverse of FileExists.
    return FileExists(path) ? 0 : 16;
}

int SlotRecordExists(const FileSlot* slot, int* error) {
    char path[kSlotPathSize] = "";
    if (slot) CopyCut(path, sizeof path, slot->path);
    if (FileExists(path)) return 1;
    // Written only on failure, so the caller has to set its error variable beforehand.
    if (error) *error = -1;
    return 0;
}

void QualifyPath(const char* path, char* out) {
    out[0] = 0;
    if (!path) return;
    win::DWORD n = win::GetFullPathName(path, win::DWORD(kSlotPathSize), out);
    if (n == 0 || n >= kSlotPathSize) out[0] = 0;
}

int DeletePathFile(const char* windowsPath) {
    return windowsPath && HasDrive(windowsPath) && win::DeleteFile(windowsPath);
}

int IsSpecialFolderSlot(int slot) { return slot == 9 || slot == 17 || slot == 18; }

// True when the path's real location lies below the folder of the stack in slot 1 or below one of
// the start-up media folders. The answer changes with slot 1, so it should be asked again after a
// new stack is loaded there.
bool IsPathAllowedForStack(const char* windowsPath) {
    std::string path;
    if (!windowsPath || !NormalWindowsPath(windowsPath, &path)) return false;
    // Decided where the path really leads: a link planted in the stack's
    // folder leads out of it.
    const std::string real = RealPath(path.c_str());
    // A path without a real host location cannot be compared with the roots, so it is refused.
    if (real.empty()) return false;
    std::vector<std::string> roots;
    if (const FileSlot* s = Slot(1)) {
        char stack[kSlotPathSize], folder[kSlotPathSize];
        CopyCut(stack, sizeof stack, s->path);
        GetPathFolder(stack, folder);
        std::string normal;
        // The backslash matters for a stack at the top of a drive: GetPathFolder gives "C:", which
        // means the drive's current folder, while "C:\" is its root.
        if (folder[0] && NormalWindowsPath((std::string(folder) + "\\").c_str(), &normal))
            roots.push_back(RealPath(normal.c_str()));
    }
    for (const auto& media : gMediaFolders) {
        std::string normal;
        if (media[0] && NormalWindowsPath(media, &normal)) roots.push_back(RealPath(normal.c_str()));
    }
    for (const auto& root : roots)
        if (!root.empty() && IsUnder(real, root)) return true;
    return false;
}

// Makes a path fit for display in at most most characters, or 5 if less is asked. The result may
// have characters replaced and its middle left out, so it must not be used to open a file.
std::string PathForQuestion(const char* path, size_t most) {
    std::string shown;
    if (!path || !NormalWindowsPath(path, &shown)) shown = path ? path : "";
    for (char& c : shown) {
        if (uint8_t(c) < 0x20 || c == 0x7F)
            c = '?';
        else if (c == '~' || c == '^')
            c = '-';
    }
    if (most < 5) most = 5;
    if (shown.size() > most) {
        // The beginning and the end are kept, and the end gets the odd character. With most = 20,
        // head is 17 / 2 = 8 and tail is 9, and with the three dots that makes 20 again.
        const size_t head = (most - 3) / 2, tail = most - 3 - head;
        shown = shown.substr(0, head) + "..." + shown.substr(shown.size() - tail);
    }
    return shown;
}

int SameFileOnDisk(const char* a, const char* b) {
    if (!a || !b || !a[0] || !b[0]) return 0;
    const std::string x = RealPath(a), y = RealPath(b);
    // Real host paths are compared exactly, since case can matter there. Only when one of them is
    // unavailable do the normal Windows forms decide, ignoring case.
    if (!x.empty() && !y.empty()) return x == y;
    std::string p, q;
    return NormalWindowsPath(a, &p) && NormalWindowsPath(b, &q) && win::cp1252::EqualIgnoringCase(p.c_str(), q.c_str());
}

void NoteStreamedStack(const char* windowsPath) {
    CopyCut(gStreamedStack, sizeof gStreamedStack, windowsPath ? windowsPath : "");
}

// Compares the noted path with slot 1 at the time of the call, so the answer turns false by itself
// once slot 1 names another stack. An empty note never matches.
bool IsStreamedStack() {
    const FileSlot* s = Slot(1);
    if (!s || !gStreamedStack[0]) return false;
    char stack[kSlotPathSize];
    CopyCut(stack, sizeof stack, s->path);
    return win::cp1252::EqualIgnoringCase(stack, gStreamedStack);
}

// File primitives.

int OpenSlot(int slot, int mode, win::HFILE* file) {
    if (file) *file = win::HFILE_ERROR;
    const FileSlot* s = Slot(slot);
    return s ? OpenFileSlot(s, mode, file) : -1;
}

// Modes 0, 1 and 2 are read, write and both. The file must already exist, as _lopen does not
// create one. On success the caller has to close the file; on failure *file is HFILE_ERROR.
int OpenFileSlot(const FileSlot* slot, int mode, win::HFILE* file) {
    if (file) *file = win::HFILE_ERROR;
    if (!slot || !file || mode < 0 || mode > 2) return -1;
    char path[kSlotPathSize];
    SlotPath(slot, path);
    if (!HasDrive(path)) return -1;
    static const int kModes[] = {win::OF_READ, win::OF_WRITE, win::OF_READWRITE};
    *file = win::_lopen(path, kModes[mode]);
    return *file == win::HFILE_ERROR ? -1 : 0;
}

void CloseFile(win::HFILE file) { win::_lclose(file); }

int32_t GetFileLength(win::HFILE file) {
    win::LONG at = win::_llseek(file, 0, win::FILE_CURRENT);
    if (at < 0) return -1;
    win::LONG end = win::_llseek(file, 0, win::FILE_END);
    // Puts the position back, so the length can be asked in the middle of reading or writing.
    win::_llseek(file, at, win::FILE_BEGIN);
    return end;
}

// SetEndOfFile cuts or extends at the current position, hence the seek first. The position stays
// at the new end, and a caller that wants to write elsewhere must seek again.
int SetFileLength(win::HFILE file, int32_t length) {
    if (length < 0 || win::_llseek(file, length, win::FILE_BEGIN) != length) return -1;
    return win::SetEndOfFile(file) ? 0 : -1;
}

int GetFilePos(win::HFILE file, int32_t* position) {
    win::LONG at = win::_llseek(file, 0, win::FILE_CURRENT);
    if (position) *position = at < 0 ? 0 : at;
    return at < 0 ? -1 : 0;
}

int SeekFile(win::HFILE file, int mode, int32_t offset) {
    win::LONG at = win::_llseek(file, offset, mode);
    // Only a seek from the start has a known target to compare with. For the other modes any
    // position that is not negative counts as success.
    if (mode == 0) return at >= 0 && at == offset ? 0 : -1;
    return at < 0 ? -1 : 0;
}

// count is the wanted size on entry and the size actually read on return. A short read is an
// error, but count still tells how much of the buffer was filled.
int ReadFileBytes(win::HFILE file, int32_t* count, void* buffer) {
    if (!count) return -1;
    int32_t want = *count;
    *count = 0;
    if (want < 0) return -1;
    if (want == 0) return 0;
    win::UINT got = win::_lread(file, buffer, win::UINT(want));
    if (got == win::HFILE_ERROR_COUNT) return -1;
    *count = int32_t(got);
    return got == win::UINT(want) ? 0 : -1;
}

int WriteFileBytes(win::HFILE file, int32_t* count, const void* buffer) {
    if (!count) return -1;
    int32_t want = *count;
    *count = 0;
    if (want < 0) return -1;
    if (want == 0) return 0;
    win::UINT put = win::_lwrite(file, buffer, win::UINT(want));
    if (put == win::HFILE_ERROR_COUNT) return -1;
    *count = int32_t(put);
    // A partial write, as on a full disk, is reported as failure, with the bytes written left in
    // *count.
    return put == win::UINT(want) ? 0 : -1;
}

// Reads from the start of the file, at most limit bytes when limit is above 0 and the whole file
// otherwise. An empty file is an error. On success the caller owns the unlocked handle.
int ReadSlotFile(int slot, Handle* out, int32_t limit) {
    if (!out) return -1;
    *out = 0;
    win::HFILE file;
    if (OpenSlot(slot, 0, &file) != 0) return -1;
    int32_t length = GetFileLength(file);
    if (limit > 0 && length > limit) length = limit;
    if (length <= 0) {
        CloseFile(file);
        return -1;
    }
    // A handle that cannot be made is an error, never a success without data.
    Handle h = NewHandle(uint32_t(length));
    uint8_t* p = h ? HLock(h) : nullptr;
    if (!p) {
        if (h) DisposeHandle(h);
        CloseFile(file);
        return kFileNoMemory;
    }
    int32_t count = length;
    int result = ReadFileBytes(file, &count, p);
    HUnlock(h);
    CloseFile(file);
    if (result != 0) {
        DisposeHandle(h);
        return result;
    }
    *out = h;
    return 0;
}

int WriteSlotFile(Handle h, int32_t length, int slot) {
    const FileSlot* s = Slot(slot);
    // Never write past the handle's data.
    if (!s || length < 0 || uint32_t(length) > GetHandlSize(h) || (length > 0 && !IsHandleValid(h))) return -1;
    char path[kSlotPathSize];
    SlotPath(s, path);
    if (!HasDrive(path)) return -1;
    // _lcreat empties an existing file, so the handle, length and path are checked before this
    // point. A length of 0 just leaves an empty file.
    win::HFILE file = win::_lcreat(path, 0);
    if (file == win::HFILE_ERROR) return -1;
    int result = 0;
    if (length > 0) {
        HandleLock lock(h);
        int32_t count = length;
        result = lock ? WriteFileBytes(file, &count, lock.get()) : -1;
    }
    CloseFile(file);
    return result;
}

// The whole file passes through memory in one handle. An empty source fails, because ReadSlotFile
// reports it as an error.
int CopySlotFile(int from, int to) {
    Handle h = 0;
    int result = ReadSlotFile(from, &h, 0);
    if (result != 0) return result;
    result = WriteSlotFile(h, int32_t(GetHandlSize(h)), to);
    DisposeHandle(h);
    return result;
}

int GetSlotFileInfo(int slot, int32_t* length, int* readOnly) {
    win::HFILE file;
    if (OpenSlot(slot, 0, &file) != 0) return -1;
    if (length) *length = GetFileLength(file);
    CloseFile(file);
    // Found by trying to open the file for writing, so a file that refuses this for another reason
    // also counts as read-only.
    int ro = OpenSlot(slot, 1, &file) != 0;
    if (!ro) CloseFile(file);
    if (readOnly) *readOnly = ro;
    return 0;
}

win::BOOL OpenSlotForWrite(int slot, int32_t newLength, win::HFILE* file) {
    if (file) *file = win::HFILE_ERROR;
    const FileSlot* s = Slot(slot);
    char path[kSlotPathSize] = "";
    if (s) SlotPath(s, path);
    int error = 0;
    // Existence has to be tested before the attributes: the error value of GetFileAttributes has
    // all bits set and would look like a locked file.
    if (!s || !file || !FileExists(path)) {
        error = -1;
    } else if (win::GetFileAttributes(path) & win::FILE_ATTRIBUTE_READONLY) {
        error = kStrFileLocked;
    } else if (!HasDiskSpace(slot, newLength) || OpenSlot(slot, 2, file) != 0) {
        error = -1;
    }
    if (error == 0) return win::TRUE;
    ReportFileErrorFromFiles(error);
    return win::FALSE;
}

// Tests whether a file can be made in the slot's folder by creating a temporary one and deleting
// it. This overwrites slot 0, so nothing of value may be kept there across the call.
int CanWriteSlot(int slot) {
    if (!Slot(slot)) return 0;
    CopyFileSlot(slot, 0);
    win::HFILE file = win::HFILE_ERROR;
    if (gCreateSaveTempFileHook) {
        if (gCreateSaveTempFileHook(0, 1, 0, &file) != 0) return 0;
    } else {
        char folder[kSlotPathSize];
        GetSlotFolder(0, folder);
        // With 0 as its number, GetTempFileName creates the file as well as naming it, which is
        // why _lopen can open it next. The name goes straight into slot 0.
        if (!HasDrive(folder) || !win::GetTempFileName(folder, "SWT", 0, gFileSlots[0].path)) return 0;
        file = win::_lopen(gFileSlots[0].path, win::OF_READWRITE);
    }
    // Closing comes before deleting, because Windows normally will not delete a file that is still
    // open this way.
    if (file != win::HFILE_ERROR) CloseFile(file);
    DeletePathFile(gFileSlots[0].path);
    return file != win::HFILE_ERROR;
}

int HasDiskSpace(int, int32_t) { return 1; }

int GetFreeDiskSpace(const char* path, uint32_t* bytes) {
    if (!bytes) return 0;
    *bytes = 0;
    // Network paths would need a drive connected for them; none is modelled.
    if (!path || !HasDrive(path)) return 0;
    char root[4] = {path[0], ':', '\\', 0};
    win::DWORD spc = 0, bps = 0, freeClusters = 0, total = 0;
    if (!win::GetDiskFreeSpace(root, &spc, &bps, &freeClusters, &total)) return 0;
    // Multiplied in 64 bits and then capped to the 32-bit result. 8 sectors of 512 bytes and
    // 2,000,000 free clusters make 8,192,000,000 bytes, reported as 4,294,967,295.
    uint64_t free = uint64_t(spc) * bps * freeClusters;
    *bytes = uint32_t(std::min<uint64_t>(free, 0xFFFFFFFFu));
    return 0;
}

// Bit 0 of the drive mask is A. With A, C and D in use the mask is binary 1101 and the result is
// "B"; 0 means that all 26 letters are taken.
char FindFreeDriveLetter() {
    win::DWORD used = win::GetLogicalDrives();
    for (int i = 0; i < 26; ++i)
        if (!(used & (win::DWORD(1) << i))) return char('A' + i);
    return 0;
}

// The buffered writer.

win::HGLOBAL NewWriteBuffer(uint32_t size) {
    // size includes the 8-byte header, so 4096 gives room for 4088 bytes of data. When that much
    // cannot be had, the buffer shrinks to what GlobalCompact reports, and callers must not assume
    // the full capacity. The block is returned unlocked and belongs to the caller.
    size_t bytes = size;
    if (!CanAllocate(bytes)) bytes = win::GlobalCompact(bytes);
    if (bytes > size) bytes = size;
    if (bytes < 9) return 0;  // no room for a single byte of data
    win::HGLOBAL block = win::GlobalAlloc(win::GHND, bytes);
    auto* p = block ? static_cast<uint8_t*>(win::GlobalLock(block)) : nullptr;
    if (!p) {
        if (block) win::GlobalFree(block);
        return 0;
    }
    PutNative32(p, uint32_t(bytes - 8));
    PutNative32(p + 4, 0);
    win::GlobalUnlock(block);
    return block;
}

// Writes out what is left in the buffer at *position and moves *position past it. If a step fails,
// the fill count and *position stay as they were, so the data is still in the buffer. Returns 16
// for a missing or damaged buffer.
int FlushWriteBuffer(win::HGLOBAL buffer, int setLength, win::HFILE file, int seekMode, int32_t* position) {
    WriteBufferView v;
    if (!position || !LockWriteBuffer(buffer, &v)) return 16;
    int result = 0;
    if (v.used > 0) {
        // Sets the length before the seek, as SetFileLength moves the file position. With
        // *position 100 and 50 bytes waiting, the file becomes 150 long and writing then starts at
        // 100.
        if (setLength) result = SetFileLength(file, int32_t(*position + int64_t(v.used)));
        if (result == 0 && SeekFile(file, seekMode, *position) != 0 && seekMode == 0) result = -1;
        int32_t count = int32_t(v.used);
        if (result == 0) result = WriteFileBytes(file, &count, v.data());
        if (result == 0) {
            *position += int32_t(v.used);
            v.used = 0;
        }
    }
    UnlockWriteBuffer(buffer, v);
    return result;
}

// Collects data and writes only full buffers, at the file's current position. The rest waits for
// FlushWriteBuffer, so a file is incomplete until that call. With capacity 10, 7 bytes used and 8
// arriving, 3 are added, 10 are written and 5 stay.
int WriteToBuffer(win::HFILE file, int32_t count, const void* data, win::HGLOBAL buffer) {
    WriteBufferView v;
    if (!LockWriteBuffer(buffer, &v)) return 16;
    const auto* src = static_cast<const uint8_t*>(data);
    int result = 0;
    while (count > 0 && result == 0) {
        uint32_t n = std::min<uint32_t>(v.capacity - v.used, uint32_t(count));
        std::memcpy(v.data() + v.used, src, n);
        v.used += n;
        src += n;
        count -= int32_t(n);
        if (v.used == v.capacity) {
            int32_t full = int32_t(v.capacity);
            result = WriteFileBytes(file, &full, v.data());
            // After a failed write the buffer stays full, and the next call with data tries that
            // write again before it takes more bytes.
            if (result == 0) v.used = 0;
        }
    }
    UnlockWriteBuffer(buffer, v);
    return result;
}

int BufferedWrite(win::HFILE file, int32_t count, const void* data, win::HGLOBAL buffer) {
    if (buffer) return WriteToBuffer(file, count, data, buffer);
    // count is a local copy here, so the caller learns of a short write only through the result.
    return WriteFileBytes(file, &count, data);
}

// Copies count bytes from the source's current position through the buffer, behind anything
// already waiting in it. *bytesWritten grows only by full buffers, and the remainder needs a
// flush. With capacity 100, 30 bytes waiting and count 250, the reads are 70, 100 and 80: 200 is
// added to *bytesWritten and 80 bytes stay.
int CopyFileBuffered(win::HFILE source, win::HFILE destination, int32_t* bytesWritten, int32_t count,
                     win::HGLOBAL buffer) {
    WriteBufferView v;
    if (!bytesWritten || !LockWriteBuffer(buffer, &v)) return 16;
    int result = 0;
    while (count > 0 && result == 0) {
        int32_t n = int32_t(std::min<uint32_t>(v.capacity - v.used, uint32_t(count)));
        result = ReadFileBytes(source, &n, v.data() + v.used);
        // used has not been advanced yet, so bytes from a short read are not counted as buffered
        // data.
        if (result != 0) break;
        v.used += uint32_t(n);
        count -= n;
        if (v.used == v.capacity) {
            int32_t full = int32_t(v.capacity);
            result = WriteFileBytes(destination, &full, v.data());
            if (result == 0) {
                *bytesWritten += int32_t(v.capacity);
                v.used = 0;
            }
        }
    }
    UnlockWriteBuffer(buffer, v);
    return result;
}

// Back to the state before start-up, hooks included. InitFileSlots has to run again, and hooks
// have to be set again, before slots are used.
void ResetFileSlotsState() {
    gFileSlots = nullptr;
    std::memset(gFallbackSlots, 0, sizeof gFallbackSlots);
    gStackName[0] = 0;
    std::memset(gMediaFolders, 0, sizeof gMediaFolders);
    gStreamedStack[0] = 0;
    gReportFileErrorHook = nullptr;
    gAlertByIdHook = nullptr;
    gPlayerWindowHook = nullptr;
    gSetStackTitleHook = nullptr;
    gHomeStackNotedHook = nullptr;
    gCreateSaveTempFileHook = nullptr;
}
