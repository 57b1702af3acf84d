// StackLogo's mutable state put back as it is when the process starts, for
// a fresh interpreter in the same process.
#pragma once

// The interpreter shut down (nodes, files, load and save freed) and every
// setting and hook back to its start value.
void ResetLogoState();

// One per file whose state only that file can reach; ResetLogoState calls
// each of them.
void ResetLogoArithState();
void ResetLogoIoState();
void ResetLogoReaderState();
void ResetLogoRunState();
void ResetLogoBridgeState();
