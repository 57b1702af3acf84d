// The answers a quiz stack records on its cards.
#pragma once

#include <cstdint>

// The name typed in the name dialog (at most 32 characters), empty until
// asked.
extern char gUserName[33];

// Every card's answer slot (the u32 at card offset 24) := 0, without
// disposing: a freshly read stack holds file bytes there.
void ClearTestAnswers();

// Answer 1 right, 2 wrong (recorded on the current card with the text), 3
// asks the user's name.
void RecordAnswer(int16_t answer, const char* text);
// The answers appended to the results file when the stack is left.
void SaveTestResults();
