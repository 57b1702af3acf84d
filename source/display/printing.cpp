#include "display/printing.h"

#include "host/mac_helpers.h"
#include "platform/win/system/clock.h"
#include "platform/win/windows/messages.h"

namespace {
constexpr win::UINT kFirstKeyMessage = 0x0100, kLastKeyMessage = 0x0109;

// Takes the waiting key messages; true when one was an Escape press.
bool EscapeWaiting() {
    win::MSG msg;
    while (win::PeekMessage(&msg, 0, kFirstKeyMessage, kLastKeyMessage, win::PM_REMOVE))
        if (msg.message == win::WM_KEYDOWN && msg.wParam == win::VK_ESCAPE) return true;
    return false;
}
}  // namespace

void WaitTicksOrEscape(int32_t seconds) {
    const uint32_t start = TickCount();
    const uint32_t ticks = seconds > 0 ? uint32_t(seconds) * 60 : 0;
    while (TickCount() - start < ticks) {
        if (EscapeWaiting()) return;
        win::WaitTick();
    }
}

// Nothing is printed until the printing code lands.
void DoPageSetup(win::HWND) {}
void PrintCards(win::HWND) {}
int RenderCardToDIB(Handle, win::HGLOBAL* dib) {
    if (dib) *dib = 0;
    return 0;
}
void PrintTextField(win::HWND) {}
void PrintToVideo(win::HWND) {}
