#include "modules/module_cache.h"

void FlushZEBCache(int freeLibraries) {}
void CloseZEBs(int) {}
