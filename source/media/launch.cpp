#include "media/launch.h"

// No program is started yet.
void LaunchApplication(uint16_t) {}
