/*
 * Returns the modules' shared state to its starting values, one part after another.
 */
#include "modules/modules_state.h"

#include "modules/callback_block.h"
#include "modules/extras_list.h"
#include "modules/module_cache.h"

void ResetModulesState() {
    gNewZEBRes = ResourceRecord{};
    ResetModuleCache();
    ResetCallBackBlock();
    ResetExtrasState();
}
