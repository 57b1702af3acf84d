// Any text through the event script reader: it either refuses it naming a
// line or gives commands that keep their own rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/headless/event_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace win::script;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<Command> commands;
    std::string error;
    if (!ReadScript(text, &commands, &error)) {
        // Searching from position 0 makes this a prefix test. A refusal must also leave the list
        // empty, with no commands from before the bad line.
        if (error.rfind("line ", 0) != 0 || !commands.empty()) std::abort();
        return 0;
    }
    uint64_t total = 0;
    int last = 0;
    for (const Command& c : commands) {
        if (c.line <= last) std::abort();
        last = c.line;
        total += c.ms;
        // The running sum counts waits of every command so far, whatever its op.
        if (c.ms > kLongestWait || total > kLongestScript) std::abort();
        const bool named =
            c.op == Op::Type || c.op == Op::File || c.op == Op::Png || c.op == Op::Wav || c.op == Op::Clip;
        if (named && c.text.empty()) std::abort();
        // Without a virtual key code, the key is its text, exactly one byte.
        if (c.op == Op::Key && !c.vk && c.text.size() != 1) std::abort();
        // A zero buttonId means the answer goes by number: 1 and 32 pass, 0 and 33 abort.
        if (c.op == Op::Answer && !c.buttonId && (c.number < 1 || c.number > 32)) std::abort();
    }
    return 0;
}
