// The standalone player: opens a stack (the demo stack when none is given)
// in the player's own windows, on the desktop when it can start there, else
// headless, writing the card shown at the end, as the window shows it, to a
// PNG file.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/standalone_shell.h"

#ifndef SW_DEMO_STACK
#define SW_DEMO_STACK "demo.skx"
#endif

namespace {

// The desktop backend's selection: the one call site, to be
// `return win::backend::UseDesktop();` once the desktop backend is in the tree.
bool UseDesktopBackend() { return false; }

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
    std::string png;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--png" && i + 1 < argc) png = argv[++i];
        else if (a == "--help" || a == "-h" || (!a.empty() && a[0] == '-')) return Usage();
        else stack = a;
    }

    // A relative path names a file in the caller's folder.
    std::error_code absoluteError;
    std::string hostPath = std::filesystem::absolute(stack, absoluteError).string();
    if (absoluteError) {
        std::fprintf(stderr, "swplayer: cannot use the path %s\n", stack.c_str());
        return 1;
    }
    StandaloneRun run;
    run.stack = hostPath.c_str();
    run.desktop = png.empty() && UseDesktopBackend();
    if (!run.desktop && png.empty()) png = "swplayer.png";
    run.png = run.desktop ? nullptr : png.c_str();
    std::string error;
    int status = RunStandalonePlayer(run, &error);
    if (!error.empty()) {
        std::fprintf(stderr, "swplayer: %s\n", error.c_str());
        return status ? status : 1;
    }
    if (run.desktop) return status;
    std::printf("swplayer: %s: first card written to %s\n", stack.c_str(), png.c_str());
    return status;
}
