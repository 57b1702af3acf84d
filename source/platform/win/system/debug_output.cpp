/*
 * Sends diagnostic text to stderr and appends it to one process-wide string that grows until it is
 * cleared.
 */
#include "platform/win/system/debug_output.h"

#include <cstdio>

namespace win {

namespace {
std::string gWritten;
}

void OutputDebugString(const char* text) {
    if (!text) return;
    gWritten += text;
    std::fputs(text, stderr);
}

namespace testing {
const std::string& DebugOutput() { return gWritten; }
void ClearDebugOutput() { gWritten.clear(); }
}  // namespace testing

}  // namespace win
