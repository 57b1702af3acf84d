// The standalone player: opens a stack (the demo stack when none is given)
// in a player window on the headless backend, plays an event script on it
// when given one, and writes the window, as it shows the card, to a PNG file.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "document/stack_open.h"
#include "host/file_slots.h"
#include "host/player_shell.h"
#include "platform/win/event_script.h"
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
                 "usage: swplayer [--events script] [--depth bits] [--png card.png] [stack.skx]\n"
                 "  opens the stack (the demo stack without one), plays the event script on it\n"
                 "  and writes the card shown at the end to card.png (without a script, the\n"
                 "  first card to swplayer.png by default); --depth: 8, 16, 24 or 32 (default)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string stack = SW_DEMO_STACK;
    std::string png;
    std::string events;
    int depth = 32;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--png" && i + 1 < argc) png = argv[++i];
        else if (a == "--events" && i + 1 < argc) events = argv[++i];
        else if (a == "--depth" && i + 1 < argc) {
            std::string d = argv[++i];
            if (d != "8" && d != "16" && d != "24" && d != "32") return Usage();
            depth = std::stoi(d);
        } else if (a == "--help" || a == "-h" || (!a.empty() && a[0] == '-')) return Usage();
        else stack = a;
    }
    if (png.empty() && events.empty()) png = "swplayer.png";
    std::vector<win::script::Command> script;
    std::string scriptError;
    if (!events.empty() && !win::script::LoadScript(events.c_str(), &script, &scriptError)) {
        std::fprintf(stderr, "swplayer: %s: %s\n", events.c_str(), scriptError.c_str());
        return 2;
    }
    win::script::UseScript(std::move(script), depth);
    win::script::SetPathMapper(MapFromHostPath);

    win::WNDCLASS wc;
    wc.style = win::CS_DBLCLKS;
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
    win::script::SetPlayerWindow(window);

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
    // Shown, the window takes the script's input.
    win::ShowWindow(window, win::SW_SHOW);
    if (!events.empty()) win::script::RunScriptLoop();
    if (!png.empty() && !win::WriteWindowPng(window, png.c_str())) {
        std::fprintf(stderr, "swplayer: cannot write %s\n", png.c_str());
        return 1;
    }
    if (events.empty()) std::printf("swplayer: %s: first card written to %s\n", stack.c_str(), png.c_str());
    return win::script::ScriptFailures() ? 1 : 0;
}
