#include "document/workspace_resource.h"

// Nothing marks the workspace as changed yet, so there is nothing to store.
void SaveWorkspace() {}
