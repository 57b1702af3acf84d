#include "document/stack_save.h"

uint32_t gSaving = 0;

int AskSaveChanges() { return 1; }
void SaveBackground() {}
void SaveCardBackground(Handle) {}
int WriteResourceRecord(uint32_t, Handle, win::HFILE) { return 16; }
