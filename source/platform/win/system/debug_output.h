// The system debugger's output: text that a diagnostic writes for whoever
// watches. It goes to the standard error stream, and is kept for the tests.
#pragma once

#include <string>

namespace win {

void OutputDebugString(const char* text);

namespace testing {
// What was written since the last clear.
const std::string& DebugOutput();
void ClearDebugOutput();
}  // namespace testing

}  // namespace win
