/*
 * Implements Windows-style file, folder, search and drive calls on top of POSIX ones. A path first
 * goes through FullPath to a form with a drive letter, then MapToHost places it under that drive's
 * root, searching folders without regard to case when the exact spelling is not on disk;
 * MapFromHostPath goes the other way. Open files are ids in a map of descriptors, and searches are
 * ids in a map of finished result lists; both last until closed. These maps, the drive roots and
 * the test settings are shared by the whole process.
 */
#include "platform/win/system/files.h"
#include "platform/win/system/files_internal.h"

#include <algorithm>

#include <array>
#include <cerrno>
#include <ctime>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "platform/win/system/codepage.h"

namespace win {
namespace {

// Owns the descriptors: one added here stays open until _lclose takes it out.
std::map<HFILE, int> gFiles;
HFILE gNextFile = 1;
std::string gModulePath;
std::array<std::string, 26> gDrives;
bool gDrivesReady = false;
bool gRecordQueries = false;
std::vector<std::string> gQueries;
// Test faults: the write that fails (counted down), the free space shown.
int gFailWriteIn = 0;
// UINT64_MAX stands for no override, so that the real figure is shown.
uint64_t gFreeSpace = UINT64_MAX;
// A host folder whose file system has this much room (tests).
std::string gFullFolder;
uint64_t gFullFolderSpace = 0;

// A search is read completely by FindFirstFile, so later changes on disk do not show in it. next
// is the index of the entry to hand out next.
struct FindState {
    std::vector<WIN32_FIND_DATA> entries;
    size_t next = 0;
};
std::map<HANDLE, FindState> gFinds;
HANDLE gNextFind = 1;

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

// An empty root means that the drive does not exist, so at first there is only C:, which is the
// host's root. The flag keeps later calls from bringing back a C: that SetDriveRoot has changed or
// removed.
void EnsureDrives() {
    if (gDrivesReady) return;
    gDrivesReady = true;
    gDrives['C' - 'A'].assign(1, '/');
}

int DriveIndex(char letter) {
    if (letter >= 'a' && letter <= 'z') return letter - 'a';
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    return -1;
}

// Judged by the owner's write bit alone, whoever the owner is.
bool IsReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

DWORD AttributesOf(const struct stat& st) {
    DWORD a = 0;
    if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
    if (IsReadOnly(st)) a |= FILE_ATTRIBUTE_READONLY;
    // FILE_ATTRIBUTE_NORMAL is valid only on its own, so it is given just when no other bit is
    // set.
    return a ? a : FILE_ATTRIBUTE_NORMAL;
}

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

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
            // After a mismatch the last star swallows one more character and matching starts again
            // behind it. With a*c and abcbc the first c matches too early, and the retries reach
            // the final one.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    // The name is used up; anything left in the pattern but stars would need more characters.
    return *pattern == 0;
}

// The last resort of FileHolding, when neither the loader nor /proc/self/exe yields a path.
std::string DefaultModulePath() { return detail::ExecutableFolder() + "NPSWW.DLL"; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// p[1] is read only once p[0] has proved to be a letter, so an empty string is not read past its
// end.
bool HasDrive(const char* p) { return ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':'; }

char UpperDrive(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

// The components after "X:", with "." dropped and ".." applied; ".." above
// the root stays at the root, as the system parses it.
void SplitComponents(const char* p, std::vector<std::string>* parts, bool* trailing) {
    std::string part;
    size_t len = std::strlen(p);
    *trailing = len > 0 && IsSeparator(p[len - 1]);
    // Runs one step past the last character so that the final part is closed like the others.
    // Doubled separators give an empty part, which is dropped.
    for (size_t i = 0; i <= len; ++i) {
        if (i < len && !IsSeparator(p[i])) {
            part += p[i];
            continue;
        }
        if (part == "..") {
            if (!parts->empty()) parts->pop_back();
        } else if (!part.empty() && part != ".") {
            parts->push_back(part);
        }
        part.clear();
    }
}

std::string JoinComponents(char drive, const std::vector<std::string>& parts, bool trailing) {
    std::string out(1, drive);
    out += ":\\";
    for (size_t i = 0; i < parts.size(); ++i) {
        out += parts[i];
        if (i + 1 < parts.size() || trailing) out += '\\';
    }
    return out;
}

bool IsFolder(const std::string& host) {
    struct stat st;
    // stat follows links, so a link to a folder counts as a folder.
    return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of a host folder whose name equals name (Windows form) ignoring
// case; "" when none.
std::string FindEntryIgnoringCase(const std::string& folder, const std::string& name) {
    std::string found;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return found;
    while (dirent* e = readdir(dir)) {
        std::string entry;
        // A host name without a code page 1252 form cannot equal any Windows name.
        if (!cp1252::FromUtf8(e->d_name, &entry)) continue;
        if (cp1252::EqualIgnoringCase(entry.c_str(), name.c_str())) {
            // The host's own spelling is returned, since that is what opens the file. If several
            // entries differ only in case, the first that readdir delivers wins.
            found = e->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

// The full Windows form of any path the system may give: with a drive, rooted
// on drive C:, or relative to the current folder.
bool FullPath(const char* path, std::string* out) {
    if (!path || !*path) return false;
    std::string full;
    if (HasDrive(path)) {
        full = path;
        // There is no current folder per drive: C:x is read as C:\x, and C: alone as C:\.
        if (full.size() == 2 || !IsSeparator(full[2])) full = full.substr(0, 2) + '\\' + full.substr(2);
    } else if (IsSeparator(path[0]) && !IsSeparator(path[1])) {
        full = std::string("C:") + path;
    } else if (!IsSeparator(path[0])) {
        char cwd[PATH_MAX], folder[MAX_PATH];
        // A relative path works only while the working folder lies under some drive's root and its
        // mapped name fits in MAX_PATH.
        if (!getcwd(cwd, sizeof cwd) || !MapFromHostPath(cwd, folder, sizeof folder)) return false;
        full = std::string(folder) + "\\" + path;
    } else {
        return false;  // network paths are not modelled
    }
    std::vector<std::string> parts;
    bool trailing;
    // Skips the drive letter and colon, so that ".." can remove parts but not the drive.
    SplitComponents(full.c_str() + 2, &parts, &trailing);
    *out = JoinComponents(UpperDrive(full[0]), parts, trailing);
    return true;
}

// What the mapping saw of the path when one look at it as spelt settled it.
struct Look {
    // st holds a result only while this is true.
    bool made = false;
    struct stat st;
};

bool MapToHost(const char* windowsPath, char* hostOut, size_t size, Look* look);

// The host path of a path the system gives.
bool HostPath(const char* path, std::string* host, Look* look = nullptr) {
    std::string full;
    char out[PATH_MAX];
    if (!FullPath(path, &full) || !MapToHost(full.c_str(), out, sizeof out, look)) return false;
    *host = out;
    return true;
}

// What is on disk at a path the system gives; false when nothing is.
bool StatPath(const char* path, struct stat* st) {
    std::string host;
    Look look;
    if (!HostPath(path, &host, &look)) return false;
    // When the exact spelling was found, MapToHost has already made the stat call and its result
    // is reused. Otherwise the path was pieced together part by part and must be looked at now.
    if (!look.made) return stat(host.c_str(), st) == 0;
    *st = look.st;
    return true;
}

}  // namespace

namespace detail {
std::string ExecutableFolder() {
    char exe[PATH_MAX];
    // readlink writes no terminator, so one byte is held back for it.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "/";
    exe[n] = 0;
    std::string folder(exe);
    // The last slash is kept, so a file name can be appended directly.
    return folder.substr(0, folder.rfind('/') + 1);
}
}  // namespace detail

// Opens without waiting (a pipe would wait for its other end) and keeps
// the descriptor only for a regular file, then lets it block as usual.
int OpenRegular(const std::string& host, int flags, mode_t mode = 0666) {
    int fd = open(host.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat st;
    // The check is made on the open descriptor, so it concerns the file really opened, even if the
    // name has come to mean another since the caller's own stat.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Shared by _lopen and OpenNoLink, which differ only in the extra flags for open. The type checks
// before opening serve to set a telling errno; OpenRegular tests the type again.
HFILE OpenExisting(const char* path, int mode, int extra) {
    std::string host;
    if (!HostPath(path, &host)) return HFILE_ERROR;
    // The two low bits hold the access; higher bits of mode are ignored. The value 3 names no
    // access and is refused.
    int access = mode & 3;
    if (access == 3) return HFILE_ERROR;
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return HFILE_ERROR;
    // errno tells the caller why.
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return HFILE_ERROR;
    }
    // Only regular files: a pipe or a device would block or never end.
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return HFILE_ERROR;
    }
    // Refused from the mode bits, because a privileged process could open the file for writing all
    // the same.
    if (access != OF_READ && IsReadOnly(st)) {
        errno = EACCES;
        return HFILE_ERROR;
    }
    int flags = access == OF_READ ? O_RDONLY : access == OF_WRITE ? O_WRONLY : O_RDWR;
    int fd = OpenRegular(host, flags | extra);
    if (fd < 0) return HFILE_ERROR;
    return AddFile(fd);
}

HFILE _lopen(const char* path, int mode) { return OpenExisting(path, mode, 0); }

// Only a link as the last part of the path is refused; links among the folders before it are still
// followed.
HFILE OpenNoLink(const char* path, int mode) { return OpenExisting(path, mode, O_NOFOLLOW); }

HFILE _lcreat(const char* path, int attribute) {
    std::string host;
    if (!HostPath(path, &host)) return HFILE_ERROR;
    struct stat st;
    // A file that does not exist yet passes, and OpenRegular then creates it.
    if (stat(host.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || IsReadOnly(st))) return HFILE_ERROR;
    // Truncated only once it is known to be a regular file.
    int fd = OpenRegular(host, O_RDWR | O_CREAT);
    if (fd < 0 || ftruncate(fd, 0) != 0) {
        if (fd >= 0) close(fd);
        return HFILE_ERROR;
    }
    // Permissions are checked when a file is opened, so this descriptor can still write to the
    // file that has just become read-only.
    if (attribute & 1) fchmod(fd, 0444);
    return AddFile(fd);
}

HFILE CreateNewFile(const char* path) {
    std::string host;
    if (!HostPath(path, &host)) return HFILE_ERROR;
    // O_EXCL makes the test for an existing name and the creation one step: of two callers, one
    // gets the file and the other fails.
    int fd = open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return fd < 0 ? HFILE_ERROR : AddFile(fd);
}

HFILE CreatePrivateFile(const char* path) {
    std::string host;
    if (!HostPath(path, &host)) return HFILE_ERROR;
    // The file is created with 0600 from the start, so there is no moment at which others could
    // open it. The fchmod below restores owner bits that the umask may have removed, and the file
    // is deleted if that fails.
    int fd = open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return HFILE_ERROR;
    if (fchmod(fd, 0600) != 0) {
        close(fd);
        unlink(host.c_str());
        return HFILE_ERROR;
    }
    return AddFile(fd);
}

UINT _lread(HFILE file, void* buffer, UINT count) {
    int fd = FdOf(file);
    if (fd < 0 || (!buffer && count)) return HFILE_ERROR_COUNT;
    size_t done = 0;
    // One read may deliver less than was asked for, so it is repeated. A result below count
    // therefore means the end of the file, and 0 means that nothing was left.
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
    // Counts calls, not bytes. With the counter at 3, two writes pass and the third fails without
    // writing anything; the counter then rests at 0 and later writes work again.
    if (gFailWriteIn > 0 && --gFailWriteIn == 0) return HFILE_ERROR_COUNT;
    size_t done = 0;
    while (done < count) {
        ssize_t n = write(fd, static_cast<const char*>(buffer) + done, count - done);
        // A failure part way gives the error value, although the bytes written before it are in
        // the file.
        if (n <= 0) return HFILE_ERROR_COUNT;
        done += size_t(n);
    }
    return UINT(done);
}

LONG _llseek(HFILE file, LONG offset, int origin) {
    int fd = FdOf(file);
    if (fd < 0 || origin < FILE_BEGIN || origin > FILE_END) return -1;
    long long base = 0;
    if (origin == FILE_CURRENT) {
        base = lseek(fd, 0, SEEK_CUR);
    } else if (origin == FILE_END) {
        struct stat st;
        base = fstat(fd, &st) == 0 ? (long long)st.st_size : -1;
    }
    long long target = base + offset;
    // Positions are limited to what a LONG can answer. The test comes before the file is moved, so
    // a refused seek, such as 10 bytes back from the end of a 4-byte file, leaves the position
    // where it was.
    if (base < 0 || target < 0 || target > INT32_MAX) return -1;
    off_t at = lseek(fd, off_t(target), SEEK_SET);
    return at < 0 ? -1 : LONG(at);
}

HFILE _lclose(HFILE file) {
    auto it = gFiles.find(file);
    if (it == gFiles.end()) return HFILE_ERROR;
    close(it->second);
    // The id is given up whatever close answered, so it cannot be closed twice.
    gFiles.erase(it);
    return 0;
}

BOOL FlushFileBuffers(HFILE file) {
    int fd = FdOf(file);
    return fd >= 0 && fsync(fd) == 0 ? TRUE : FALSE;
}

BOOL ReplaceFile(const char* replaced, const char* replacement) {
    std::string to, from;
    if (!HostPath(replaced, &to) || !HostPath(replacement, &from)) return FALSE;
    struct stat st;
    // The new file takes over the old one's permissions before the rename, so the name never shows
    // a file with different ones. A target that does not exist is no error, and then the rename
    // alone is done.
    if (stat(to.c_str(), &st) == 0 && chmod(from.c_str(), st.st_mode & 07777) != 0) return FALSE;
    return rename(from.c_str(), to.c_str()) == 0 ? TRUE : FALSE;
}

BOOL SetEndOfFile(HFILE file) {
    int fd = FdOf(file);
    if (fd < 0) return FALSE;
    off_t at = lseek(fd, 0, SEEK_CUR);
    // Cuts the file at the current position, or extends it with zeros if the position lies beyond
    // the end.
    return at >= 0 && ftruncate(fd, at) == 0 ? TRUE : FALSE;
}

DWORD GetFileSize(HFILE file, DWORD* high) {
    if (high) *high = 0;
    int fd = FdOf(file);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return 0xFFFFFFFFu;
    uint64_t size = uint64_t(st.st_size);
    // A file of 5 GiB, 0x140000000 bytes, gives 1 in *high and answers 0x40000000.
    if (high) *high = DWORD(size >> 32);
    return DWORD(size);
}

BOOL LockFileEx(HFILE file, DWORD flags) {
    int fd = FdOf(file);
    if (fd < 0) return FALSE;
    // Without the exclusive flag the lock is shared. It covers the whole file and belongs to this
    // opening of it, so a second opening in the same process competes for it too.
    int op = (flags & LOCKFILE_EXCLUSIVE_LOCK ? LOCK_EX : LOCK_SH) | (flags & LOCKFILE_FAIL_IMMEDIATELY ? LOCK_NB : 0);
    int r;
    // A signal can interrupt the wait for the lock; that is no refusal, so the wait starts again.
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
    char windows[MAX_PATH];
    if (!MapFromHostPath(path.c_str(), windows, sizeof windows)) return 0;
    size_t n = std::strlen(windows);
    if (!buffer || n + 1 > size) return DWORD(n + 1);
    std::memcpy(buffer, windows, n + 1);
    return DWORD(n);
}

UINT GetTempFileName(const char* folder, const char* prefix, UINT unique, char* out) {
    if (!folder || !out) return 0;
    std::string base = folder;
    if (!base.empty() && !IsSeparator(base.back())) base += '\\';
    // At most three characters of the prefix are used, and strnlen does not read beyond them.
    if (prefix) base.append(prefix, strnlen(prefix, 3));
    auto nameFor = [&](UINT n) {
        char hex[8];
        // Folder C:\tmp, prefix swx and number 0x1A make C:\tmp\swx1A.TMP. Four hex digits at
        // most, so the buffer suffices.
        std::snprintf(hex, sizeof hex, "%X", n & 0xFFFFu);
        return base + hex + ".TMP";
    };
    // With a number given, only the name is formed; no file is created and none is looked for.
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
        // 0 is the answer for failure, so it cannot serve as a number.
        if (n == 0) continue;
        std::string name = nameFor(n), host;
        if (name.size() >= MAX_PATH || !HostPath(name.c_str(), &host)) return 0;
        // Creating the file is itself the test whether the name is free, so nobody else can take
        // it in between. The empty file stays behind for the caller.
        int fd = open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            std::memcpy(out, name.c_str(), name.size() + 1);
            return n;
        }
        // Only a taken name is worth another number; a missing folder or lack of permission would
        // fail for the next ones too.
        if (errno != EEXIST) return 0;
    }
    return 0;
}

BOOL DeleteFile(const char* path) {
    std::string host;
    if (!HostPath(path, &host)) return FALSE;
    struct stat st;
    // Refuses a folder and also a link to one, since stat looks through links. For a link to a
    // file, the link goes and its target stays.
    if (stat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return FALSE;
    return unlink(host.c_str()) == 0 ? TRUE : FALSE;
}

DWORD GetFileAttributes(const char* path) {
    // Recorded before the lookup and as the caller spelt it, so queries for missing files are
    // listed as well.
    if (gRecordQueries && path) gQueries.push_back(path);
    struct stat st;
    if (!StatPath(path, &st)) return INVALID_FILE_ATTRIBUTES;
    return AttributesOf(st);
}

BOOL SetFileAttributes(const char* path, DWORD attributes) {
    std::string host;
    struct stat st;
    if (!HostPath(path, &host) || stat(host.c_str(), &st) != 0) return FALSE;
    mode_t mode = st.st_mode & 07777;
    // Setting read-only removes the write bits of owner, group and others; clearing it returns
    // only the owner's. Mode 0664 thus becomes 0444 and then 0644.
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? mode & ~mode_t(0222) : mode | S_IWUSR;
    return chmod(host.c_str(), mode) == 0 ? TRUE : FALSE;
}

BOOL CreateDirectory(const char* path, void*) {
    std::string host;
    // Makes one level only: the parent folder must exist, and a folder already there is a failure.
    return HostPath(path, &host) && mkdir(host.c_str(), 0777) == 0 ? TRUE : FALSE;
}

BOOL CreatePrivateDirectory(const char* path) {
    std::string host;
    if (!HostPath(path, &host) || mkdir(host.c_str(), 0700) != 0) return FALSE;
    // The umask may have taken the owner's own bits.
    int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    bool ok = fd >= 0 && fchmod(fd, 0700) == 0;
    if (fd >= 0) close(fd);
    // A folder that could not be given its exact permissions is taken away again rather than left
    // half prepared.
    if (!ok) rmdir(host.c_str());
    return ok ? TRUE : FALSE;
}

BOOL RemoveDirectory(const char* path) {
    std::string host;
    return HostPath(path, &host) && rmdir(host.c_str()) == 0 ? TRUE : FALSE;
}

namespace {

// Empties the folder open at fd, depth folders deep at most, but for a
// regular file named keep at its top; true when everything else went.
bool EmptyFolder(int fd, int depth, const char* keep = nullptr) {
    // From here the directory stream owns fd and closedir closes it; only when fdopendir fails
    // must it be closed by hand. Callers never close the fd they pass.
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return false;
    }
    // All names are gathered first, because POSIX leaves open what readdir delivers once entries
    // are removed during the reading.
    std::vector<std::string> names;
    while (dirent* e = readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    bool all = true;
    for (const std::string& name : names) {
        struct stat st;
        // Links are not followed, so a link to a folder is removed as a link and the folder behind
        // it keeps its contents. An entry that cannot be looked at is skipped without counting as
        // a failure.
        if (fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (keep && S_ISREG(st.st_mode) && name == keep) continue;
        if (S_ISDIR(st.st_mode)) {
            int sub =
                depth > 0 ? openat(dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
            // all stands last so that each entry is tried even after an earlier one failed. At
            // depth 0 sub is -1, which makes a further subfolder count as a failure.
            all =
                sub >= 0 && EmptyFolder(sub, depth - 1) && unlinkat(dirfd(dir), name.c_str(), AT_REMOVEDIR) == 0 && all;
        } else {
            all = unlinkat(dirfd(dir), name.c_str(), 0) == 0 && all;
        }
    }
    closedir(dir);
    return all;
}

}  // namespace

BOOL RemoveFolderTree(const char* path, const char* keep) {
    std::string host;
    if (!HostPath(path, &host)) return FALSE;
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    // The trailing slashes had to go first: with one, the system would follow a link in the last
    // part in spite of O_NOFOLLOW.
    int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return FALSE;
    constexpr int kDeepest = 64;
    if (!EmptyFolder(fd, kDeepest, keep)) return FALSE;
    // A kept file keeps its folder.
    struct stat st;
    // Tests whether the kept file is really there. If not, the folder is empty and is removed as
    // it would be without keep.
    if (keep && *keep && lstat((host + "/" + keep).c_str(), &st) == 0) return TRUE;
    return rmdir(host.c_str()) == 0 ? TRUE : FALSE;
}

BOOL IsOwnFolder(const char* path) {
    std::string host;
    struct stat st;
    if (!HostPath(path, &host)) return FALSE;
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    // lstat looks at the name itself, so a link is refused even if it leads to a folder of the
    // same user.
    return lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() ? TRUE : FALSE;
}

HANDLE FindFirstFile(const char* pattern, WIN32_FIND_DATA* data) {
    if (!pattern || !data) return INVALID_HANDLE_VALUE;
    std::string text = pattern;
    size_t slash = text.find_last_of("\\/");
    // A pattern without a folder searches the current one.
    std::string folder = slash == std::string::npos ? "." : text.substr(0, slash + 1);
    std::string mask = slash == std::string::npos ? text : text.substr(slash + 1);
    // On Windows *.* matches names without a dot as well, so it is shortened to a single star.
    if (mask == "*.*") mask.erase(1);
    std::string host;
    if (!HostPath(folder.c_str(), &host)) return INVALID_HANDLE_VALUE;
    if (host.back() != '/') host += '/';
    DIR* dir = opendir(host.c_str());
    if (!dir) return INVALID_HANDLE_VALUE;
    FindState state;
    while (dirent* e = readdir(dir)) {
        std::string name;
        // Names that have no code page 1252 form or do not fit in cFileName are left out. The
        // entries . and .. are listed when the mask matches them.
        if (!cp1252::FromUtf8(e->d_name, &name) || name.size() >= MAX_PATH || !WildMatch(mask.c_str(), name.c_str()))
            continue;
        struct stat st;
        // Follows links, so a link shows the size and attributes of its target, and one that leads
        // nowhere is left out.
        if (stat((host + e->d_name).c_str(), &st) != 0) continue;
        WIN32_FIND_DATA d;
        d.dwFileAttributes = AttributesOf(st);
        d.nFileSizeHigh = DWORD(uint64_t(st.st_size) >> 32);
        d.nFileSizeLow = DWORD(st.st_size);
        std::memcpy(d.cFileName, name.c_str(), name.size() + 1);
        state.entries.push_back(d);
    }
    closedir(dir);
    // With no match no search is registered, so there is no handle to close.
    if (state.entries.empty()) return INVALID_HANDLE_VALUE;
    *data = state.entries[0];
    // Entry 0 has just been handed out, so FindNextFile goes on with the second.
    state.next = 1;
    while (gFinds.count(gNextFind) || gNextFind == 0 || gNextFind == INVALID_HANDLE_VALUE) ++gNextFind;
    HANDLE id = gNextFind++;
    gFinds[id] = std::move(state);
    return id;
}

BOOL FindNextFile(HANDLE find, WIN32_FIND_DATA* data) {
    auto it = gFinds.find(find);
    // An unknown handle, a null data and the end of the list all give the same FALSE.
    if (it == gFinds.end() || !data || it->second.next >= it->second.entries.size()) return FALSE;
    *data = it->second.entries[it->second.next++];
    return TRUE;
}

BOOL FindClose(HANDLE find) { return gFinds.erase(find) ? TRUE : FALSE; }

namespace {

// The real path of the file that holds the code at an address: the plug-in
// library for its own code, wherever the program that loaded it lives; the
// program for code linked into it.
std::string FileHolding(const void* address) {
    Dl_info info{};
    char real[PATH_MAX];
    // The loader may know the program only by the relative name it was started with, which would
    // depend on the working folder. Such a name is passed over in favour of /proc/self/exe.
    if (dladdr(address, &info) && info.dli_fname && info.dli_fname[0] == '/' && realpath(info.dli_fname, real))
        return real;
    ssize_t n = readlink("/proc/self/exe", real, sizeof real - 1);
    if (n <= 0) return DefaultModulePath();
    real[n] = 0;
    return real;
}

}  // namespace

// Not inlined: the caller's own address names the file that asks.
__attribute__((noinline)) DWORD GetModuleFileName(HMODULE, char* buffer, DWORD size) {
    // A path set by SetModulePath wins. Otherwise the return address tells which library or
    // program made the call; the module handle is not looked at.
    const std::string path = gModulePath.empty() ? FileHolding(__builtin_return_address(0)) : gModulePath;
    if (!buffer || size == 0) return 0;
    // A path that does not fit is not cut short: the buffer gets an empty string and the answer is
    // 0.
    if (!MapFromHostPath(path.c_str(), buffer, size)) {
        buffer[0] = 0;
        return 0;
    }
    return DWORD(std::strlen(buffer));
}

DWORD GetFullPathName(const char* path, DWORD size, char* buffer) {
    std::string full;
    // Works on the text, so the file need not exist. The answers for a short buffer follow the
    // same rule as in GetTempPath.
    if (!FullPath(path, &full)) return 0;
    if (!buffer || full.size() + 1 > size) return DWORD(full.size() + 1);
    std::memcpy(buffer, full.c_str(), full.size() + 1);
    return DWORD(full.size());
}

namespace {

// As MapToHostPath, telling *look (when given) what the one look saw.
bool MapToHost(const char* windowsPath, char* hostOut, size_t size, Look* look) {
    if (!hostOut || size == 0) return false;
    hostOut[0] = 0;
    if (!windowsPath || !HasDrive(windowsPath)) return false;
    // A letter without a root ends the mapping here, with hostOut already set to the empty string.
    const char* root = GetDriveRoot(windowsPath[0]);
    if (!root) return false;
    std::vector<std::string> parts;
    bool trailing;
    SplitComponents(windowsPath + 2, &parts, &trailing);
    // The root ends in a slash, so the first part can be appended directly.
    std::string host = root;
    // Most paths name what is on disk in its own case: one look settles them.
    std::string exact = host;
    for (size_t i = 0; i < parts.size(); ++i) {
        exact += cp1252::ToUtf8(parts[i]);
        if (i + 1 < parts.size() || trailing) exact += '/';
    }
    struct stat whole;
    if (exact.size() < size && stat(exact.c_str(), &whole) == 0) {
        std::memcpy(hostOut, exact.c_str(), exact.size() + 1);
        if (look) *look = Look{true, whole};
        return true;
    }
    // Otherwise the path is walked part by part. With C: at /, a folder /home and no such file in
    // it, C:\HOME\New.txt finds home by ignoring case and keeps New.txt as spelt, giving
    // /home/New.txt.
    bool onDisk = IsFolder(host);
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string name = cp1252::ToUtf8(parts[i]);
        if (onDisk) {
            struct stat st;
            // The spelling given is tried first, so an exact name wins over another that differs
            // only in case, and the folder is read only when it must be.
            if (stat((host + name).c_str(), &st) != 0) {
                std::string match = FindEntryIgnoringCase(host, parts[i]);
                if (!match.empty())
                    name = match;
                else
                    onDisk = false;
            }
        }
        host += name;
        if (host.size() >= size) return false;
        if (i + 1 < parts.size() || trailing) {
            host += '/';
            // Below a part that is missing or is no folder nothing can be found, so the remaining
            // parts are taken as spelt. The mapping still succeeds, which lets callers create
            // files that do not exist yet.
            onDisk = onDisk && IsFolder(host);
        }
    }
    if (host.size() >= size) return false;
    std::memcpy(hostOut, host.c_str(), host.size() + 1);
    return true;
}

}  // namespace

bool MapToHostPath(const char* windowsPath, char* hostOut, size_t size) {
    return MapToHost(windowsPath, hostOut, size, nullptr);
}

bool RealHostPath(const char* windowsPath, char* hostOut, size_t size) {
    if (!hostOut || size == 0) return false;
    hostOut[0] = 0;
    std::string host;
    if (!HostPath(windowsPath, &host)) return false;
    const size_t slash = host.rfind('/');
    std::string name = host.substr(slash + 1);
    char real[PATH_MAX];
    // Only the folder is resolved, because realpath fails for a missing file and the last part may
    // not exist yet. A path ending in a slash has no last part and is resolved whole, so it must
    // exist.
    if (!realpath(name.empty() ? host.c_str() : host.substr(0, slash + 1).c_str(), real)) return false;
    std::string out = real;
    if (!name.empty()) {
        if (out.back() != '/') out += '/';
        out += name;
        struct stat st;
        // The last part was not resolved, so a link there would make the result name something
        // else than the real file; it is refused.
        if (lstat(out.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return false;
    }
    if (out.size() >= size) return false;
    std::memcpy(hostOut, out.c_str(), out.size() + 1);
    return true;
}

bool MapFromHostPath(const char* hostPath, char* windowsOut, size_t size) {
    if (!windowsOut || size == 0) return false;
    windowsOut[0] = 0;
    if (!hostPath || hostPath[0] != '/') return false;
    // Lexical normal form of the host path.
    std::vector<std::string> parts;
    std::string part;
    size_t len = std::strlen(hostPath);
    // The root itself, a lone slash, does not count as having a trailing one.
    bool trailing = len > 1 && hostPath[len - 1] == '/';
    for (size_t i = 1; i <= len; ++i) {
        if (i < len && hostPath[i] != '/') {
            part += hostPath[i];
            continue;
        }
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    }
    std::string normal = "/";
    for (size_t i = 0; i < parts.size(); ++i) normal += parts[i] + (i + 1 < parts.size() || trailing ? "/" : "");
    // The drive with the longest root holding the path.
    char best = 0;
    size_t bestLen = 0;
    for (char d = 'A'; d <= 'Z'; ++d) {
        const char* root = GetDriveRoot(d);
        if (!root) continue;
        size_t r = std::strlen(root);
        // The second test catches the root folder written without its final slash: /data for a
        // drive rooted at /data/.
        bool holds = normal.compare(0, r, root) == 0 || normal + "/" == root;
        // With C: at / and D: at /data/, the path /data/a.txt becomes D:\a.txt. If two drives have
        // the same root, the earlier letter wins.
        if (holds && (best == 0 || r > bestLen)) {
            best = d;
            bestLen = r;
        }
    }
    if (!best) return false;
    // normal is shorter than the root when it is the root folder without its slash; the result is
    // then just the drive, such as D:\.
    std::string rest = normal.size() > bestLen ? normal.substr(bestLen) : "";
    // A host name may contain a backslash, which the Windows form would read as a separator, so
    // there is no correct mapping for it.
    if (rest.find('\\') != std::string::npos) return false;
    std::replace(rest.begin(), rest.end(), '/', '\\');
    std::string bytes;
    if (!cp1252::FromUtf8(rest, &bytes)) return false;
    std::string out = std::string(1, best) + ":\\" + bytes;
    if (out.size() >= size) return false;
    std::memcpy(windowsOut, out.c_str(), out.size() + 1);
    return true;
}

namespace {

// The parts of a name inside a folder; false for one that could leave it.
bool InsideParts(const char* name, std::vector<std::string>* parts) {
    if (!name || !*name || IsSeparator(name[0])) return false;
    std::string part;
    for (const char* p = name;; ++p) {
        if (*p && !IsSeparator(*p)) {
            part += *p;
            continue;
        }
        // An empty part comes from a doubled or a trailing separator, so a//b and a/ are refused
        // like names with dots.
        if (part.empty() || part == "." || part == "..") return false;
        parts->push_back(part);
        part.clear();
        if (!*p) return true;
    }
}

// The folder that holds the name's last part, opened part by part without
// following a link; -1 when the way leaves the folder or is not there.
int OpenInsideParent(const char* hostFolder, const std::vector<std::string>& parts) {
    // The folder given may itself be reached through a link; only the parts of the name below it
    // may not.
    int fd = open(hostFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (size_t i = 0; fd >= 0 && i + 1 < parts.size(); ++i) {
        // Each part is opened relative to the folder already held open, so replacing a folder
        // higher up by a link cannot divert the way. A failure leaves -1 in fd, which ends the
        // loop.
        int next = openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(fd);
        fd = next;
    }
    return fd;
}

}  // namespace

std::FILE* OpenInsideFolder(const char* hostFolder, const char* name, const char* mode, const char* keepOff) {
    std::vector<std::string> parts;
    if (!hostFolder || !*hostFolder || !mode || !InsideParts(name, &parts)) return nullptr;
    const std::string m = mode;
    int flags = 0;
    if (m == "rb" || m == "r")
        flags = O_RDONLY;
    else if (m == "r+b" || m == "rb+" || m == "r+")
        flags = O_RDWR;
    else if (m == "wb" || m == "w")
        flags = O_WRONLY | O_CREAT | O_TRUNC;
    else if (m == "ab" || m == "a")
        flags = O_WRONLY | O_CREAT | O_APPEND;
    else
        return nullptr;
    int folder = OpenInsideParent(hostFolder, parts);
    if (folder < 0) return nullptr;
    // Opened without waiting and without truncating, so that nothing but a
    // regular file is waited on or changed.
    int fd = openat(folder, parts.back().c_str(), (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    close(folder);
    if (fd < 0) return nullptr;
    struct stat st, kept;
    // Compared by device and inode, so the protected file is recognised under another name or hard
    // link too. Reading it is allowed, and a keepOff that does not exist protects nothing.
    const bool keptOff = flags != O_RDONLY && keepOff && stat(keepOff, &kept) == 0 && fstat(fd, &st) == 0 &&
                         st.st_dev == kept.st_dev && st.st_ino == kept.st_ino;
    // ftruncate comes last, after the checks for the kept file and for a regular one, so a refused
    // file keeps its contents.
    if (keptOff || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 || ((flags & O_TRUNC) && ftruncate(fd, 0) != 0)) {
        close(fd);
        return nullptr;
    }
    // On success the stream owns fd and fclose will close it. fdopen does not truncate for w,
    // which is why that was done above.
    std::FILE* f = fdopen(fd, mode);
    if (!f) close(fd);
    return f;
}

bool RemoveInsideFolder(const char* hostFolder, const char* name, const char* keepOff) {
    std::vector<std::string> parts;
    if (!hostFolder || !*hostFolder || !InsideParts(name, &parts)) return false;
    int folder = OpenInsideParent(hostFolder, parts);
    if (folder < 0) return false;
    struct stat st, kept;
    // The conditions run in order and unlinkat is the last, so nothing is removed unless the
    // others hold. A link is removed itself, while folders are refused.
    bool removed = fstatat(folder, parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode) &&
                   !(keepOff && stat(keepOff, &kept) == 0 && st.st_dev == kept.st_dev && st.st_ino == kept.st_ino) &&
                   unlinkat(folder, parts.back().c_str(), 0) == 0;
    close(folder);
    return removed;
}

void SetDriveRoot(char letter, const char* hostRoot) {
    EnsureDrives();
    int i = DriveIndex(letter);
    if (i < 0) return;
    std::string root = hostRoot ? hostRoot : "";
    // The closing slash lets parts be appended directly and keeps a root /data from also holding
    // /data2. A null or empty root stays empty and so removes the drive.
    if (!root.empty() && root.back() != '/') root += '/';
    gDrives[size_t(i)] = root;
}

const char* GetDriveRoot(char letter) {
    EnsureDrives();
    int i = DriveIndex(letter);
    if (i < 0 || gDrives[size_t(i)].empty()) return nullptr;
    // The pointer goes into gDrives and holds only until this drive's root is set again or the
    // drives are reset.
    return gDrives[size_t(i)].c_str();
}

DWORD GetLogicalDrives() {
    EnsureDrives();
    DWORD mask = 0;
    for (int i = 0; i < 26; ++i)
        if (!gDrives[size_t(i)].empty()) mask |= DWORD(1) << i;
    return mask;
}

BOOL GetDiskFreeSpace(const char* rootPath, DWORD* sectorsPerCluster, DWORD* bytesPerSector, DWORD* freeClusters,
                      DWORD* totalClusters) {
    if (!rootPath || !rootPath[0] || rootPath[1] != ':') return FALSE;
    const char* root = GetDriveRoot(rootPath[0]);
    struct statvfs vs;
    if (!root || statvfs(root, &vs) != 0) return FALSE;
    auto clamp = [](uint64_t v) { return DWORD(v > 0xFFFFFFFFu ? 0xFFFFFFFFu : v); };
    // f_frsize is the unit in which statvfs counts blocks; f_bsize stands in when it is 0. Each
    // block is presented as a cluster of one sector, so the product of the figures still gives
    // bytes.
    uint64_t unit = vs.f_frsize ? vs.f_frsize : vs.f_bsize;
    if (sectorsPerCluster) *sectorsPerCluster = 1;
    if (bytesPerSector) *bytesPerSector = clamp(unit);
    uint64_t available = uint64_t(vs.f_bavail);
    // The override is in bytes and must become clusters: 1048576 bytes at 4096 each show as 256.
    if (gFreeSpace != UINT64_MAX) available = gFreeSpace / (unit ? unit : 1);
    if (freeClusters) *freeClusters = clamp(available);
    if (totalClusters) *totalClusters = clamp(vs.f_blocks);
    return TRUE;
}

BOOL GetDiskFreeSpaceEx(const char* directory, uint64_t* freeBytesAvailable, uint64_t* totalBytes,
                        uint64_t* totalFreeBytes) {
    std::string host;
    if (!directory || !HostPath(directory, &host)) return FALSE;
    struct statvfs vs;
    if (statvfs(host.c_str(), &vs) != 0) return FALSE;
    const uint64_t unit = vs.f_frsize ? vs.f_frsize : vs.f_bsize;
    uint64_t available = uint64_t(vs.f_bavail) * unit, free = uint64_t(vs.f_bfree) * unit;
    if (gFreeSpace != UINT64_MAX) available = free = gFreeSpace;
    // Comes after the general override and so wins over it. The added slash lets the folder itself
    // match, and since gFullFolder ends in one too, /tmp/full does not cover /tmp/full2.
    if (!gFullFolder.empty() && (host + "/").rfind(gFullFolder, 0) == 0) available = free = gFullFolderSpace;
    if (freeBytesAvailable) *freeBytesAvailable = available;
    if (totalBytes) *totalBytes = uint64_t(vs.f_blocks) * unit;
    if (totalFreeBytes) *totalFreeBytes = free;
    return TRUE;
}

namespace testing {

// Null or an empty string goes back to finding the module by the caller's address.
void SetModulePath(const char* hostPath) { gModulePath = hostPath ? hostPath : ""; }

void SetFolderFreeSpace(const char* hostFolder, uint64_t bytes) {
    gFullFolder = hostFolder ? hostFolder : "";
    if (!gFullFolder.empty() && gFullFolder.back() != '/') gFullFolder += '/';
    gFullFolderSpace = bytes;
}

// Also takes back the write fault and both free space overrides. Open files, searches, the module
// path and recorded queries stay.
void ResetDrives() {
    gFailWriteIn = 0;
    gFreeSpace = UINT64_MAX;
    gFullFolder.clear();
    for (auto& d : gDrives) d.clear();
    gDrivesReady = false;
    EnsureDrives();
}

size_t OpenFileCount() { return gFiles.size(); }

void RecordAttributeQueries(bool on) {
    gRecordQueries = on;
    // Switching on starts a new list; switching off keeps it, so it can still be read.
    if (on) gQueries.clear();
}

const std::vector<std::string>& AttributeQueries() { return gQueries; }

void FailWriteAfter(int n) { gFailWriteIn = n > 0 ? n : 0; }

void SetFreeSpace(uint64_t bytes) { gFreeSpace = bytes; }

}  // namespace testing

}  // namespace win
