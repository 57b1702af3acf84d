// The dynamic symbol table of an ELF image, read through bounds-checked
// field reads: 32- and 64-bit images in either byte order, section headers
// and their extended count, the symbol table's own string table.
#include "platform/elf/elf_symbols.h"

#include <algorithm>
#include <cstring>

namespace elf {

namespace {

#if defined(__x86_64__)
// The machine number an ELF header carries for the processor this program is built for.
// FindDynamicFunction compares it, with the word size and byte order below, against the image,
// since a library must match in all three to be loadable here.
constexpr uint16_t kHostMachine = 62;
constexpr bool kHost64 = true;
#elif defined(__aarch64__)
constexpr uint16_t kHostMachine = 183;
constexpr bool kHost64 = true;
#elif defined(__i386__)
constexpr uint16_t kHostMachine = 3;
constexpr bool kHost64 = false;
#elif defined(__arm__)
constexpr uint16_t kHostMachine = 40;
constexpr bool kHost64 = false;
#elif defined(__riscv)
constexpr uint16_t kHostMachine = 243;
constexpr bool kHost64 = __riscv_xlen == 64;
#else
#error "the machine's ELF number is not known here"
#endif
constexpr bool kHostLittle = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

constexpr uint8_t kClass32 = 1, kClass64 = 2, kDataLittle = 1, kDataBig = 2;
constexpr uint16_t kTypeShared = 3;
constexpr uint32_t kSectionStrings = 3, kSectionDynamicSymbols = 11;
constexpr uint16_t kUndefinedSection = 0;
constexpr uint8_t kFunction = 2, kIndirectFunction = 10;
constexpr uint8_t kGlobal = 1, kWeak = 2, kUnique = 10;
constexpr uint8_t kDefaultVisibility = 0, kProtectedVisibility = 3;

// The image and how its fields are laid out.
struct Image {
    const uint8_t* data;
    uint64_t size;
    bool wide;    // 64-bit fields
    bool little;  // least significant byte first

    // Compares by subtraction, because offset + length could wrap around for values taken from a
    // corrupt file. With size 100, offset 96 holds 4 bytes but not 5, and offset 100 holds 0
    // bytes.
    bool Holds(uint64_t offset, uint64_t length) const { return offset <= size && length <= size - offset; }
    // Builds the value from the most significant byte down, picking the bytes backwards when the
    // image is little-endian: 34 12 reads as 0x1234. A field outside the image reads as 0, so a
    // caller that must tell a missing field from a zero has to ask Holds first.
    uint64_t U(uint64_t offset, int bytes) const {
        if (!Holds(offset, uint64_t(bytes))) return 0;
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            const uint8_t b = data[offset + uint64_t(little ? bytes - 1 - i : i)];
            v = (v << 8) | b;
        }
        return v;
    }
    uint16_t U16(uint64_t offset) const { return uint16_t(U(offset, 2)); }
    uint32_t U32(uint64_t offset) const { return uint32_t(U(offset, 4)); }
    // A word that is 32 bits wide in 32-bit images and 64 in 64-bit ones.
    uint64_t Word(uint64_t offset) const { return U(offset, wide ? 8 : 4); }
};

struct Section {
    uint32_t type = 0;
    uint64_t offset = 0, size = 0, entrySize = 0;
    uint32_t link = 0;
};

struct Sections {
    uint64_t offset = 0, count = 0, entrySize = 0;
};

// Reads header number index into out and answers false when the header or the section's contents
// leave the image. The fields may already be filled on a false answer, so the answer has to be
// checked. The product cannot wrap, because FindDynamicFunction has bounded the count by the
// image's size.
bool ReadSection(const Image& im, const Sections& table, uint64_t index, Section* out) {
    if (index >= table.count) return false;
    const uint64_t at = table.offset + index * table.entrySize;
    if (!im.Holds(at, table.entrySize)) return false;
    out->type = im.U32(at + 4);
    if (im.wide) {
        out->offset = im.U(at + 24, 8);
        out->size = im.U(at + 32, 8);
        out->link = im.U32(at + 40);
        out->entrySize = im.U(at + 56, 8);
    } else {
        out->offset = im.U32(at + 16);
        out->size = im.U32(at + 20);
        out->link = im.U32(at + 24);
        out->entrySize = im.U32(at + 36);
    }
    // NameIs and TableExports add to these offsets without checking them again and rely on this
    // answer.
    return im.Holds(out->offset, out->size);
}

// Whether the string at offset of the table equals name, the table's end
// ending every string.
bool NameIs(const Image& im, const Section& strings, uint64_t offset, const char* name) {
    const size_t n = std::strlen(name);
    // The first test keeps the subtraction from wrapping; the 1 taken off leaves room for the
    // closing zero. In a table of 10 bytes a name of 4 fits at offset 5 (10 - 5 - 1 = 4) but not
    // at 6.
    if (offset >= strings.size || n > strings.size - offset - 1) return false;
    const uint8_t* s = im.data + strings.offset + offset;
    // The zero after the name keeps "open" from matching the start of "openat".
    return std::memcmp(s, name, n) == 0 && s[n] == 0;
}

bool TableExports(const Image& im, const Sections& table, const Section& symbols, const char* name) {
    const uint64_t minimum = im.wide ? 24 : 16;
    // An entry size of 0 falls back to the standard one; a larger one is stepped over whole, and a
    // smaller one is refused below, as its fields would overlap the next entry.
    const uint64_t entry = symbols.entrySize ? symbols.entrySize : minimum;
    Section strings;
    if (entry < minimum || !ReadSection(im, table, symbols.link, &strings) || strings.type != kSectionStrings)
        return false;
    // A partial entry at the end is ignored, and since at never passes end, the unsigned
    // difference cannot wrap.
    for (uint64_t at = symbols.offset, end = symbols.offset + symbols.size; end - at >= entry; at += entry) {
        const uint32_t nameAt = im.U32(at);
        // In 64-bit entries these three fields follow the name directly; in 32-bit ones the value
        // and size come between.
        const uint8_t info = uint8_t(im.U(at + (im.wide ? 4 : 12), 1));
        const uint8_t other = uint8_t(im.U(at + (im.wide ? 5 : 13), 1));
        const uint16_t section = im.U16(at + (im.wide ? 6 : 14));
        // One byte packs two fields: 0x12 is binding 1 (global) and kind 2 (function).
        const uint8_t kind = info & 0x0F, binding = info >> 4, visibility = other & 3;
        if (kind != kFunction && kind != kIndirectFunction) continue;
        if (binding != kGlobal && binding != kWeak && binding != kUnique) continue;
        if (visibility != kDefaultVisibility && visibility != kProtectedVisibility) continue;
        // An undefined symbol is one the object imports, not one it offers.
        if (section == kUndefinedSection) continue;
        if (NameIs(im, strings, nameAt, name)) return true;
    }
    return false;
}

}  // namespace

