// What a shared object's file says of its exports, read from the bytes of
// the file alone: loading it would run its constructors first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace elf {

enum class Exports {
    kNotElf,        // not an ELF file, or its headers do not hold together
    kOtherMachine,  // ELF, but no shared object this program could load
    kNoSymbol,      // a shared object here, without that function
    kFunction,      // a shared object here that exports that function
};

// Looks the function up in the dynamic symbol table of an ELF image: a
// defined function symbol of global or weak binding and default or
// protected visibility. Every offset, size and count in the image is
// checked against the image's size; nothing outside it is read.
Exports FindDynamicFunction(const uint8_t* image, size_t size, const char* name);

}  // namespace elf
