// Choosing the backend, and what the platform takes on from it.
#include "platform/win/backend.h"

#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/window.h"

namespace win::backend {

namespace {
const Backend* gCurrent = nullptr;
}  // namespace

void SetBackend(const Backend* backend) {
    gCurrent = backend;
    const ScreenInfo s = Current().screen();
    SetScreenSize(s.width, s.height);
    SetDisplaySize(s.width, s.height);
    if (GetDisplayDepth() != s.depth) SetDisplayDepth(s.depth);
}

const Backend& Current() { return gCurrent ? *gCurrent : Headless(); }

}  // namespace win::backend
