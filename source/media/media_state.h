// The media's mutable state put back as it is when the process starts, for
// a fresh player in the same process.
#pragma once

void ResetMediaState();
