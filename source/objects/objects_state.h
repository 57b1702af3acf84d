// The objects' mutable state put back as it is when the process starts,
// for a fresh player in the same process.
#pragma once

// No active field, the text engine shut down, the browse cursor unloaded.
void ResetObjectsState();
// One per file whose state only that file can reach; ResetObjectsState
// calls each of them.
void ResetButtonActionsState();
void ResetButtonDrawState();
