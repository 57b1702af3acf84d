#include "document/stack_save.h"

int AskSaveChanges() { return 1; }
void SaveBackground() {}
void SaveCardBackground(Handle) {}
int WriteResourceRecord(uint32_t, Handle, win::HFILE) { return 16; }
