/*
 * Carries out Windows-style file, search, drive and module path calls with POSIX calls. Open files
 * and searches are known to callers by ids, which process-wide tables turn into descriptors and
 * saved listings; an id works from the call that made it until its close call. File calls take
 * host paths as they are. Drive letters are a separate table that callers use to find a host
 * folder, and only the free space query looks a letter up itself. The tables have no lock, so
 * calls must not overlap between threads.
 */
#include "files.h"
#include "files_internal.h"

#include <array>
#include <cerrno>
#include <ctime>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace win {
namespace {

std::map<HFILE, int> gFiles;
HFILE gNextFile = 1;
std::string gModulePath;
std::array<std::string, 26> gDrives;
bool gDrivesReady = false;
bool gRecordQueries = false;
std::vector<std::string> gQueries;

// A search is a snapshot: all matches are collected at the start, and next is the index of the one
// to hand out next.
struct FindState {
    std::vector<WIN32_FIND_DATA> entries;
    size_t next = 0;
};
std::map<HANDLE, FindState> gFinds;
HANDLE gNextFind = 1;

// -1 is never a valid descriptor, so callers test for a negative result to catch unknown or closed
// ids.
int FdOf(HFILE file) {
    auto it = gFiles.find(file);
    return it == gFiles.end() ? -1 : it->second;
}

HFILE AddFile(int fd) {
    // Ids stay positive; after a wrap, find a free one.
    while (gFiles.count(gNextFile) || gNextFile <= 0) {
        gNextFile = gNextFile >= INT32_MAX || gNextFile <= 0 ? 1 : gNextFile + 1;
    }
    HFILE id = gNextFile++;
    gFiles[id] = fd;
    return id;
}

void EnsureDrives() {
    if (gDrivesReady) return;
    gDrivesReady = true;
    // Until told otherwise, C is the whole host file system and no other letter exists.
    gDrives['C' - 'A'].assign(1, '/');
}

int DriveIndex(char letter) {
    if (letter >= 'a' && letter <= 'z') return letter - 'a';
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    return -1;
}

// Looks at the owner's write bit alone, not at what this process may do, so the answer is the same
// for a privileged user.
bool IsReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

DWORD AttributesOf(const struct stat& st) {
    DWORD a = 0;
    if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
    if (IsReadOnly(st)) a |= FILE_ATTRIBUTE_READONLY;
    // FILE_ATTRIBUTE_NORMAL is valid only by itself, so it appears when nothing else does.
    return a ? a : FILE_ATTRIBUTE_NORMAL;
}

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Matches the whole name, ignoring ASCII case. With "*.tmp" and "x.tmp.tmp", the pattern runs out
// after the first ".tmp" while name text remains, so the star takes more until the last ".tmp"
// fits.
bool WildMatch(const char* pattern, const char* name) {
    // Iterative * and ? matching with one backtrack point.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '?' || (*pattern && *pattern != '*' && FoldAscii(*pattern) == FoldAscii(*name))) {
            ++pattern;
            ++name;
        } else if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (star) {
            // Let the latest star swallow one more character and retry. Earlier stars need no
            // second look, since the latest one can absorb anything they could.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == 0;
}

std::string DefaultModulePath() { return detail::ExecutableFolder() + "NPSWW.DLL"; }

}  // namespace

namespace detail {
std::string ExecutableFolder() {
    char exe[PATH_MAX];
    // readlink does not terminate its result, so one byte is held back for the zero.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "/";
    exe[n] = 0;
    std::string folder(exe);
    // The slash is kept, so a file name can be appended directly.
    return folder.substr(0, folder.rfind('/') + 1);
}
}  // namespace detail

HFILE _lopen(const char* hostPath, int mode) {
    if (!hostPath || !*hostPath) return HFILE_ERROR;
    // Only the low two bits choose the access; higher mode bits have no effect.
    int access = mode & 3;
    if (access == 3) return HFILE_ERROR;
    struct stat st;
    // Directories are refused here because a read-only open of one would succeed.
    if (stat(hostPath, &st) != 0 || S_ISDIR(st.st_mode)) return HFILE_ERROR;
    if (access != OF_READ && IsReadOnly(st)) return HFILE_ERROR;
    int flags = access == OF_READ ? O_RDONLY : access == OF_WRITE ? O_WRONLY : O_RDWR;
    int fd = open(hostPath, flags | O_CLOEXEC);
    if (fd < 0) return HFILE_ERROR;
    return AddFile(fd);
}

