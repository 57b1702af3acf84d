// The stack's StackLogo workspace, kept as the resource 'WkSp' 128.
#pragma once

#include "host/handles.h"

// The workspace differs from the stored one (set by NoteWorkspaceChange,
// cleared by SaveWorkspace).
extern int gWorkspaceChanged;
// Where the workspace text comes from; null: GetWorkspaceText. Tests put
// their own text here.
extern Handle (*gWorkspaceTextHook)();

// Stores the workspace into the current resource file when it changed.
void SaveWorkspace();
// Hands the opened stack's workspace (or none) to StackLogo.
void LoadWorkspace();
// Compares the workspace with the stack's 'WkSp' 128 (no text and an empty
// one are the same) and marks it changed when they differ; the workspace
// itself is kept. 1 when changed.
int NoteWorkspaceChange();

void ResetWorkspaceState();
