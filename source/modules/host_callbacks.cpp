#include "modules/host_callbacks.h"

#include <cstring>

uint8_t gCallBackBlock[callback_block::kSize] = {};

// No host entry exists yet to name in the block.
void ClearCallBackBlock() { std::memset(gCallBackBlock, 0, sizeof gCallBackBlock); }

// The module services that run buttons come with the module host.
void DoCallBackButton() {}