HFILE _lcreat(const char* hostPath, int attribute) {
    if (!hostPath || !*hostPath) return HFILE_ERROR;
    struct stat st;
    // Must come before the open, which would empty an existing file. A path that does not exist
    // yet passes.
    if (stat(hostPath, &st) == 0 && (S_ISDIR(st.st_mode) || IsReadOnly(st))) return HFILE_ERROR;
    int fd = open(hostPath, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return HFILE_ERROR;
    // The open descriptor keeps its write access, so a file created read-only can still be filled
    // through this id.
    if (attribute & 1) fchmod(fd, 0444);
    return AddFile(fd);
}

UINT _lread(HFILE file, void* buffer, UINT count) {
    int fd = FdOf(file);
    if (fd < 0 || (!buffer && count)) return HFILE_ERROR_COUNT;
    size_t done = 0;
    // read may deliver less than asked, so keep going; a result below count means the end of the
    // file was reached.
    while (done < count) {
        ssize_t n = read(fd, static_cast<char*>(buffer) + done, count - done);
        if (n < 0) return HFILE_ERROR_COUNT;
        if (n == 0) break;
        done += size_t(n);
    }
    return UINT(done);
}

UINT _lwrite(HFILE file, const void* buffer, UINT count) {
    int fd = FdOf(file);
    if (fd < 0 || (!buffer && count)) return HFILE_ERROR_COUNT;
    size_t done = 0;
    while (done < count) {
        ssize_t n = write(fd, static_cast<const char*>(buffer) + done, count - done);
        // Zero counts as failure too, or the loop would never end. Bytes written before the
        // failure stay in the file.
        if (n <= 0) return HFILE_ERROR_COUNT;
        done += size_t(n);
    }
    return UINT(done);
}

LONG _llseek(HFILE file, LONG offset, int origin) {
    int fd = FdOf(file);
    if (fd < 0 || origin < FILE_BEGIN || origin > FILE_END) return -1;
    // Summed in 64 bits so the range check sees the true target. From position 100, an offset of
    // -200 gives -100 and returns -1 with the position unmoved.
    long long base = 0;
    if (origin == FILE_CURRENT) {
        base = lseek(fd, 0, SEEK_CUR);
    } else if (origin == FILE_END) {
        struct stat st;
        base = fstat(fd, &st) == 0 ? (long long)st.st_size : -1;
    }
    long long target = base + offset;
    if (base < 0 || target < 0 || target > INT32_MAX) return -1;
    off_t at = lseek(fd, off_t(target), SEEK_SET);
    return at < 0 ? -1 : LONG(at);
}

HFILE _lclose(HFILE file) {
    auto it = gFiles.find(file);
    if (it == gFiles.end()) return HFILE_ERROR;
    close(it->second);
    gFiles.erase(it);
    return 0;
}

BOOL SetEndOfFile(HFILE file) {
    int fd = FdOf(file);
    if (fd < 0) return FALSE;
    // The current position becomes the length, so this either cuts the file or extends it with
    // zeros.
    off_t at = lseek(fd, 0, SEEK_CUR);
    return at >= 0 && ftruncate(fd, at) == 0 ? TRUE : FALSE;
}

DWORD GetFileSize(HFILE file, DWORD* high) {
    if (high) *high = 0;
    int fd = FdOf(file);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return 0xFFFFFFFFu;
    uint64_t size = uint64_t(st.st_size);
    // A file of 4 GiB plus 5 bytes gives high 1 and returns 5. Without high, the caller cannot
    // tell the two sizes apart.
    if (high) *high = DWORD(size >> 32);
    return DWORD(size);
}

BOOL LockFileEx(HFILE file, DWORD flags) {
    int fd = FdOf(file);
    if (fd < 0) return FALSE;
    // flock covers the whole file and belongs to one open, so two ids from separate opens compete
    // even inside this process.
    int op = (flags & LOCKFILE_EXCLUSIVE_LOCK ? LOCK_EX : LOCK_SH) | (flags & LOCKFILE_FAIL_IMMEDIATELY ? LOCK_NB : 0);
    int r;
    // A signal may interrupt the wait; only that case is retried, so a busy lock with LOCK_NB
    // still fails at once.
    while ((r = flock(fd, op)) != 0 && errno == EINTR) {}
    return r == 0 ? TRUE : FALSE;
}

BOOL UnlockFileEx(HFILE file) {
    int fd = FdOf(file);
    return fd >= 0 && flock(fd, LOCK_UN) == 0 ? TRUE : FALSE;
}

DWORD GetTempPath(DWORD size, char* buffer) {
    const char* env = std::getenv("TMPDIR");
    std::string path = env && *env ? env : "/tmp";
    if (path[0] != '/') {
        // A relative folder would move with the working folder: the first
        // answer fixes it for the process.
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) return 0;
        path = std::string(cwd) + "/" + path;
        setenv("TMPDIR", path.c_str(), 1);
    }
    if (path.back() != '/') path += '/';
    // The two results differ by the terminator: for "/tmp/", a size of 5 returns 6, the size
    // needed, and a size of 6 returns 5, the length copied.
    if (!buffer || path.size() + 1 > size) return DWORD(path.size() + 1);
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return DWORD(path.size());
}

