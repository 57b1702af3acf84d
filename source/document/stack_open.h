// Opening a stack file and loading it into memory.
#pragma once

#include <cstdint>

int OpenStack(int ask);
int LoadStack();
// The plausibility test, on a header in host order: 1 or 0.
int ValidStackHeader(const uint8_t* header);
int EnforceMinCardSize(const uint8_t* header);