Exports FindDynamicFunction(const uint8_t* image, size_t size, const char* name) {
    // 52 bytes is the 32-bit ELF header and 64 the wide one, tested below once the class is known,
    // so the fixed header offsets read here lie inside the image.
    if (!image || !name || size < 52 ||
        std::memcmp(image,
                    "\x7F"
                    "ELF",
                    4) != 0)
        return Exports::kNotElf;
    const uint8_t elfClass = image[4], data = image[5];
    if ((elfClass != kClass32 && elfClass != kClass64) || (data != kDataLittle && data != kDataBig) || image[6] != 1)
        return Exports::kNotElf;
    const Image im{image, uint64_t(size), elfClass == kClass64, data == kDataLittle};
    if (im.wide && size < 64) return Exports::kNotElf;
    const bool here = im.wide == kHost64 && im.little == kHostLittle && im.U16(18) == kHostMachine;
    if (!here || im.U16(16) != kTypeShared) return Exports::kOtherMachine;

    Sections table;
    table.offset = im.Word(im.wide ? 40 : 32);
    table.entrySize = im.U16(im.wide ? 58 : 46);
    table.count = im.U16(im.wide ? 60 : 48);
    if (table.offset == 0) return Exports::kNoSymbol;
    if (table.entrySize < (im.wide ? 64u : 40u)) return Exports::kNotElf;
    if (table.count == 0) {
        // A long table keeps its count in the size of section 0.
        if (!im.Holds(table.offset, table.entrySize)) return Exports::kNotElf;
        table.count = im.wide ? im.U(table.offset + 32, 8) : im.U32(table.offset + 20);
    }
    // Dividing instead of multiplying avoids overflow, and min keeps the subtraction from wrapping
    // when the table starts past the end. An image of 1000 bytes with 64-byte headers from offset
    // 360 has room for 10.
    if (table.count > (im.size - std::min(table.offset, im.size)) / table.entrySize) return Exports::kNotElf;
    // An object has one dynamic symbol table; a second is not looked at.
    for (uint64_t i = 0; i < table.count; ++i) {
        Section s;
        // A section that cannot be read is passed over and does not fail the whole image.
        if (!ReadSection(im, table, i, &s) || s.type != kSectionDynamicSymbols) continue;
        return TableExports(im, table, s, name) ? Exports::kFunction : Exports::kNoSymbol;
    }
    return Exports::kNoSymbol;
}

}  // namespace elf