UINT GetTempFileName(const char* folder, const char* prefix, UINT unique, char* out) {
    if (!folder || !out) return 0;
    std::string base = folder;
    if (!base.empty() && base.back() != '/') base += '/';
    // At most three characters of the prefix are used.
    if (prefix) base.append(prefix, strnlen(prefix, 3));
    auto nameFor = [&](UINT n) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%X", n & 0xFFFFu);
        return base + hex + ".TMP";
    };
    // With a number given, the name is only built; no file is created or looked for.
    if (unique != 0) {
        std::string name = nameFor(unique);
        if (name.size() >= MAX_PATH) return 0;
        std::memcpy(out, name.c_str(), name.size() + 1);
        return unique & 0xFFFFu;
    }
    // Start from the clock as the system does, then walk the 16-bit space once.
    UINT start = UINT(getpid() ^ time(nullptr)) & 0xFFFFu;
    for (UINT k = 0; k < 0x10000u; ++k) {
        UINT n = (start + k) & 0xFFFFu;
        // Zero is the failure result, so it cannot be a file's number.
        if (n == 0) continue;
        std::string name = nameFor(n);
        if (name.size() >= MAX_PATH) return 0;
        // O_EXCL tests and creates in one step, so two processes cannot get the same name. The
        // empty file stays behind to hold it.
        int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            std::memcpy(out, name.c_str(), name.size() + 1);
            return n;
        }
        // Only a taken name is worth another try; a missing folder, say, would fail for every
        // number.
        if (errno != EEXIST) return 0;
    }
    return 0;
}

BOOL DeleteFile(const char* hostPath) {
    if (!hostPath) return FALSE;
    struct stat st;
    if (stat(hostPath, &st) != 0 || S_ISDIR(st.st_mode)) return FALSE;
    return unlink(hostPath) == 0 ? TRUE : FALSE;
}

DWORD GetFileAttributes(const char* hostPath) {
    // Recorded before the lookup, so queries for missing files are listed too.
    if (gRecordQueries && hostPath) gQueries.push_back(hostPath);
    struct stat st;
    if (!hostPath || stat(hostPath, &st) != 0) return INVALID_FILE_ATTRIBUTES;
    return AttributesOf(st);
}

BOOL SetFileAttributes(const char* hostPath, DWORD attributes) {
    struct stat st;
    if (!hostPath || stat(hostPath, &st) != 0) return FALSE;
    mode_t mode = st.st_mode & 07777;
    // Setting read-only clears write for everyone, but clearing it gives write back to the owner
    // alone: 0666 becomes 0444, then 0644.
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? mode & ~mode_t(0222) : mode | S_IWUSR;
    return chmod(hostPath, mode) == 0 ? TRUE : FALSE;
}

BOOL CreateDirectory(const char* hostPath, void*) {
    return hostPath && mkdir(hostPath, 0777) == 0 ? TRUE : FALSE;
}

BOOL RemoveDirectory(const char* hostPath) {
    return hostPath && rmdir(hostPath) == 0 ? TRUE : FALSE;
}

HANDLE FindFirstFile(const char* hostPattern, WIN32_FIND_DATA* data) {
    if (!hostPattern || !data) return INVALID_HANDLE_VALUE;
    std::string pattern = hostPattern;
    size_t slash = pattern.rfind('/');
    std::string folder = slash == std::string::npos ? "." : pattern.substr(0, slash + 1);
    std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    // By Windows custom "*.*" also means names without a dot, so it is reduced to "*".
    if (mask == "*.*") mask.erase(1);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return INVALID_HANDLE_VALUE;
    FindState state;
    while (dirent* e = readdir(dir)) {
        // The length limit has to come before the strcpy below. The entries "." and ".." are
        // matched like any others.
        if (strlen(e->d_name) >= MAX_PATH || !WildMatch(mask.c_str(), e->d_name)) continue;
        struct stat st;
        // stat follows links, so a link whose target is gone is left out.
        if (stat((folder + "/" + e->d_name).c_str(), &st) != 0) continue;
        WIN32_FIND_DATA d;
        d.dwFileAttributes = AttributesOf(st);
        d.nFileSizeHigh = DWORD(uint64_t(st.st_size) >> 32);
        d.nFileSizeLow = DWORD(st.st_size);
        std::strcpy(d.cFileName, e->d_name);
        state.entries.push_back(d);
    }
    closedir(dir);
    if (state.entries.empty()) return INVALID_HANDLE_VALUE;
    *data = state.entries[0];
    // Entry 0 has just been handed out, so FindNextFile starts at 1.
    state.next = 1;
    while (gFinds.count(gNextFind) || gNextFind == 0 || gNextFind == INVALID_HANDLE_VALUE) ++gNextFind;
    HANDLE id = gNextFind++;
    gFinds[id] = std::move(state);
    return id;
}

