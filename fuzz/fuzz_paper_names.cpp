// Paper names as a CUPS queue or the system's paper setting gives them: a
// size comes only from a well-formed name, is positive and no paper is
// larger than ten thousand inches a side.
#include <cstdint>
#include <string>

#include "platform/printing/printing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    win::PrinterMedia paper;
    if (!win::PaperFromName(name, &paper)) return 0;
    if (paper.width <= 0 || paper.length <= 0 || paper.width > 25400000 || paper.length > 25400000) __builtin_trap();
    return 0;
}
