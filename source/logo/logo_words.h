// Word and list primitives; EQUALP is also the evaluator's infix =.
#pragma once

#include "logo_memory.h"

bool LogoEqualp(LogoRef a, LogoRef b);
LogoRef LogoFput(LogoRef thing, LogoRef list);
// Forgets what the primitives noted beside the nodes.
void ResetLogoWordsState();
