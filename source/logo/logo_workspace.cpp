#include "logo/logo_workspace.h"

// The workspace is read once the runner's host glue lands.
void LoadLogoWorkspace(win::HWND, Handle) {}
Handle GetWorkspaceText() { return 0; }
