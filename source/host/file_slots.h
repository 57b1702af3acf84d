// File slots: the fixed table of 20 records, each a full path and a display
// name, through which the program names its files; the file primitives on
// slots and open files; the buffered writer of the stack writer.
// Paths inside the system are Windows form (drive letter, backslashes), as
// the platform's file calls take them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/handles.h"
#include "platform/win/system/files.h"
#include "platform/win/win_types.h"
#include "string_ids.h"

constexpr int kFileSlotCount = 20;
constexpr size_t kSlotPathSize = 260;
constexpr size_t kSlotNameSize = 64;

// 368 bytes: the layout action modules see.
struct FileSlot {
    uint32_t filterIndex;  // 0
    char path[260];        // 4
    uint8_t flag;          // 264
    uint8_t unused[33];    // 265
    uint16_t refWord;      // 298
    uint32_t refLong;      // 300
    char name[64];         // 304
};
static_assert(sizeof(FileSlot) == 368);
static_assert(offsetof(FileSlot, path) == 4);
static_assert(offsetof(FileSlot, flag) == 264);
static_assert(offsetof(FileSlot, refWord) == 298);
static_assert(offsetof(FileSlot, refLong) == 300);
static_assert(offsetof(FileSlot, name) == 304);

extern FileSlot* gFileSlots;  // 20 slots, in one locked handle

// Services of other parts of the host. Tests set these to watch the calls;
// null hooks take the default noted.
extern void (*gReportFileErrorHook)(int code);  // null: ReportFileError
extern int (*gAlertByIdHook)(int id);           // null: AlertById
extern win::HWND (*gPlayerWindowHook)();        // null: gPlayerWindow
extern void (*gSetStackTitleHook)(int force);   // null: nothing
extern void (*gHomeStackNotedHook)();           // null: nothing
// Creates the temporary save file of a slot; null: a unique name in the
// slot's folder, into slot 0's path.
extern int (*gCreateSaveTempFileHook)(int slot, int useTemp, int32_t totalBytes, win::HFILE* file);
// The calls the file code makes through those hooks.
void ReportFileErrorFromFiles(int code);
int AlertByIdFromFiles(int id);

// Slot table and references.
void InitFileSlots();
void CopyFileSlot(int from, int to);
// A path that does not fit leaves the slot's path empty; a name is cut at 63.
void SetSlotPath(int slot, const char* path);
void SetSlotName(int slot, const char* name);
// path := the reference's path, name := its name (cut at 63). 1, or 0 when
// the reference is damaged (the slot is then unchanged).
int SetFileSlot(int slot, const uint8_t* fileRefData, uint32_t size);
// 1, or 0 when out of memory.
int MakeFileRef(int slot, Handle* out);
void GetSlotFolder(int slot, char* out);  // out: 260 bytes
int SameSlotPath(int a, int b);
void GetSlotPath(int slot, int size, char* out);
void SetStackName(const char* name);
void SetUntitledStackName();
void SetStackNameFromSlot();
const char* GetStackName();
int IsHomeStackName(const char* name);
void NoteHomeStack();

// Paths (out: 260 bytes). An over-long result is empty.
void GetPathFolder(const char* path, char* out);
void GetPathFileName(const char* path, char* out);
void MakePathInFolder(const char* name, char* path);
int FileExists(const char* windowsPath);
int CheckSlotFile(int slot);
int SlotRecordExists(const FileSlot* slot, int* error);
void QualifyPath(const char* path, char* out);
int DeletePathFile(const char* windowsPath);
int IsSpecialFolderSlot(int slot);

// Where Windows-form paths meet host paths: the platform's one place.
using win::MapFromHostPath;
using win::MapToHostPath;
// Paths a stack names are confined to the stack's folder (slot 1's) and the
// media folders beside the library, judged where they really lead: ".."
// that leaves them is refused, and so is a path through a link to
// elsewhere, or one whose own name is a link.
bool IsPathAllowedForStack(const char* windowsPath);
// A path as a question shows it: in its normal form (so that a climb by
// ".." shows where it ends), each control character as "?", the alert
// form's marks "~" and "^" as "-", and when longer than most characters
// shortened in the middle, so that both its ends show.
std::string PathForQuestion(const char* path, size_t most);
// Whether two paths name the same file on disk (where they really lead;
// as written when either leads nowhere).
int SameFileOnDisk(const char* a, const char* b);
// The plug-in notes the file it wrote a stream into; a stack opened from
// that file (slot 1) came from a web page, not from the user's disk.
void NoteStreamedStack(const char* windowsPath);
bool IsStreamedStack();

// File primitives (0 or -1 unless noted).
int OpenSlot(int slot, int mode, win::HFILE* file);  // 0 read, 1 write, 2 read/write
int OpenFileSlot(const FileSlot* slot, int mode, win::HFILE* file);
void CloseFile(win::HFILE file);
int32_t GetFileLength(win::HFILE file);
int SetFileLength(win::HFILE file, int32_t length);
int GetFilePos(win::HFILE file, int32_t* position);
int SeekFile(win::HFILE file, int mode, int32_t offset);  // 0 start, 1 current, 2 end
int ReadFileBytes(win::HFILE file, int32_t* count, void* buffer);
int WriteFileBytes(win::HFILE file, int32_t* count, const void* buffer);
// The no-memory answer of ReadSlotFile (the id of its message).
constexpr int kFileNoMemory = kStrNotEnoughRam;
// 0 with *out a new handle; -1 for an empty or unopenable file;
// kFileNoMemory when the handle cannot be made; -1 for a failed read.
int ReadSlotFile(int slot, Handle* out, int32_t limit);
int WriteSlotFile(Handle h, int32_t length, int slot);
int CopySlotFile(int from, int to);
int GetSlotFileInfo(int slot, int32_t* length, int* readOnly);
// Every error goes to ReportFileErrorFromFiles; kStrFileLocked for a read-only file.
win::BOOL OpenSlotForWrite(int slot, int32_t newLength, win::HFILE* file);
int CanWriteSlot(int slot);
int HasDiskSpace(int slot, int32_t bytes);
int GetFreeDiskSpace(const char* path, uint32_t* bytes);
char FindFreeDriveLetter();

// The buffered writer: a moveable block holding u32 capacity, u32 bytes
// used, then the data. 16 for a null or unlockable buffer.
win::HGLOBAL NewWriteBuffer(uint32_t size);
int FlushWriteBuffer(win::HGLOBAL buffer, int setLength, win::HFILE file, int seekMode, int32_t* position);
int WriteToBuffer(win::HFILE file, int32_t count, const void* data, win::HGLOBAL buffer);
int BufferedWrite(win::HFILE file, int32_t count, const void* data, win::HGLOBAL buffer);
int CopyFileBuffered(win::HFILE source, win::HFILE destination, int32_t* bytesWritten, int32_t count,
                     win::HGLOBAL buffer);
