/*
 * Defines the stack handles as 0 and an OpenStack that only returns 0.
 */
#include "document/open_stack_pending.h"

Handle gStackHeader = 0;
Handle gCardList = 0;

int OpenStack(int ask) { return 0; }
