/*
 * Keeps a small table of open streams and sends character input and output through two indexes
 * into it, one for reading and one for writing. A name is first turned into a path under the
 * folder; OPEN then puts its stream in a free slot, and SETREAD and SETWRITE point an index at a
 * slot found by that path. Both indexes may point at the same slot, so the stream and its position
 * are shared, and switches between reading and writing need a flush or a seek. Closing a slot also
 * withdraws the indexes that point at it.
 */
#include "logo_files.h"

#include <cctype>
#include <cstdlib>

#include "logo_errors.h"
#include "logo_eval.h"
#include "logo_io.h"
#include "logo_prims.h"
#include "platform/win/system/files.h"

namespace {

constexpr int kSlots = 8;

// A slot is free exactly when stream is null. The path is the confined one, folder included, and
// serves as the key when a file is looked up by name.
struct LogoFileSlot {
    FILE* stream = nullptr;
    std::string path;
    bool lastWasRead = false;
};

LogoFileSlot gSlots[kSlots];
// Both indexes are -1 while no file is chosen.
int gReaderSlot = -1;
int gWriterSlot = -1;
std::string gFolder;
std::string gStackFile;
LogoWriteCheckProc gWriteCheck = nullptr;

// The casts matter: toupper is undefined for a negative char, which bytes above 127 can be.
bool UpperEqual(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Rebuilds the name part by part, taking both slashes as separators and dropping empty and "."
// parts: "a\.\b//c" becomes "a/b/c" under the folder. A ".." part is refused wherever it stands,
// even in "a/../b".
bool ConfinedPath(const std::string& name, std::string* out) {
    if (gFolder.empty() || name.empty()) return false;
    if (name[0] == '/' || name[0] == '\\') return false;
    if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') return false;
    std::string rel, part;
    // Runs one step past the end, where a made-up slash closes the last part.
    for (size_t i = 0; i <= name.size(); i++) {
        char c = i < name.size() ? name[i] : '/';
        if (c != '/' && c != '\\') {
            part += c;
            continue;
        }
        if (part == "..") return false;
        if (!part.empty() && part != ".") {
            if (!rel.empty()) rel += '/';
            rel += part;
        }
        part.clear();
    }
    // Names such as "." leave nothing to open.
    if (rel.empty()) return false;
    *out = gFolder + "/" + rel;
    return true;
}

// Switching a read-write stream from reading to writing needs a seek.
void BeforeWrite(LogoFileSlot& s) {
    if (s.lastWasRead) std::fseek(s.stream, 0, SEEK_CUR);
    s.lastWasRead = false;
}

// C requires a flush between a write and a read on the same update stream.
void BeforeRead(LogoFileSlot& s) {
    if (!s.lastWasRead) std::fflush(s.stream);
    s.lastWasRead = true;
}

// The writer is flushed while gWriterSlot still names it, since FlushWriter works through that
// index. Both indexes must be withdrawn before the slot is emptied, or later reads and writes
// would use a null stream.
void CloseSlot(int i) {
    if (gWriterSlot == i) {
        FlushWriter();
        gWriterSlot = -1;
    }
    if (gReaderSlot == i) gReaderSlot = -1;
    std::fclose(gSlots[i].stream);
    gSlots[i] = LogoFileSlot{};
}

LogoRef PathWordOf(int slot) { return slot < 0 ? kLogoEmptyList : MakeWord(gSlots[slot].path); }

bool IsKeyboardName(LogoRef v) { return IsEmptyListNode(v) || (IsWordNode(v) && ChunkChars(v)[0] == 0); }

// When the lookup fails, its error has been reported and *which keeps the earlier choice.
LogoRef ChooseSlot(LogoRef name, int index, int* which) {
    if (IsKeyboardName(name)) {
        *which = -1;
        return 0;
    }
    int slot = FindLogoFile(name, index);
    if (slot >= 0) *which = slot;
    return 0;
}

long Position(int slot) {
    if (gWriterSlot == slot) FlushWriter();
    return std::ftell(gSlots[slot].stream);
}

// The offset counts bytes from the start of the file; a negative one or a failed seek gives error
// 63. A seek that succeeds also clears the end-of-file mark that ReaderAtEOF looks at.
LogoRef SetPosition(LogoRef* in, int slot, int index) {
    int32_t n = GetIntArg(in[0], index);
    if (gWriterSlot == slot) FlushWriter();
    if (std::fseek(gSlots[slot].stream, n, SEEK_SET) != 0 || n < 0) LogoError(63, 0, 0);
    return 0;
}

}  // namespace

// Trailing slashes go because ConfinedPath adds its own, and OpenLogoFile skips exactly one
// character after the folder.
void SetLogoFileFolder(const char* hostFolder) {
    gFolder = hostFolder ? hostFolder : "";
    while (gFolder.size() > 1 && gFolder.back() == '/') gFolder.pop_back();
}

void SetLogoStackFile(const char* hostPath) { gStackFile = hostPath ? hostPath : ""; }

// Takes a path made by ConfinedPath and passes on only what follows the folder: with folder "/s",
// "/s/a/b" is opened as "a/b".
std::FILE* OpenLogoFile(const std::string& path, const char* mode) {
    if (gFolder.empty() || path.size() <= gFolder.size() + 1 || path.compare(0, gFolder.size(), gFolder) != 0)
        return nullptr;
    return win::OpenInsideFolder(gFolder.c_str(), path.c_str() + gFolder.size() + 1, mode,
                                 gStackFile.empty() ? nullptr : gStackFile.c_str());
}

void SetLogoWriteCheck(LogoWriteCheckProc check) { gWriteCheck = check; }

bool LogoMayWrite(int primIndex, LogoRef name) {
    if (!gWriteCheck || gWriteCheck(primIndex)) return true;
    LogoPrimError(41, primIndex, name);
    return false;
}

// Closing comes first, because CloseSlot needs the indexes to flush the writer.
void InitLogoFiles() {
    CloseAllLogoFiles();
    gReaderSlot = gWriterSlot = -1;
    gPrintToWriter = 0;
}

void CloseAllLogoFiles() {
    for (int i = 0; i < kSlots; i++) {
        if (gSlots[i].stream) CloseSlot(i);
    }
}

bool LogoFilePath(LogoRef name, int primIndex, std::string* path) {
    if (IsWordNode(name) && ConfinedPath(WordText(name), path)) return true;
    LogoPrimError(name ? 41 : 29, primIndex, name);
    return false;
}

// One failure gives one error: a name that cannot be confined is reported by LogoFilePath, while a
// non-word or a file that is not open gives error 45.
int FindLogoFile(LogoRef name, int primIndex) {
    std::string path;
    if (IsWordNode(name)) {
        if (!LogoFilePath(name, primIndex, &path)) return -1;
        for (int i = 0; i < kSlots; i++) {
            if (gSlots[i].stream && UpperEqual(gSlots[i].path, path)) return i;
        }
    }
    LogoError(45, name, 0);
    return -1;
}

bool ReaderIsFile() { return gReaderSlot >= 0; }
bool WriterIsFile() { return gWriterSlot >= 0; }

// Zero means there is nothing more to read; byte 255 counts as the end too. Line feeds come back
// as carriage returns, so callers test for one line end. Output waiting on the same stream is
// flushed first.
int ReadFileChar() {
    if (gReaderSlot < 0) return 0;
    if (gWriterSlot == gReaderSlot) FlushWriter();
    LogoFileSlot& s = gSlots[gReaderSlot];
    BeforeRead(s);
    int c = std::fgetc(s.stream);
    if (c == EOF || c == 255) return 0;
    return c == '\n' ? '\r' : c;
}

LogoRef ReadFileLine() {
    std::string s;
    for (int c; (c = ReadFileChar()) != 0 && c != '\r';) s += static_cast<char>(c);
    return MakeWord(s);
}

// The mark is set by a read that runs into the end, not by reading the last byte.
int ReaderAtEOF() { return gReaderSlot >= 0 && std::feof(gSlots[gReaderSlot].stream); }

void WriterPutChar(char c) {
    if (gWriterSlot < 0) return;
    LogoFileSlot& s = gSlots[gWriterSlot];
    BeforeWrite(s);
    std::fputc(c == '\n' ? '\r' : c, s.stream);
}

void WriterPutString(const char* s) {
    while (*s) WriterPutChar(*s++);
}

void FlushWriter() {
    if (gWriterSlot >= 0) std::fflush(gSlots[gWriterSlot].stream);
}

// The free slot is sought first, so a full table gives error 20 whatever the name is.
LogoRef PrimOpen(LogoRef* in) {
    int slot = -1;
    for (int i = 0; i < kSlots && slot < 0; i++) {
        if (!gSlots[i].stream) slot = i;
    }
    if (slot < 0) {
        LogoError(20, 0, 0);
        return 0;
    }
    if (!IsWordNode(in[0])) {
        LogoPrimError(in[0] ? 41 : 29, kPrim_OPEN, in[0]);
        return 0;
    }
    std::string path;
    if (!LogoFilePath(in[0], kPrim_OPEN, &path)) return 0;
    // A trial open for reading tells whether the file exists; permission is asked only when it
    // would be created.
    FILE* existing = OpenLogoFile(path, "rb");
    if (existing)
        std::fclose(existing);
    else if (!LogoMayWrite(kPrim_OPEN, in[0]))
        return 0;
    // Append mode creates a missing file without emptying an existing one. The stream that is kept
    // is opened with "r+b", since in append mode every write would go to the end, whatever
    // position was set.
    FILE* f = OpenLogoFile(path, "ab");
    if (f) std::fclose(f);
    f = f ? OpenLogoFile(path, "r+b") : nullptr;
    if (!f) {
        LogoError(58, 0, in[0]);
        return 0;
    }
    std::fseek(f, 0, SEEK_SET);
    gSlots[slot].stream = f;
    gSlots[slot].path = path;
    return 0;
}

LogoRef PrimClose(LogoRef* in) {
    int slot = FindLogoFile(in[0], kPrim_CLOSE);
    if (slot >= 0) CloseSlot(slot);
    return 0;
}

LogoRef PrimCloseall(LogoRef*) {
    CloseAllLogoFiles();
    return 0;
}

// Goes from the last slot down because each new cell goes in front, which leaves the list in slot
// order. Words and cells are rooted so that they outlive the next allocation; if one fails, the
// list so far is returned.
LogoRef PrimAllopen(LogoRef*) {
    LogoRef list = 0;
    for (int i = kSlots - 1; i >= 0; i--) {
        if (!gSlots[i].stream) continue;
        LogoRef w = PushRoot(PathWordOf(i));
        LogoRef cell = w ? NewListCell(w, list) : 0;
        if (!cell) break;
        list = PushRoot(cell);
    }
    return list ? list : kLogoEmptyList;
}

LogoRef PrimFilep(LogoRef* in) {
    std::string path;
    if (!LogoFilePath(in[0], kPrim_FILEP, &path)) return kLogoFalse;
    for (auto& s : gSlots) {
        if (s.stream && UpperEqual(s.path, path)) return kLogoTrue;
    }
    FILE* f = OpenLogoFile(path, "rb");
    if (!f) return kLogoFalse;
    std::fclose(f);
    return kLogoTrue;
}

LogoRef PrimErasefile(LogoRef* in) {
    std::string path;
    if (!LogoFilePath(in[0], kPrim_ERASEFILE, &path) || !LogoMayWrite(kPrim_ERASEFILE, in[0])) return 0;
    // The stack's own file stays, whatever name reaches it.
    if (!win::RemoveInsideFolder(gFolder.c_str(), path.c_str() + gFolder.size() + 1,
                                 gStackFile.empty() ? nullptr : gStackFile.c_str()))
        LogoError(63, 0, 0);
    return 0;
}

// Works on open files only. The position is saved and put back, since measuring moves the one that
// reading and writing share.
LogoRef PrimFilelen(LogoRef* in) {
    int slot = FindLogoFile(in[0], kPrim_FILELEN);
    if (slot < 0) return 0;
    if (gWriterSlot == slot) FlushWriter();
    FILE* f = gSlots[slot].stream;
    long at = std::ftell(f);
    std::fseek(f, 0, SEEK_END);
    long length = std::ftell(f);
    std::fseek(f, at, SEEK_SET);
    return NewIntNode(static_cast<int32_t>(length));
}

LogoRef PrimSetread(LogoRef* in) { return ChooseSlot(in[0], kPrim_SETREAD, &gReaderSlot); }

// Going back to the keyboard name needs no permission. The former writer is flushed through its
// own stream, because by then FlushWriter would reach the new one.
LogoRef PrimSetwrite(LogoRef* in) {
    int before = gWriterSlot;
    if (!IsKeyboardName(in[0]) && !LogoMayWrite(kPrim_SETWRITE, in[0])) return 0;
    ChooseSlot(in[0], kPrim_SETWRITE, &gWriterSlot);
    if (before >= 0 && before != gWriterSlot) std::fflush(gSlots[before].stream);
    return 0;
}

LogoRef PrimReader(LogoRef*) { return PathWordOf(gReaderSlot); }
LogoRef PrimWriter(LogoRef*) { return PathWordOf(gWriterSlot); }

LogoRef PrimReadpos(LogoRef*) {
    if (gReaderSlot < 0) {
        LogoPrimError(65, kPrim_READPOS, 0);
        return 0;
    }
    return NewIntNode(static_cast<int32_t>(Position(gReaderSlot)));
}

LogoRef PrimWritepos(LogoRef*) {
    if (gWriterSlot < 0) {
        LogoPrimError(73, kPrim_WRITEPOS, 0);
        return 0;
    }
    return NewIntNode(static_cast<int32_t>(Position(gWriterSlot)));
}

// If the reader and writer share a slot, this moves the place of the next write as well.
LogoRef PrimSetreadpos(LogoRef* in) {
    if (gReaderSlot < 0) {
        LogoPrimError(65, kPrim_SETREADPOS, 0);
        return 0;
    }
    return SetPosition(in, gReaderSlot, kPrim_SETREADPOS);
}

LogoRef PrimSetwritepos(LogoRef* in) {
    if (gWriterSlot < 0) {
        LogoPrimError(73, kPrim_SETWRITEPOS, 0);
        return 0;
    }
    return SetPosition(in, gWriterSlot, kPrim_SETWRITEPOS);
}
