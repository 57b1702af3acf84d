// Always-on checks of the invariants that keep stored data whole. Unlike
// assert they stay in every build: a failed check shows the assertion box
// with its expression, source file and line (a message box like any other,
// so headless it is recorded and answered by the script) and answers false,
// so that the caller refuses the operation rather than go on with damaged
// state. Fatal checks end the process at the first failure instead.
#pragma once

namespace win {

// Reports a failed check; answers false.
bool AssertBox(const char* expression, const char* file, int line);

// Off at start.
void SetAssertionsFatal(bool fatal);
bool AssertionsFatal();

}  // namespace win

// True when expr holds; else reported, and false.
#define SW_CHECK(expr) (__builtin_expect(static_cast<bool>(expr), 1) || ::win::AssertBox(#expr, __FILE__, __LINE__))
