/*
 * Writes single resources into the open stack's resource file and closes that file when the stack
 * is left. The flags of a request record choose between adding, replacing and renaming. The first
 * write that finds gStackResFile at 0 opens a scratch file for it.
 */
#include "document/stack_resources.h"

#include "document/resource_store.h"
#include "host/alerts.h"
#include "document/workspace_resource.h"
#include "modules/extras_list.h"
#include "modules/module_cache.h"

int gStackResFile = 0;
int gResErrorReport = 1;

void SetResErrorReport(int flag) { gResErrorReport = flag; }

// Without 0x08 the record's own handle is given up once an add is tried: a failure disposes it, as
// does finding equal data, so the caller must not use it again. Clearing the flags on success
// makes a second call with the same record return 1 at once.
int SaveResourceRecord(ResourceRecord* record) {
    if (!record || !(record->flags & 0x01)) return 1;
    Handle data = record->handle;
    if (record->flags & 0x08) {
        if (HandToHand(&data) != 0 || !data) {
            ReportFileError(kStrNotEnoughMemory);
            return 0;
        }
    }
    auto fail = [&](int code) {
        DisposeHandle(data);
        if (gResErrorReport) ReportFileError(code);
        return 0;
    };
    if (!gStackResFile) {
        gStackResFile = OpenScratchResFile();
        if (!gStackResFile) return fail(kStrNotEnoughMemory);
    }
    uint16_t id = record->id;
    if (GetResIndex(gStackResFile, record->type, id)) {
        if (record->flags & 0x02) {
            RemoveResource(record->type, id);
        } else if (record->flags & 0x04) {
            SetResName(record->type, id, record->name);
            if (record->flags & 0x08) DisposeHandle(data);
            return 1;
        } else {
            Handle old = GetResource(record->type, id);
            if (old && EqualHandles(old, data)) {
                DisposeHandle(data);
                if (!(record->flags & 0x08)) record->flags = 0;
                return 1;
            }
            // Different data of the same id are kept beside the old.
            id = UniqueID(GetResFileRec(gStackResFile));
            // The caller learns from the record which id the data got.
            record->id = id;
        }
    }
    int code = AddResource(data, record->attributes, record->type, &id, record->name);
    if (code != 0) return fail(code);
    if (!(record->flags & 0x08)) record->flags = 0;
    return 1;
}

void CloseStackResources(int arg) {
    if (gStackResFile) {
        // Modules and workspace go first, while gStackResFile still names an open file.
        CloseZEBs(arg);
        SaveWorkspace();
        CloseResFile(gStackResFile);
        gStackResFile = 0;
    }
    // The Extras belong to no stack: they are told, and stay listed.
    CloseLoadedExtras();
}
