// Button stepping: the keys walk through a list of named buttons.
#pragma once

#include "host/handles.h"

// The list of button names is copied.
void StartButtonStepping(Handle list);
