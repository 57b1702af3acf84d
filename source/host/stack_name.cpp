/*
 * An empty function: calling it changes nothing.
 */
#include "host/stack_name.h"

void SetUntitledStackName() {}
