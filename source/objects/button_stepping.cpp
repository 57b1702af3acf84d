#include "objects/button_stepping.h"

// Stepping does not run yet.
void StartButtonStepping(Handle) {}
