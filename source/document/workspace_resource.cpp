#include "document/workspace_resource.h"

#include "document/resource_store.h"
#include "host/player_globals.h"
#include "logo/logo_workspace.h"

namespace {

constexpr uint32_t kWorkspaceType = 0x576B5370u;  // 'WkSp'
constexpr uint16_t kWorkspaceID = 128;

}  // namespace

// Nothing marks the workspace as changed yet, so there is nothing to store.
void SaveWorkspace() {}

void LoadWorkspace() {
    Handle text = GetResource(kWorkspaceType, kWorkspaceID);
    if (text) DetachResource(text);
    LoadLogoWorkspace(gPlayerWindow, text);
    if (text) DisposeHandle(text);
}
