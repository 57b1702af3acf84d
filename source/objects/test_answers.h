// The answers a quiz stack records on its cards, and the results file they
// are appended to when the stack is left.
#pragma once

#include <cstdint>
#include <string>

// The AnswerRec: its handle in the card record's u32 at 24 while the stack
// is open.
namespace answer_record {
constexpr uint32_t kRight = 0, kText = 4, kTextMax = 255, kSize = 260;
}  // namespace answer_record

// The name typed in the name dialog (at most 32 characters), empty until
// asked.
extern char gUserName[33];

// Every card's answer slot (the u32 at card offset 24) := 0, without
// disposing: a freshly read stack holds file bytes there.
void ClearTestAnswers();

// Answer 1 right, 2 wrong (recorded on the current card with the text, cut
// at 255 characters; a later one replaces it), 3 asks the user's name;
// anything else nothing.
void RecordAnswer(int16_t answer, const char* text);
// The dialog "ASKUSERNAME": 1 when OK took the name, 0 when it was closed
// otherwise (the name then stays).
int AskUserName();
// When some card holds an answer: appends the stack's name, the user's
// name, the date and time, each answered card's id and text, the score and
// an end line to "SWTest.txt" in the stack's folder, lines ended by CR LF.
// The answers written are disposed of; a failure is reported once and
// keeps the answers not yet written.
void SaveTestResults();
// The results file's name, "SWTest.txt".
std::string TestResultsFileName();

void ResetTestAnswersState();
