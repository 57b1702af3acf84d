// The StackLogo reader: one line of source text (a word) into an instruction
// list. Brackets nest; an open bracket closes at the end of the line.
#pragma once

#include "logo_memory.h"

LogoRef ParseLine(LogoRef lineWord);
int IsWordDelimiter(char c);
int IsSpaceChar(char c);
