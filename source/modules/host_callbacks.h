// The callback block shared by the host, the action modules and StackLogo.
#pragma once

#include "modules/callback_block.h"
