// A file offered as an Extra: its ELF headers, section table, symbols and
// names are read before anything loads it, so every field may lie. The
// reader must stay inside the image, end, and answer the same for the same
// bytes; the image is handed over in a buffer of exactly its size, so that
// any read past it is caught.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/elf/elf_symbols.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image(data, data + size);
    const elf::Exports first = elf::FindDynamicFunction(image.data(), image.size(), "ZEBMain");
    if (elf::FindDynamicFunction(image.data(), image.size(), "ZEBMain") != first) __builtin_trap();
    // A name the image cannot hold is never found.
    std::vector<char> longName(size + 2, 'Z');
    longName.back() = 0;
    if (elf::FindDynamicFunction(image.data(), image.size(), longName.data()) == elf::Exports::kFunction)
        __builtin_trap();
    return 0;
}
