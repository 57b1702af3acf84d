// The open stack's resource file, closing it when the stack is left, and
// the request record through which resources are written.
#pragma once

#include <cstdint>

#include "host/handles.h"

extern int gStackResFile;  // reference number, 0 when the stack has none

void CloseStackResources(int arg);

// A request to write one resource.
struct ResourceRecord {
    uint32_t type;
    uint16_t id;
    uint32_t attributes;  // for a new resource
    Handle handle;        // the data
    uint16_t flags;       // 0x01 write, 0x02 replace, 0x04 only rename, 0x08 write a copy
    uint8_t name[32];     // counted, at most 31 characters
};

// 1 (the default): a failed write is reported to the user; 0 keeps quiet.
extern int gResErrorReport;
void SetResErrorReport(int flag);
// 1 on success, 0 on failure.
int SaveResourceRecord(ResourceRecord* record);
