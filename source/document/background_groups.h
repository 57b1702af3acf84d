#pragma once
#include "host/handles.h"
void UngroupCard(Handle card);
