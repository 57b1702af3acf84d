// What SDL does not say to the X server for us: which boxes and actions a
// window's frame offers, what kind of window it is, which window takes the
// keys when no window manager gives them, and the server's connection to
// wait on. Each does nothing unless the window lives on X11.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>

#include "platform/win/desktop/desktop_sdl.h"

namespace win::desktop {

namespace {

// The Motif hints that window managers read for a frame's boxes.
constexpr long kMwmHintsFunctions = 1, kMwmHintsDecorations = 2;
constexpr long kMwmFuncResize = 2, kMwmFuncMove = 4, kMwmFuncMinimize = 8, kMwmFuncMaximize = 16, kMwmFuncClose = 32;
constexpr long kMwmDecorBorder = 2, kMwmDecorResize = 4, kMwmDecorTitle = 8, kMwmDecorMenu = 16, kMwmDecorMinimize = 32,
               kMwmDecorMaximize = 64;

struct X11Window {
    Display* display = nullptr;
    ::Window window = 0;
};

bool X11Of(SDL_Window* sdl, X11Window* out) {
    if (!sdl) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    out->display = info.info.x11.display;
    out->window = info.info.x11.window;
    return out->display && out->window;
}

Display* gDisplay = nullptr;  // SDL's connection, once a window showed it

}  // namespace

void SetFrameHints(SDL_Window* sdl, const FrameHints& hints) {
    X11Window x;
    if (!X11Of(sdl, &x)) return;
    gDisplay = x.display;
    long mwm[5] = {kMwmHintsFunctions | kMwmHintsDecorations, kMwmFuncMove, 0, 0, 0};
    if (hints.caption) mwm[2] |= kMwmDecorBorder | kMwmDecorTitle;
    if (hints.close) {
        mwm[1] |= kMwmFuncClose;
        mwm[2] |= kMwmDecorMenu;
    }
    if (hints.minimize) {
        mwm[1] |= kMwmFuncMinimize;
        mwm[2] |= kMwmDecorMinimize;
    }
    if (hints.maximize) {
        mwm[1] |= kMwmFuncMaximize;
        mwm[2] |= kMwmDecorMaximize;
    }
    if (hints.resize) {
        mwm[1] |= kMwmFuncResize;
        mwm[2] |= kMwmDecorResize;
    }
    const Atom motif = XInternAtom(x.display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(x.display, x.window, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(mwm), 5);
    if (hints.dialog) {
        const Atom type = XInternAtom(x.display, "_NET_WM_WINDOW_TYPE", False);
        Atom dialog = XInternAtom(x.display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
        XChangeProperty(x.display, x.window, type, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&dialog), 1);
    }
    XFlush(x.display);
}

bool WindowManagerRuns() {
    if (!gDisplay) return true;  // not on X11: the desktop's own rules
    const Atom check = XInternAtom(gDisplay, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(gDisplay, DefaultRootWindow(gDisplay), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data) == Success &&
                       data && count == 1;
    if (data) XFree(data);
    return found;
}

void TakeKeys(SDL_Window* sdl) {
    X11Window x;
    if (!X11Of(sdl, &x)) return;
    // Only a window that is shown can take the keys; the server refuses
    // any other and that refusal would end the program.
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x.display, x.window, &attributes) || attributes.map_state != IsViewable) return;
    XSetInputFocus(x.display, x.window, RevertToPointerRoot, CurrentTime);
    XFlush(x.display);
}

void WaitForInput(int timeoutMs) {
    if (timeoutMs <= 0) return;
    if (gDisplay) {
        pollfd p{ConnectionNumber(gDisplay), POLLIN, 0};
        poll(&p, 1, timeoutMs);
    } else {
        SDL_Delay(Uint32(std::min(timeoutMs, 5)));
    }
}

void ForgetDisplay() { gDisplay = nullptr; }

}  // namespace win::desktop
