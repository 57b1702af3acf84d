#include "document/stack_resources.h"

#include "document/resource_store.h"
#include "document/workspace_resource.h"
#include "modules/extras_list.h"
#include "modules/module_cache.h"

int gStackResFile = 0;
int gResErrorReport = 1;

void SetResErrorReport(int flag) { gResErrorReport = flag; }

// Nothing is written until the resource housekeeping lands.
int SaveResourceRecord(ResourceRecord*) { return 0; }

void CloseStackResources(int arg) {
    if (gStackResFile) {
        CloseZEBs(arg);
        SaveWorkspace();
        CloseResFile(gStackResFile);
        gStackResFile = 0;
    }
    DisposeExtrasList();
}
