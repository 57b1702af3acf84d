#include "logo_workspace_editor.h"

#include "document/workspace_resource.h"
#include "host/handles.h"
#include "logo_windows.h"
#include "logo_workspace.h"

int EditWorkspaceInStackLogo(win::HWND owner) {
    // Taking the text empties the workspace: it is loaded again at once, so
    // that its procedures run in the editor's windows.
    Handle text = GetWorkspaceText();
    if (text) LoadLogoWorkspace(owner, text);
    const int changed = OpenLogoEditor(owner, &text, nullptr);
    LoadLogoWorkspace(owner, text);
    if (changed) NoteWorkspaceChange();
    DisposeHandle(text);
    return changed;
}
