#include "document/workspace_resource.h"

#include <cstring>

#include "document/resource_store.h"
#include "document/resource_types.h"
#include "document/stack_resources.h"
#include "host/player_globals.h"
#include "logo/logo_workspace.h"

namespace {

constexpr uint16_t kWorkspaceID = 128;

}  // namespace

int gWorkspaceChanged = 0;
Handle (*gWorkspaceTextHook)() = nullptr;

namespace {

// The workspace's text as it printed once loaded: the interpreter writes
// procedures in its own form, which need not be the stored bytes, and that
// is no change.
Handle gLoadedText = 0;

Handle CurrentWorkspaceText();

}  // namespace

void LoadWorkspace() {
    Handle text = GetResource(kWorkspaceType, kWorkspaceID);
    if (text) DetachResource(text);
    LoadLogoWorkspace(gPlayerWindow, text);
    if (text) DisposeHandle(text);
    DisposeHandleAndClear(&gLoadedText);
    gLoadedText = CurrentWorkspaceText();
}

void ResetWorkspaceState() {
    gWorkspaceChanged = 0;
    gLoadedText = 0;  // the handle table goes with its own reset
}

namespace {

// The text that is stored for the workspace: 0 when it holds nothing but
// line ends and blanks. Taking the text empties the workspace, so it is
// loaded again at once.
Handle CurrentWorkspaceText() {
    Handle text = gWorkspaceTextHook ? gWorkspaceTextHook() : GetWorkspaceText();
    if (!text) return 0;
    bool empty = true;
    {
        HandleLock l(text);
        const uint8_t* p = l.get();
        for (uint32_t i = 0, n = GetHandlSize(text); p && i < n && empty; ++i)
            empty = p[i] == ' ' || p[i] == '\r' || p[i] == '\n' || p[i] == '\t';
    }
    if (!gWorkspaceTextHook) LoadLogoWorkspace(gPlayerWindow, text);
    if (empty) {
        DisposeHandle(text);
        return 0;
    }
    return text;
}

// Whether the stored workspace holds these bytes (none: nothing stored).
bool SameAsStored(Handle text) {
    if (text && gLoadedText && EqualHandles(text, gLoadedText)) return true;
    Handle stored = GetResource(kWorkspaceType, kWorkspaceID);
    if (!text || !stored) return !text && (!stored || GetHandlSize(stored) == 0);
    return EqualHandles(text, stored) != 0;
}

}  // namespace

int NoteWorkspaceChange() {
    Handle text = CurrentWorkspaceText();
    if (!SameAsStored(text)) gWorkspaceChanged = 1;
    DisposeHandle(text);
    return gWorkspaceChanged;
}

void SaveWorkspace() {
    if (!gWorkspaceChanged) return;
    Handle text = CurrentWorkspaceText();
    if (text && !SameAsStored(text)) {
        ResourceRecord record{};
        record.type = kWorkspaceType;
        record.id = kWorkspaceID;
        record.handle = text;
        record.flags = 0x03;
        int report = gResErrorReport;
        SetResErrorReport(0);
        // The store owns the text once written, and disposes it otherwise.
        SaveResourceRecord(&record);
        SetResErrorReport(report);
        text = 0;
    } else if (!text && !SameAsStored(0)) {
        RemoveResource(kWorkspaceType, kWorkspaceID);
    }
    DisposeHandle(text);
    gWorkspaceChanged = 0;
}
