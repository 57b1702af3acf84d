#include "modules/modules_state.h"

#include "modules/module_cache.h"

void ResetModulesState() { gNewZEBRes = ResourceRecord{}; }
