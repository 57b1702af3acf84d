// The stack's StackLogo workspace, kept as the resource 'WkSp' 128.
#pragma once

void SaveWorkspace();
// Hands the opened stack's workspace (or none) to StackLogo.
void LoadWorkspace();
