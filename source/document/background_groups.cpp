#include "document/background_groups.h"

void UngroupCard(Handle) {}
