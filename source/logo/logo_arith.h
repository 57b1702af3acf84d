// StackLogo arithmetic, logic and the reserved primitives.
#pragma once

#include <cstdint>

extern int32_t gRandomSeed;

void InitRandom();
int LogoRandom();  // 0 to 32767
void LogoSeedRandom(uint32_t seed);
