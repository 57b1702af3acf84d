#include "modules/module_cache.h"

void CloseZEBs(int) {}
