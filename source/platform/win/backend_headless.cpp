// The headless backend: no outside world, so no input ever comes and
// nothing is shown; the clock moves only when a test moves it.
#include "backend.h"

namespace win::backend {

namespace {

bool NoInput(DWORD) { return false; }
void Nothing(HWND) {}

const Backend kHeadless{NoInput, Nothing, Nothing};
const Backend* gCurrent = &kHeadless;

}  // namespace

void SetBackend(const Backend* backend) { gCurrent = backend ? backend : &kHeadless; }
const Backend& Current() { return *gCurrent; }

}  // namespace win::backend
