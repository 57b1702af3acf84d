#include "platform/win/system/assert_box.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win/controls/message_box.h"

namespace win {

namespace {

bool gFatal = false;
// A check that fails while the box of another is up (its modal loop runs
// the program's messages) is not boxed again.
bool gReporting = false;

}  // namespace

bool AssertBox(const char* expression, const char* file, int line) {
    const char* slash = file ? std::strrchr(file, '/') : nullptr;
    const char* name = slash ? slash + 1 : (file ? file : "");
    char text[1024];
    std::snprintf(text, sizeof text, "Expression: %s\nFile: %s\nLine: %d", expression ? expression : "", name, line);
    if (gFatal) {
        std::fprintf(stderr, "Assertion failed\n%s\n", text);
        std::abort();
    }
    if (gReporting) return false;
    gReporting = true;
    MessageBox(0, text, "Assertion failed", MB_OK | MB_ICONERROR | MB_TASKMODAL);
    gReporting = false;
    return false;
}

void SetAssertionsFatal(bool fatal) { gFatal = fatal; }
bool AssertionsFatal() { return gFatal; }

}  // namespace win
