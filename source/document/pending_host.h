// Host services this subsystem calls that are still being written
// elsewhere: file slots and paths, alerts, change flags and the stack file
// dialog. Same names and signatures as their owners' headers; this file goes
// away once those land.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win/win_types.h"

struct FileSlot {                 // 368 bytes, the module interface layout
    uint32_t filterIndex;         // 0
    char path[260];               // 4   Windows form: backslashes, drive letters
    uint8_t flag;                 // 264
    uint8_t unused[33];           // 265
    uint16_t refWord;             // 298
    uint32_t refLong;             // 300
    char name[64];                // 304
};
extern FileSlot* gFileSlots;      // 20 slots

void InitFileSlots();
void CopyFileSlot(int from, int to);
int OpenSlot(int slot, int mode, win::HFILE* file);
int OpenFileSlot(const FileSlot* slot, int mode, win::HFILE* file);
void CloseFile(win::HFILE file);
int32_t GetFileLength(win::HFILE file);
int SetFileLength(win::HFILE file, int32_t length);
int GetFilePos(win::HFILE file, int32_t* position);
int SeekFile(win::HFILE file, int mode, int32_t offset);
int ReadFileBytes(win::HFILE file, int32_t* count, void* buffer);
int WriteFileBytes(win::HFILE file, int32_t* count, const void* buffer);
int FileExists(const char* windowsPath);
void GetPathFolder(const char* path, char* out);
void GetPathFileName(const char* path, char* out);
bool MapToHostPath(const char* windowsPath, char* hostOut, size_t size);
bool MapFromHostPath(const char* hostPath, char* windowsOut, size_t size);
bool IsPathAllowedForStack(const char* windowsPath);
void GetTempFilePath(const char* prefix, char* out);
void DeletePathFile(const char* path);

int DoAlert(win::HWND owner, int id, int onceOnly, int force, int withIcon);
int AlertById(int id);
void ReportFileError(int code);

void SetStackChanged();
void SetCardChanged();
void ClearStackChanged();
void ClearCardChanged();
int IsStackChanged();

int GetStackFileDialog(win::HWND owner);

namespace win {
constexpr int SM_CXMIN = 28;
constexpr int SM_CYMIN = 29;
int GetSystemMetrics(int index);
}  // namespace win

// What the stand-ins record, for the tests.
namespace pending_host {
struct AlertRecord {
    int id;
    int forced;
};
size_t AlertCount();
AlertRecord AlertAt(size_t i);
void ClearAlerts();
// Answers for the next alerts (button numbers 1-3); 1 when none is queued.
void PushAlertAnswer(int button);
// The next stack file dialog chooses this Windows-form path ("" cancels).
void PushStackFileDialogAnswer(const char* windowsPath);
void SetMinWindowSize(int width, int height);
}  // namespace pending_host
