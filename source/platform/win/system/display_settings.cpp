// The display's modes, through the backend: the headless one models a few
// sizes at the run's depth, the desktop one lists the real display's.
#include "platform/win/system/display_settings.h"

#include "platform/win/backend.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"

namespace win {

namespace {

void Fill(const backend::ScreenMode& m, DEVMODE* out) {
    *out = DEVMODE{};
    // The flags field is announced too, with dmDisplayFlags left at 0 by the reset above.
    out->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFLAGS | DM_DISPLAYFREQUENCY;
    out->dmBitsPerPel = DWORD(m.depth);
    out->dmPelsWidth = DWORD(m.width);
    out->dmPelsHeight = DWORD(m.height);
    out->dmDisplayFrequency = DWORD(m.frequency);
}

// Depth, width and height are compared whether or not their dmFields bits are set; a frequency of
// 0 matches any.
bool Same(const backend::ScreenMode& m, const DEVMODE& want) {
    if (DWORD(m.depth) != want.dmBitsPerPel || DWORD(m.width) != want.dmPelsWidth ||
        DWORD(m.height) != want.dmPelsHeight)
        return false;
    return !(want.dmFields & DM_DISPLAYFREQUENCY) || want.dmDisplayFrequency == 0 ||
           DWORD(m.frequency) == want.dmDisplayFrequency;
}

}  // namespace

BOOL EnumDisplaySettings(const char*, DWORD index, DEVMODE* out) {
    if (!out) return FALSE;
    if (index == ENUM_CURRENT_SETTINGS) {
        // The current mode comes from the modelled screen rather than the backend's list, and its
        // frequency is given as 0.
        backend::ScreenMode now{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), GetDisplayDepth(), 0};
        Fill(now, out);
        return TRUE;
    }
    backend::ScreenMode m;
    // The bound keeps the cast to int from turning a large index negative.
    if (index > 0x7FFFFFFF || !backend::Current().displayMode(int(index), &m)) return FALSE;
    Fill(m, out);
    return TRUE;
}

LONG ChangeDisplaySettings(const DEVMODE* mode, DWORD flags) {
    if (!mode) return DISP_CHANGE_BADMODE;
    const backend::Backend& b = backend::Current();
    backend::ScreenMode m;
    int i = 0;
    // A display lists a few hundred modes at most.
    for (; i < 100000 && b.displayMode(i, &m); ++i)
        if (Same(m, *mode)) break;
    // If the list ran out, this query fails as the last one did; after a match it fetches the same
    // mode again.
    if (i == 100000 || !b.displayMode(i, &m)) return DISP_CHANGE_BADMODE;
    if (flags & CDS_TEST) return DISP_CHANGE_SUCCESSFUL;
    if (!b.setDisplayMode(m)) return DISP_CHANGE_FAILED;
    // The modelled sizes follow only once the backend has switched, so a failed change leaves them
    // alone.
    SetScreenSize(m.width, m.height);
    SetDisplaySize(m.width, m.height);
    if (GetDisplayDepth() != m.depth) SetDisplayDepth(m.depth);
    // Posted rather than sent, so no window procedure runs inside this call.
    for (HWND w = GetTopWindow(0); w; w = GetWindow(w, GW_HWNDNEXT))
        PostMessage(w, WM_DISPLAYCHANGE, WPARAM(m.depth), MAKELPARAM(WORD(m.width), WORD(m.height)));
    return DISP_CHANGE_SUCCESSFUL;
}

}  // namespace win