BOOL FindNextFile(HANDLE find, WIN32_FIND_DATA* data) {
    auto it = gFinds.find(find);
    if (it == gFinds.end() || !data || it->second.next >= it->second.entries.size()) return FALSE;
    *data = it->second.entries[it->second.next++];
    return TRUE;
}

BOOL FindClose(HANDLE find) { return gFinds.erase(find) ? TRUE : FALSE; }

DWORD GetModuleFileName(HMODULE, char* buffer, DWORD size) {
    // Worked out on first use and then kept; an empty path means not set yet.
    if (gModulePath.empty()) gModulePath = DefaultModulePath();
    if (!buffer || size == 0) return 0;
    // A short buffer gets an empty string, never a cut-off path.
    if (gModulePath.size() + 1 > size) {
        buffer[0] = 0;
        return 0;
    }
    std::memcpy(buffer, gModulePath.c_str(), gModulePath.size() + 1);
    return DWORD(gModulePath.size());
}

void SetDriveRoot(char letter, const char* hostRoot) {
    // The defaults must be in place first, or a later first use would overwrite a root set here
    // for C.
    EnsureDrives();
    int i = DriveIndex(letter);
    if (i < 0) return;
    std::string root = hostRoot ? hostRoot : "";
    // The added slash lets callers append a relative path. An empty root stays empty, which
    // removes the drive.
    if (!root.empty() && root.back() != '/') root += '/';
    gDrives[size_t(i)] = root;
}

const char* GetDriveRoot(char letter) {
    EnsureDrives();
    int i = DriveIndex(letter);
    if (i < 0 || gDrives[size_t(i)].empty()) return nullptr;
    // Points into the table, so it holds only until this drive is set again or the drives are
    // reset.
    return gDrives[size_t(i)].c_str();
}

DWORD GetLogicalDrives() {
    EnsureDrives();
    DWORD mask = 0;
    // Bit 0 is A, so C alone gives 4.
    for (int i = 0; i < 26; ++i)
        if (!gDrives[size_t(i)].empty()) mask |= DWORD(1) << i;
    return mask;
}

BOOL GetDiskFreeSpace(const char* rootPath, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                      DWORD* freeClusters, DWORD* totalClusters) {
    if (!rootPath || !rootPath[0] || rootPath[1] != ':') return FALSE;
    const char* root = GetDriveRoot(rootPath[0]);
    struct statvfs vs;
    if (!root || statvfs(root, &vs) != 0) return FALSE;
    auto clamp = [](uint64_t v) { return DWORD(v > 0xFFFFFFFFu ? 0xFFFFFFFFu : v); };
    // statvfs counts blocks in f_frsize units; f_bsize serves only when that is 0.
    uint64_t unit = vs.f_frsize ? vs.f_frsize : vs.f_bsize;
    // Each block is reported as a cluster of one sector, so the usual product of sectors, bytes
    // and clusters still gives bytes.
    if (sectorsPerCluster) *sectorsPerCluster = 1;
    if (bytesPerSector) *bytesPerSector = clamp(unit);
    if (freeClusters) *freeClusters = clamp(vs.f_bavail);
    if (totalClusters) *totalClusters = clamp(vs.f_blocks);
    return TRUE;
}

namespace testing {

void SetModulePath(const char* hostPath) { gModulePath = hostPath ? hostPath : ""; }

void ResetDrives() {
    for (auto& d : gDrives) d.clear();
    gDrivesReady = false;
    EnsureDrives();
}

size_t OpenFileCount() { return gFiles.size(); }

void RecordAttributeQueries(bool on) {
    gRecordQueries = on;
    // Switching off keeps the list so it can be read afterwards; switching on starts a new one.
    if (on) gQueries.clear();
}

const std::vector<std::string>& AttributeQueries() { return gQueries; }

}  // namespace testing

}  // namespace win
