// The whole player back to its start-of-process state, for a test that
// begins fresh whatever ran before it in the process.
#pragma once

// Each subsystem's reset, the highest first, so that each lower one frees
// what the ones above it left (handles, then platform objects).
void ResetPlayer();
