#include "modules/module_cache.h"

ResourceRecord gNewZEBRes = {};

void FlushZEBCache(int freeLibraries) {}
void CloseZEBs(int) {}

// No module file is read until the module loader lands.
int MakeZEBResource() { return 1; }
int SendZEBMessage(uint16_t, int, int) { return 0; }
int QueryZEBsBusy() { return 0; }
void NotifyZEBs(int) {}
