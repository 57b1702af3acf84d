// Random text through the StackLogo reader and evaluator, with a step budget,
// a node budget and no files, console or clock that could block. The
// programs run in a headless window of the card's size, so the turtle,
// shape and text primitives draw; an odd first byte prints into the window.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "logo/logo_errors.h"
#include "logo/logo_eval.h"
#include "logo/logo_files.h"
#include "logo/logo_io.h"
#include "logo/logo_memory.h"
#include "logo/logo_host.h"
#include "logo/logo_run.h"
#include "platform/win/window.h"

namespace {
void IgnoreBox(const char*) {}
void IgnoreChar(char) {}
uint32_t gNow = 0;
uint32_t FastClock() { return gNow += 50; }
win::HWND gWindow = 0;
win::LRESULT Proc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) { return win::DefWindowProc(w, m, wp, lp); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        SetLogoErrorBoxProc(IgnoreBox);
        SetLogoClock(FastClock);
        SetLogoFileFolder(nullptr);
        SetLogoNodeBlockLimit(64);
        SetLogoStepBudget(20000);
        SetLogoTurtleTextProc(DrawTurtleText);
        win::WNDCLASS wc;
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "FuzzLogo";
        win::RegisterClass(&wc);
        gWindow = win::CreateWindowEx(0, "FuzzLogo", "", win::WS_POPUP, 0, 0, 512, 342, 0, 0, 0, nullptr);
        std::atexit(ShutdownLogo);
        return true;
    }();
    (void)ready;
    gTurtleTextOn = size > 0 && (data[0] & 1);
    std::string text(reinterpret_cast<const char*>(data), size);
    RunLogoText(text.data(), static_cast<uint32_t>(text.size()), EmptyInputLine, IgnoreChar, gWindow);
    // A fresh workspace now and then keeps one input from shaping the next.
    static unsigned runs = 0;
    if (++runs % 64 == 0) ShutdownLogo();
    return 0;
}
