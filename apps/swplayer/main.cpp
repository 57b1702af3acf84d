// The standalone player: opens a stack (the demo stack when none is given)
// in the player's own windows: on the desktop when it can start there and
// neither a script nor a picture is asked for, else headless, playing the
// event script when given one and writing the card shown at the end, as the
// window shows it, to a PNG file.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/file_slots.h"
#include "host/standalone_shell.h"
#include "platform/printing/printing.h"
#include "platform/win/backend.h"
#include "platform/win/headless/event_script.h"

#ifndef SW_DEMO_STACK
// Turns the command line into one StandaloneRun and hands it to RunStandalonePlayer(), which does
// the playing. The options settle the mode first: a script or a picture means headless, and so
// does a desktop that cannot be used. A headless run sets up the script player, its depth and the
// picture's name before the player starts. The exit status is 2 for bad usage or a bad script and
// 1 for a bad path or a script failure; otherwise it follows the player's own.
#define SW_DEMO_STACK "demo.skx"
#endif

namespace {

// Returns the exit status, so that a caller can print the text and leave in one statement.
int Usage() {
    std::fprintf(stderr,
                 "usage: swplayer [--events script] [--depth bits] [--png card.png] [--pages folder] [--tools]\n"
                 "                [--display-mode text] [--stacklogo]\n"
                 "                [stack.skx]\n"
                 "  opens the stack (the demo stack without one) in a window on the desktop;\n"
                 "  with a script or --png it runs headless, plays the event script and writes\n"
                 "  the card shown at the end to card.png (without a display, the first card to\n"
                 "  swplayer.png); --depth: 8, 16, 24 or 32 (default); --pages: headless, each page\n"
                 "  printed is also written there as page-N.png and each document as job-N.pdf;\n"
                 "  --tools opens the tools palette; --display-mode: the display switcher's\n"
                 "  command line (SWDISPMODE,bits,width,height), run before the stack opens;\n"
                 "  --stacklogo opens the StackLogo editor on the stack's workspace\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string stack = SW_DEMO_STACK;
    std::string png;
    std::string events;
    std::string displayMode;
    // Kept apart from the text, so that an empty --display-mode is still passed on and is not
    // taken for none.
    bool changesMode = false;
    int depth = 32;
    int tools = 0;
    int stackLogo = 0;
    // An option that lacks its value falls through to the test for a leading dash and prints the
    // usage. When several stacks are named the last one counts.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--png" && i + 1 < argc)
            png = argv[++i];
        else if (a == "--events" && i + 1 < argc)
            events = argv[++i];
        else if (a == "--pages" && i + 1 < argc)
            win::SetPrintedPagesFolder(argv[++i]);
        else if (a == "--tools")
            tools = 1;
        else if (a == "--stacklogo")
            stackLogo = 1;
        else if (a == "--display-mode" && i + 1 < argc) {
            displayMode = argv[++i];
            changesMode = true;
        } else if (a == "--depth" && i + 1 < argc) {
            std::string d = argv[++i];
            // Compared as text, so std::stoi() below cannot throw and forms such as "032" are
            // refused.
            if (d != "8" && d != "16" && d != "24" && d != "32") return Usage();
            depth = std::stoi(d);
        } else if (a == "--help" || a == "-h" || (!a.empty() && a[0] == '-'))
            return Usage();
        else
            stack = a;
    }

    // A relative path names a file in the caller's folder.
    std::error_code absoluteError;
    // From the folder /data, demo.skx becomes /data/demo.skx. The error_code form reports a
    // failure below and does not throw.
    std::string hostPath = std::filesystem::absolute(stack, absoluteError).string();
    if (absoluteError) {
        std::fprintf(stderr, "swplayer: cannot use the path %s\n", stack.c_str());
        return 1;
    }

    // The run holds bare pointers into hostPath, displayMode and png, so these strings must stay
    // unchanged from the moment their pointer is taken until the player returns.
    StandaloneRun run;
    run.stack = hostPath.c_str();
    run.toolPalette = tools;
    run.stackLogo = stackLogo;
    win::backend::SetDesktopName("Stackwright");
    run.displayMode = changesMode ? displayMode.c_str() : nullptr;
    // The order matters: the desktop is started only when neither a picture nor a script was asked
    // for.
    run.desktop = png.empty() && events.empty() && win::backend::UseDesktop();
    if (!run.desktop && png.empty() && events.empty())
        std::fprintf(stderr, "swplayer: no desktop to show the player on; running headless\n");
    if (!run.desktop) {
        std::vector<win::script::Command> script;
        std::string scriptError;
        if (!events.empty() && !win::script::LoadScript(events.c_str(), &script, &scriptError)) {
            std::fprintf(stderr, "swplayer: %s: %s\n", events.c_str(), scriptError.c_str());
            return 2;
        }
        win::script::UseScript(std::move(script), depth);
        win::script::SetPathMapper(MapFromHostPath);
        // The window does not exist yet, so the script player's setter goes along as a callback.
        run.windowReady = win::script::SetPlayerWindow;
        // Reached with both empty when no desktop could be used; the first card then goes to a
        // default file. It has to be set before the next line takes the pointer. A script without
        // --png keeps a null picture name.
        if (png.empty() && events.empty()) png = "swplayer.png";
        run.png = png.empty() ? nullptr : png.c_str();
    }
    std::string error;
    int status = RunStandalonePlayer(run, &error);
    if (!error.empty()) {
        std::fprintf(stderr, "swplayer: %s\n", error.c_str());
        // A message counts as a failure even when the player returned 0.
        return status ? status : 1;
    }
    if (!run.desktop && win::script::ScriptFailures()) return 1;
    // Without a script png cannot be empty here: it was either given or set to the default above.
    if (!run.desktop && events.empty())
        std::printf("swplayer: %s: first card written to %s\n", stack.c_str(), png.c_str());
    return status;
}
