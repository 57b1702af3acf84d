// Saving the stack (the stack writer).
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "platform/win/win_types.h"

// 1 while a stack is being written.
extern uint32_t gSaving;

// 1 to go on, 0 when the user cancelled.
int AskSaveChanges();
void SaveBackground();
void SaveCardBackground(Handle card);
// Writes an 'Actn' or 'Hlnk' resource's data in stored form at the file's
// position; 0 or an error code.
int WriteResourceRecord(uint32_t type, Handle data, win::HFILE file);
