#include "media/media_state.h"

// Media keeps no state of its own yet; each player's globals are put back
// here as they come.
void ResetMediaState() {}
