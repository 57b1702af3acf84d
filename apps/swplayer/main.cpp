// The standalone player: opens a stack (the demo stack when none is given)
// in a player window on the headless backend and writes the first card, as
// the window shows it, to a PNG file.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "document/stack_open.h"
#include "host/file_slots.h"
#include "host/player_shell.h"
#include "platform/win/gdi.h"
#include "platform/win/window.h"

#ifndef SW_DEMO_STACK
#define SW_DEMO_STACK "demo.skx"
#endif

namespace {

win::LRESULT FrameProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    return win::DefWindowProc(window, message, wParam, lParam);
}

int Usage() {
    std::fprintf(stderr,
                 "usage: swplayer [--png card.png] [stack.skx]\n"
                 "  opens the stack (the demo stack without one) and writes its first card\n"
                 "  to card.png (swplayer.png by default)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string stack = SW_DEMO_STACK;
    std::string png = "swplayer.png";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--png" && i + 1 < argc) png = argv[++i];
        else if (a == "--help" || a == "-h" || (!a.empty() && a[0] == '-')) return Usage();
        else stack = a;
    }

    win::WNDCLASS wc;
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "SWPlayerWindow";
    win::RegisterClass(&wc);
    win::HWND window = win::CreateWindowEx(0, "SWPlayerWindow", "Stackwright Player", win::WS_POPUP, 0, 0, 512,
                                           342, 0, 0, 0, nullptr);
    if (!window) {
        std::fprintf(stderr, "swplayer: cannot make the player window\n");
        return 1;
    }
    AttachPlayerWindow(window);

    // A relative path names a file in the caller's folder.
    std::error_code absoluteError;
    std::string hostPath = std::filesystem::absolute(stack, absoluteError).string();
    FileSlot& slot = gFileSlots[1];
    if (absoluteError || !MapFromHostPath(hostPath.c_str(), slot.path, sizeof slot.path)) {
        std::fprintf(stderr, "swplayer: cannot use the path %s\n", stack.c_str());
        return 1;
    }
    GetPathFileName(slot.path, slot.name);
    if (OpenStack(0) != 0) {
        std::fprintf(stderr, "swplayer: cannot open %s\n", stack.c_str());
        return 1;
    }
    if (!win::WriteWindowPng(window, png.c_str())) {
        std::fprintf(stderr, "swplayer: cannot write %s\n", png.c_str());
        return 1;
    }
    std::printf("swplayer: %s: first card written to %s\n", stack.c_str(), png.c_str());
    return 0;
}
