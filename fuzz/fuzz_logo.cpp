// Random text through the StackLogo reader and evaluator, with a step budget,
// a node budget and no files, console or clock that could block.
#include <cstddef>
#include <cstdint>
#include <string>

#include "logo/logo_errors.h"
#include "logo/logo_eval.h"
#include "logo/logo_files.h"
#include "logo/logo_io.h"
#include "logo/logo_memory.h"
#include "logo/logo_run.h"

namespace {
void IgnoreBox(const char*) {}
void IgnoreChar(char) {}
uint32_t gNow = 0;
uint32_t FastClock() { return gNow += 50; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        SetLogoErrorBoxProc(IgnoreBox);
        SetLogoClock(FastClock);
        SetLogoFileFolder(nullptr);
        SetLogoNodeBlockLimit(64);
        SetLogoStepBudget(20000);
        return true;
    }();
    (void)ready;
    gTurtleTextOn = 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    RunLogoText(text.data(), static_cast<uint32_t>(text.size()), EmptyInputLine, IgnoreChar, 0);
    // A fresh workspace now and then keeps one input from shaping the next.
    static unsigned runs = 0;
    if (++runs % 64 == 0) ShutdownLogo();
    return 0;
}
