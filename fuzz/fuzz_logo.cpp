// Random text through the StackLogo reader and evaluator, with a step budget,
// a time budget, a node budget and no files, console or clock that could
// block. The
// programs run in a headless window of the card's size, so the turtle,
// shape and text primitives draw; an odd first byte prints into the window.
// The window is the player's, over a small stack, so the bridge primitives
// move between its cards and drive its objects through the host's services.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "display/display_list.h"
#include "logo/logo_errors.h"
#include "logo/logo_eval.h"
#include "logo/logo_files.h"
#include "logo/logo_io.h"
#include "logo/logo_memory.h"
#include "logo/logo_host.h"
#include "logo/logo_run.h"
#include "modules/callback_block.h"
#include "platform/win/headless/headless.h"
#include "platform/win/windows/window.h"
#include "alert_answers.h"
#include "small_stack.h"

namespace {
void IgnoreBox(const char*) {}
void IgnoreChar(char) {}
uint32_t gNow = 0;
uint32_t FastClock() { return gNow += 50; }
win::HWND gWindow = 0;
win::LRESULT Proc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) { return win::DefWindowProc(w, m, wp, lp); }

// Each input runs for at most this long: a move between cards costs about
// as much as a hundred turtle steps, so the step budget alone does not
// bound an input's time. The stop request is the one another thread may
// make; a run clears it when it starts.
constexpr auto kTimeBudget = std::chrono::seconds(2);

class Watchdog {
public:
    Watchdog() {
        std::thread([this] { Watch(); }).detach();
    }
    void Arm() {
        std::lock_guard<std::mutex> lock(mutex_);
        deadline_ = std::chrono::steady_clock::now() + kTimeBudget;
        armed_ = true;
        wake_.notify_one();
    }
    void Disarm() {
        std::lock_guard<std::mutex> lock(mutex_);
        armed_ = false;
    }

private:
    void Watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (!armed_) {
                wake_.wait(lock);
            } else if (std::chrono::steady_clock::now() >= deadline_) {
                RequestLogoStop();
                armed_ = false;
            } else {
                wake_.wait_until(lock, deadline_);
            }
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::chrono::steady_clock::time_point deadline_{};
    bool armed_ = false;
};

// Lives as long as the process, as its thread does.
Watchdog& TheWatchdog() {
    static Watchdog* watchdog = new Watchdog;
    return *watchdog;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        fuzz::PrepareStackState();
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
        gPlayerWindow = gWindow;
        fuzz::OpenSmallStack(512, 342);
        std::atexit(ShutdownLogo);
        return true;
    }();
    (void)ready;
    gTurtleTextOn = size > 0 && (data[0] & 1);
    // Alerts take their first button.
    fuzz::AnswerAlerts(4);
    std::string text(reinterpret_cast<const char*>(data), size);
    TheWatchdog().Arm();
    RunLogoText(text.data(), static_cast<uint32_t>(text.size()), EmptyInputLine, IgnoreChar, gWindow);
    TheWatchdog().Disarm();
    DisposeCallerHandles();
    // A card the program showed keeps its objects' nodes until it is left.
    ClearDataBase();
    win::headless::ClearScript();
    // A fresh workspace now and then keeps one input from shaping the next.
    static unsigned runs = 0;
    if (++runs % 64 == 0) ShutdownLogo();
    return 0;
}
