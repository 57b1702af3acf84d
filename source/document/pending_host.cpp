/*
 * Gives the program file access through POSIX calls and answers its alerts and file dialog from
 * queues instead of showing them. Windows-form paths pass through MapToHostPath before they reach
 * open, stat or unlink. Alerts are recorded for later inspection, and their answers and the
 * dialog's are taken in the order they were pushed. The dialog puts its choice in slot 0, while
 * the folder check reads slot 1. All state is in plain globals without locking.
 */
#include "document/pending_host.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

FileSlot gSlotTable[20];
std::vector<pending_host::AlertRecord> gAlerts;
std::vector<int> gOnceShown;
std::deque<int> gAlertAnswers;
std::deque<std::string> gDialogAnswers;
int gStackChangedFlag = 0;
int gCardChangedFlag = 0;
int gMinWindowWidth = 112, gMinWindowHeight = 27;

// Longer text is cut to size - 1 characters and always terminated, so size has to be at least 1.
void CopyBounded(char* out, size_t size, const char* text) {
    size_t n = std::strlen(text);
    if (n >= size) n = size - 1;
    std::memcpy(out, text, n);
    out[n] = 0;
}

// Mode 0 reads, mode 1 writes and creates a missing file, and other modes read and write a file
// that must exist. No mode truncates, so a shorter rewrite keeps the old tail unless SetFileLength
// cuts it. On failure file holds HFILE_ERROR.
int OpenHost(const char* windowsPath, int mode, win::HFILE* file) {
    char host[1024];
    *file = win::HFILE_ERROR;
    if (!MapToHostPath(windowsPath, host, sizeof host)) return -1;
    int flags = mode == 0 ? O_RDONLY : mode == 1 ? (O_WRONLY | O_CREAT) : O_RDWR;
    int fd = ::open(host, flags | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    *file = fd;
    return 0;
}

}  // namespace

FileSlot* gFileSlots = gSlotTable;

void InitFileSlots() { std::memset(gSlotTable, 0, sizeof gSlotTable); }

void CopyFileSlot(int from, int to) {
    if (from < 0 || from >= 20 || to < 0 || to >= 20) return;
    gSlotTable[to] = gSlotTable[from];
}

int OpenSlot(int slot, int mode, win::HFILE* file) {
    if (slot < 0 || slot >= 20) return -1;
    return OpenFileSlot(&gSlotTable[slot], mode, file);
}

int OpenFileSlot(const FileSlot* slot, int mode, win::HFILE* file) {
    if (!slot || !file) return -1;
    char path[261];
    // The path field may fill its 260 bytes with no terminator; the extra byte supplies one.
    std::memcpy(path, slot->path, 260);
    path[260] = 0;
    return OpenHost(path, mode, file);
}

void CloseFile(win::HFILE file) {
    // Negative handles, such as the HFILE_ERROR of a failed open, are ignored.
    if (file >= 0) ::close(file);
}

int32_t GetFileLength(win::HFILE file) {
    struct stat st;
    if (::fstat(file, &st) != 0) return -1;
    // Lengths beyond what int32_t holds are reported as its maximum.
    return st.st_size > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(st.st_size);
}

int SetFileLength(win::HFILE file, int32_t length) {
    if (length < 0 || ::ftruncate(file, length) != 0) return -1;
    // The position is left at the new end, so a following write appends.
    return ::lseek(file, length, SEEK_SET) == length ? 0 : -1;
}

int GetFilePos(win::HFILE file, int32_t* position) {
    off_t p = ::lseek(file, 0, SEEK_CUR);
    if (p < 0 || !position) return -1;
    *position = int32_t(p);
    return 0;
}

int SeekFile(win::HFILE file, int mode, int32_t offset) {
    int whence = mode == 0 ? SEEK_SET : mode == 1 ? SEEK_CUR : SEEK_END;
    off_t p = ::lseek(file, offset, whence);
    if (mode != 0) return 0;
    return p == offset ? 0 : -1;
}

int ReadFileBytes(win::HFILE file, int32_t* count, void* buffer) {
    if (!count || *count < 0) return -1;
    int32_t want = *count, got = 0;
    // One read may return less than was asked for, so it is repeated until the count is met, the
    // file ends or an error occurs. The count then tells what arrived: 100 bytes asked of a 60
    // byte file give 60 and the result -1.
    while (got < want) {
        ssize_t n = ::read(file, static_cast<uint8_t*>(buffer) + got, size_t(want - got));
        if (n <= 0) break;
        got += int32_t(n);
    }
    *count = got;
    return got == want ? 0 : -1;
}

int WriteFileBytes(win::HFILE file, int32_t* count, const void* buffer) {
    if (!count || *count < 0) return -1;
    int32_t want = *count, put = 0;
    // Partial writes are continued the same way, and count holds the bytes written even when the
    // result is -1.
    while (put < want) {
        ssize_t n = ::write(file, static_cast<const uint8_t*>(buffer) + put, size_t(want - put));
        if (n <= 0) break;
        put += int32_t(n);
    }
    *count = put;
    return put == want ? 0 : -1;
}

int FileExists(const char* windowsPath) {
    char host[1024];
    struct stat st;
    return MapToHostPath(windowsPath, host, sizeof host) && ::stat(host, &st) == 0 ? 1 : 0;
}

void GetPathFolder(const char* path, char* out) {
    const char* last = std::strrchr(path, '\\');
    // The backslash itself is left out, and a path without one gives an empty folder. The buffer
    // at out has to take 260 bytes.
    size_t n = last ? size_t(last - path) : 0;
    if (n > 259) n = 259;
    std::memcpy(out, path, n);
    out[n] = 0;
}

