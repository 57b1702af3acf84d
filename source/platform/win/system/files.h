// Files of the host: handles named by HFILE ids, temporary names, attributes,
// folder listings, the library's own file name and the drive table.
// Every path given or answered here is the system's Windows form (a drive
// letter, backslashes; "/" is a separator too, a path without a drive is
// rooted on C: or relative to the current folder). The drive table maps them
// to host paths in this one place, finding each name ignoring case.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win/win_types.h"

namespace win {

constexpr DWORD MAX_PATH = 260;

// _lopen modes; the share bits are accepted and ignored.
constexpr int OF_READ = 0x0000;
constexpr int OF_WRITE = 0x0001;
constexpr int OF_READWRITE = 0x0002;
constexpr int OF_SHARE_COMPAT = 0x0000;
constexpr int OF_SHARE_EXCLUSIVE = 0x0010;
constexpr int OF_SHARE_DENY_WRITE = 0x0020;
constexpr int OF_SHARE_DENY_READ = 0x0030;
constexpr int OF_SHARE_DENY_NONE = 0x0040;

constexpr int FILE_BEGIN = 0;
constexpr int FILE_CURRENT = 1;
constexpr int FILE_END = 2;

constexpr UINT HFILE_ERROR_COUNT = 0xFFFFFFFFu;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x0001;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x0010;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x0080;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr HANDLE INVALID_HANDLE_VALUE = 0xFFFFFFFFu;

// Opens an existing file. A file whose read-only attribute is set cannot be
// opened for writing, whoever runs the process. Only a regular file opens:
// a pipe or a device is refused at once, never waited on.
HFILE _lopen(const char* path, int mode);
// As _lopen, but a file whose own name is a link is refused too.
HFILE OpenNoLink(const char* path, int mode);
// Creates or truncates a file and opens it for reading and writing;
// attribute 1 makes it read-only once closed. Only a regular file.
HFILE _lcreat(const char* path, int attribute);
// Creates a file that must not exist yet, not even as a link, and opens it
// for reading and writing; HFILE_ERROR when the name is taken.
HFILE CreateNewFile(const char* path);
// The same for a file only this user may read or write (0600, whatever the
// umask).
HFILE CreatePrivateFile(const char* path);
// Bytes moved, or HFILE_ERROR_COUNT.
UINT _lread(HFILE file, void* buffer, UINT count);
UINT _lwrite(HFILE file, const void* buffer, UINT count);
// The new position, or -1. Positions past 2 GB are refused.
LONG _llseek(HFILE file, LONG offset, int origin);
HFILE _lclose(HFILE file);
// Ends the file at its current position.
BOOL SetEndOfFile(HFILE file);
// Size of an open file (low 32 bits; high in *high), 0xFFFFFFFF on error.
DWORD GetFileSize(HFILE file, DWORD* high);
// The file's data put on its disk.
BOOL FlushFileBuffers(HFILE file);
// The replacement takes the place of the replaced file in one step, with
// the replaced file's permissions; a replaced file that does not exist is
// simply named.
BOOL ReplaceFile(const char* replaced, const char* replacement);

// Whole-file locks, seen by every process that asks for one on the same
// file; a lock ends with UnlockFileEx or when its handle is closed.
constexpr DWORD LOCKFILE_FAIL_IMMEDIATELY = 0x0001;
constexpr DWORD LOCKFILE_EXCLUSIVE_LOCK = 0x0002;
BOOL LockFileEx(HFILE file, DWORD flags);
BOOL UnlockFileEx(HFILE file);

// The temporary folder ($TMPDIR, else /tmp), ending with "\\"; the length
// written, the size needed when the buffer is too small, or 0 when the
// folder has no Windows form. A relative $TMPDIR is made absolute (and kept
// so) the first time it is asked for.
DWORD GetTempPath(DWORD size, char* buffer);
// folder + the first three characters of prefix + four hex digits + ".TMP".
// With unique 0 a free number is found and the file is created (empty);
// otherwise the name is made from unique and nothing is created. The number
// used, or 0 when no name fits in MAX_PATH or nothing could be created.
UINT GetTempFileName(const char* folder, const char* prefix, UINT unique, char* out);
BOOL DeleteFile(const char* path);
DWORD GetFileAttributes(const char* path);
// Only FILE_ATTRIBUTE_READONLY is meaningful.
BOOL SetFileAttributes(const char* path, DWORD attributes);
BOOL CreateDirectory(const char* path, void* security);
// Creates a folder only this user may enter (0700, whatever the umask).
BOOL CreatePrivateDirectory(const char* path);
// Removes an empty folder.
BOOL RemoveDirectory(const char* path);
// Removes a folder and everything in it; a link inside is removed as a
// name, never followed, and a folder that is itself a link is not touched.
// A regular file named keep at its top stays, and the folder with it.
BOOL RemoveFolderTree(const char* path, const char* keep = nullptr);
// Whether the path names a folder itself, not a link to one, that belongs
// to the user the process runs as.
BOOL IsOwnFolder(const char* path);
// The full form of a path: drive, "\\" separators, "." and ".." applied
// (".." above the root stays at the root). The length written, the size
// needed when the buffer is too small, 0 for a network path.
DWORD GetFullPathName(const char* path, DWORD size, char* buffer);

// Folder listing. The pattern's last component may hold * and ?, matched
// ignoring case.
struct WIN32_FIND_DATA {
    DWORD dwFileAttributes = 0;
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
    char cFileName[MAX_PATH] = {};
};
HANDLE FindFirstFile(const char* pattern, WIN32_FIND_DATA* data);
BOOL FindNextFile(HANDLE find, WIN32_FIND_DATA* data);
BOOL FindClose(HANDLE find);

// The library's own file: the file that holds the code that asks (the
// plug-in library for the library's code, wherever the program that loaded
// it lives; the program for code linked into it), links resolved. The
// length, 0 on error, when it does not fit or when it has no Windows form.
DWORD GetModuleFileName(HMODULE module, char* buffer, DWORD size);

// The meeting of Windows-form and host paths. MapToHostPath takes a full
// path with a drive and finds each existing name ignoring case; false for an
// unmapped drive, a path without a drive or an over-long result.
// MapFromHostPath takes an absolute host path; false when no drive holds it
// or it has no Windows form.
bool MapToHostPath(const char* windowsPath, char* hostOut, size_t size);
bool MapFromHostPath(const char* hostPath, char* windowsOut, size_t size);
// The real host path of a path the system gives, to decide where it lies:
// the real path of its folder (every link resolved), then its own name as
// the mapping found it, which must not itself be a link. False when the
// folder is not there, the name is a link, or the result does not fit. A
// path ending in a separator names a folder, taken whole.
bool RealHostPath(const char* windowsPath, char* hostOut, size_t size);

// Files by a name inside a host folder that the name cannot lead out of:
// the name is relative, "/" or "\\" between its parts, none of them empty,
// "." or ".."; each folder on the way is opened inside the one before it
// without following a link, and the file must not be a link and must be a
// regular file (nothing waits on a pipe or a device). The folder itself is
// taken as it is. mode is fopen's ("rb", "wb", "ab", "r+b"); files made
// take 0666 less the umask. The file at keepOff (a host path), whatever
// name reaches it, is opened only for reading. Null when the name leads
// nowhere allowed.
std::FILE* OpenInsideFolder(const char* hostFolder, const char* name, const char* mode, const char* keepOff = nullptr);
// Removes such a file (a link in its place is removed, not followed); the
// file at keepOff stays whatever name reaches it.
bool RemoveInsideFolder(const char* hostFolder, const char* name, const char* keepOff = nullptr);

// Drives: a letter names a host folder. C: is the host root "/" unless set
// otherwise; other letters are unmapped until set.
void SetDriveRoot(char letter, const char* hostRoot);  // null unmaps
// The host folder of a drive letter, ending with "/"; null when unmapped.
const char* GetDriveRoot(char letter);
// Bit 0 for A: and so on.
DWORD GetLogicalDrives();
// rootPath: "X:\". Counts are clamped to 32 bits.
BOOL GetDiskFreeSpace(const char* rootPath, DWORD* sectorsPerCluster, DWORD* bytesPerSector, DWORD* freeClusters,
                      DWORD* totalClusters);
// The room on the file system that holds a folder (any folder, not only a
// drive's root), in bytes.
BOOL GetDiskFreeSpaceEx(const char* directory, uint64_t* freeBytesAvailable, uint64_t* totalBytes,
                        uint64_t* totalFreeBytes);

namespace testing {
// The library's own file in place of the one that asks; "" puts it back.
void SetModulePath(const char* hostPath);
// Back to C: = "/" only, with no write failure or free space set.
void ResetDrives();
// Open file handles (for leak checks in tests).
size_t OpenFileCount();
// While on, every GetFileAttributes path is kept, oldest first (turning it
// on clears the list).
void RecordAttributeQueries(bool on);
const std::vector<std::string>& AttributeQueries();
// The n-th write from now (1: the next) fails; 0: none does.
void FailWriteAfter(int n);
// GetDiskFreeSpace shows this many free bytes; UINT64_MAX: the real ones.
void SetFreeSpace(uint64_t bytes);
// The file system of a host folder (and all under it) has this much room,
// as if another one were mounted there; null: none such.
void SetFolderFreeSpace(const char* hostFolder, uint64_t bytes);
}  // namespace testing

}  // namespace win
