// The host's mutable state put back as it is when the process starts, for a
// fresh player in the same process.
#pragma once

// Every host global back to its start value; every handle is freed. The
// platform objects the host holds are left to the platform's own reset.
void ResetHostState();

// One per file whose state only that file can reach; ResetHostState calls
// each of them.
void ResetAlertsState();
void ResetMainHandlerState();
void ResetMouseHandlersState();
void ResetStandaloneShellState();
void ResetBackgroundWindowState();
void ResetFileSlotsState();
void ResetPlayerShellState();
void ResetPluginEntryState();
void ResetWindowHelpersState();
void ResetPreferencesDialogState();