void GetPathFileName(const char* path, char* out) {
    const char* last = std::strrchr(path, '\\');
    CopyBounded(out, 260, last ? last + 1 : path);
}

// Stand-in mapping: drive letters are dropped, backslashes become slashes.
bool MapToHostPath(const char* windowsPath, char* hostOut, size_t size) {
    if (!windowsPath || !hostOut || size == 0) return false;
    const char* p = windowsPath;
    if (p[0] && p[1] == ':') p += 2;
    size_t n = std::strlen(p);
    if (n + 1 > size) return false;
    // Runs to n inclusive so that the terminator is copied too.
    for (size_t i = 0; i <= n; ++i) hostOut[i] = p[i] == '\\' ? '/' : p[i];
    return true;
}

bool MapFromHostPath(const char* hostPath, char* windowsOut, size_t size) {
    if (!hostPath || !windowsOut) return false;
    size_t n = std::strlen(hostPath);
    // Two characters for the drive and one for the terminator: a 6 character path needs 9 bytes.
    // MapToHostPath drops the drive again, so the path survives the round trip.
    if (n + 3 > size) return false;
    windowsOut[0] = 'Z';
    windowsOut[1] = ':';
    for (size_t i = 0; i <= n; ++i) windowsOut[2 + i] = hostPath[i] == '/' ? '\\' : hostPath[i];
    return true;
}

bool IsPathAllowedForStack(const char* windowsPath) {
    char folder[260];
    GetPathFolder(gSlotTable[1].path, folder);
    size_t n = std::strlen(folder);
    // The path has to continue with a backslash right after the folder, or a folder whose name
    // merely begins the same would match. Case is ignored, and two dots anywhere refuse the path.
    // With slot 1 empty the folder is empty and nothing is allowed.
    return n > 0 && strncasecmp(windowsPath, folder, n) == 0 && windowsPath[n] == '\\' &&
           !std::strstr(windowsPath, "..");
}

void GetTempFilePath(const char* prefix, char* out) {
    std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    // The file is created and left empty, which keeps its name taken until the caller uses it. If
    // that fails, out is an empty string.
    int fd = ::mkstemp(buf.data());
    out[0] = 0;
    if (fd < 0) return;
    ::close(fd);
    MapFromHostPath(buf.data(), out, 260);
}

void DeletePathFile(const char* path) {
    char host[1024];
    if (MapToHostPath(path, host, sizeof host)) ::unlink(host);
}

int DoAlert(win::HWND, int id, int onceOnly, int force, int) {
    // A once-only alert seen before returns 52, the same as button 1, without being recorded or
    // using up a queued answer. Force skips this check and does not note the id either.
    if (!force && onceOnly) {
        for (int shown : gOnceShown)
            if (shown == id) return 52;
        gOnceShown.push_back(id);
    }
    gAlerts.push_back({id, force});
    int answer = 1;
    if (!gAlertAnswers.empty()) {
        answer = gAlertAnswers.front();
        gAlertAnswers.pop_front();
    }
    // Button numbers are returned from 52 up, so button 2 gives 53; AlertById takes the 51 off
    // again.
    return 51 + answer;
}

int AlertById(int id) { return DoAlert(0, id, 0, 1, 1) - 51; }

void ReportFileError(int code) {
    if (code == 0 || code == -12) return;
    // Codes 2680 to 2693 other than 2688 serve as alert ids themselves, while a code such as 5 is
    // reported as alert 2235.
    if ((code >= 2680 && code <= 2693 && code != 2688) || code == -2688) {
        AlertById(code);
        return;
    }
    AlertById(2235);
}

void SetStackChanged() { gStackChangedFlag = 1; }
// A changed card means a changed stack, but clearing the card's flag leaves the stack's set.
void SetCardChanged() { gCardChangedFlag = gStackChangedFlag = 1; }
void ClearStackChanged() { gStackChangedFlag = 0; }
void ClearCardChanged() { gCardChangedFlag = 0; }
int IsStackChanged() { return gStackChangedFlag; }

int GetStackFileDialog(win::HWND) {
    // An empty queue and an empty path both cancel; the empty path is also used up, so the next
    // dialog gets the answer after it.
    if (gDialogAnswers.empty() || gDialogAnswers.front().empty()) {
        if (!gDialogAnswers.empty()) gDialogAnswers.pop_front();
        return 0;
    }
    std::string path = gDialogAnswers.front();
    gDialogAnswers.pop_front();
    CopyBounded(gSlotTable[0].path, 260, path.c_str());
    char name[260];
    GetPathFileName(gSlotTable[0].path, name);
    // The name is cut to 63 characters to fit its field, while the path keeps up to 259.
    CopyBounded(gSlotTable[0].name, 64, name);
    return 1;
}

int win::GetSystemMetrics(int index) {
    return index == SM_CXMIN ? gMinWindowWidth : index == SM_CYMIN ? gMinWindowHeight : 0;
}

namespace pending_host {
void SetMinWindowSize(int width, int height) {
    gMinWindowWidth = width;
    gMinWindowHeight = height;
}
size_t AlertCount() { return gAlerts.size(); }
// An index past the end gives a record of zeros.
AlertRecord AlertAt(size_t i) { return i < gAlerts.size() ? gAlerts[i] : AlertRecord{0, 0}; }
// Unused answers go as well, so they cannot reach a later alert. The ids of once-only alerts stay
// noted.
void ClearAlerts() {
    gAlerts.clear();
    gAlertAnswers.clear();
}
void PushAlertAnswer(int button) { gAlertAnswers.push_back(button); }
void PushStackFileDialogAnswer(const char* windowsPath) { gDialogAnswers.push_back(windowsPath); }
}  // namespace pending_host
