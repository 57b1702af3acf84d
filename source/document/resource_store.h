// The stack's resource store: an in-memory map of a resource area (68-byte
// big-endian headers, each before its data), data read from the file the
// first time it is asked for, new resources appended at once, removed ones
// marked, and the whole area moved when a save needs it. Several files can
// be open; the one opened last is current and the lookups act on it. The
// file is opened only for each read or write; the record keeps its path.
#pragma once

#include <cstdint>
#include <vector>

#include "host/file_slots.h"
#include "host/handles.h"

constexpr uint32_t kBlobHeaderSize = 68;
constexpr uint32_t kResDeleted = 0x80000000u;

struct BlobInfo {
    uint32_t type;
    uint16_t id;
    uint16_t reserved;
    uint8_t name[32];
    uint32_t attributes;
    uint32_t size;
    Handle handle;    // loaded data, 0 = not loaded
    uint32_t offset;  // file offset of the blob's header
};

struct ResFileRec {
    uint32_t refNum;
    uint32_t resFileFlags;  // bit 0: temporary, deleted when closed
    uint32_t base;
    uint32_t count;
    uint16_t lastID;
    uint32_t countFieldOffset;
    uint32_t idFieldOffset;
    std::vector<BlobInfo> map;
    FileSlot slot;
};

constexpr uint32_t kResFileTemporary = 0x01;
constexpr int kProgramSlot = 6;
constexpr int kStackFileType = 8;
constexpr const char* kSamplesName = "Samples.skx";

int OpenResFile(const FileSlot* slot, uint32_t base, uint32_t countFieldOffset, uint32_t idFieldOffset);
int OpenStackResFile(const FileSlot* slot, uint32_t base);
int OpenScratchResFile();
// The resource area of the samples stack beside the program (file slot 6's
// folder); alert kStrSamplesNotFound and 0 when it has none.
int OpenSamplesFile();
// A stack file other than the open one, at its resource area; any other
// file as an empty record (no entries).
int OpenSlotResFile(int slot);
// The resAreaOffset of the stack file in a slot; 0 when it cannot be read.
uint32_t ReadResAreaOffset(int slot);
void CloseResFile(int refNum);
ResFileRec* GetResFileRec(int refNum);
// The current file's reference number, 0 when none is open.
int CurResFile();

Handle GetResource(uint32_t type, uint16_t id);
Handle GetIndResource(uint32_t type, int index);
Handle GetNamedResource(uint32_t type, const uint8_t* name);
void SetResLoad(int flag);
int GetResInfo(Handle h, uint32_t* type, uint16_t* id, uint8_t* name, uint32_t* attributes);
int CountResources(uint32_t type);
int GetResIndex(int refNum, uint32_t type, uint16_t id);
uint32_t GetResSize(int refNum, uint32_t type, uint16_t id);
uint32_t GetResFileDataSize(int refNum);

int AddResource(Handle h, uint32_t attributes, uint32_t type, const uint16_t* id, const uint8_t* name);
void RemoveResource(uint32_t type, uint16_t id);
void ReleaseResource(Handle h);
void DetachResource(Handle h);
void SetResName(uint32_t type, uint16_t id, const uint8_t* name);
uint16_t UniqueID(ResFileRec* file);

// The save's write buffer: a global block holding u32 capacity, u32 bytes
// used, then the data.
int CompactResFile(int refNum, uint32_t newBase, win::HGLOBAL buffer);
int CopyResFileData(win::HFILE srcFile, win::HFILE dstFile, ResFileRec* file, uint32_t dstOffset, win::HGLOBAL buffer);
int MoveBlob(win::HFILE file, BlobInfo* entry, uint32_t* writePos, uint32_t newOffset, win::HGLOBAL buffer);
uint32_t BlobDiskSize(const BlobInfo* entry);

// Converts loaded 'Actn' and 'Hlnk' data to the form held in memory; 0 or -1
// for data whose lengths break their bounds.
int FixLoadedResource(uint32_t type, Handle h);
