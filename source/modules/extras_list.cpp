#include "modules/extras_list.h"

void DisposeExtrasList() {}
