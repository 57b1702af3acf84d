// A shared object's exports read from its bytes: the built Extras, every
// kind of symbol that is or is not an exported function, images of other
// machines, and damaged headers, tables and names.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/elf/elf_symbols.h"
#include "support/module_folder.h"

namespace {

using elf::Exports;
using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty result and no error, so callers check the size.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Exports Find(const Bytes& b, const char* name = "ZEBMain") {
    return elf::FindDynamicFunction(b.data(), b.size(), name);
}

struct Symbol {
    std::string name;
    // The high four bits are the binding and the low four the type: 0x12 is binding 1, global,
    // with type 2, function.
    uint8_t info = 0x12;  // global function
    uint8_t other = 0;    // default visibility
    // 0 would mean undefined. The image has no section 7; the number just has to differ from 0.
    uint16_t section = 7;
};

// A small ELF image of its own: header, string table, symbol table and
// three section headers, laid out as a link editor does.
struct ElfImage {
    // The defaults follow the build running the test, so an untouched image counts as one for this
    // machine.
    bool wide = sizeof(void*) == 8;
    bool little = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
    uint16_t machine = sizeof(void*) == 8 ? 62 : 3;
    // 3 is a shared object; 2, which one test sets, is an executable.
    uint16_t type = 3;
    bool longTable = false;  // the section count kept in section 0
    std::vector<Symbol> symbols;

    Bytes bytes;
    // Writes the low n bytes of v in the image's byte order, growing the image when needed:
    // Put(16, 3, 2) stores 03 00 when little and 00 03 when big.
    void Put(size_t at, uint64_t v, int n) {
        if (bytes.size() < at + size_t(n)) bytes.resize(at + size_t(n));
        for (int i = 0; i < n; ++i) bytes[at + size_t(little ? i : n - 1 - i)] = uint8_t(v >> (8 * i));
    }
    // For fields whose width follows the image's class: addresses, offsets and sizes.
    void Word(size_t at, uint64_t v) { Put(at, v, wide ? 8 : 4); }

    // Lays the parts end to end and fills in the header last, when the section table's offset is
    // known. Starting with assign makes a second call begin afresh.
    Bytes Build() {
        bytes.assign(wide ? 64 : 52, 0);
        std::string strings(1, '\0');
        std::vector<uint32_t> names;
        for (const Symbol& s : symbols) {
            // The offset is taken before the name is added. The leading zero byte keeps offset 0
            // for the empty name, so other and ZEBMain get 1 and 7.
            names.push_back(uint32_t(strings.size()));
            strings += s.name + '\0';
        }
        const size_t stringsAt = bytes.size();
        bytes.insert(bytes.end(), strings.begin(), strings.end());
        while (bytes.size() % 8) bytes.push_back(0);
        const size_t symbolsAt = bytes.size(), entry = wide ? 24 : 16;
        // One entry more than the symbols: entry 0 is the null symbol and stays zero, hence the i
        // + 1 below.
        bytes.resize(symbolsAt + entry * (symbols.size() + 1), 0);
        for (size_t i = 0; i < symbols.size(); ++i) {
            const size_t at = symbolsAt + entry * (i + 1);
            Put(at, names[i], 4);
            // The two classes order an entry differently: the wide one has info, other and section
            // ahead of the value, the narrow one after the value and size.
            Put(at + (wide ? 4 : 12), symbols[i].info, 1);
            Put(at + (wide ? 5 : 13), symbols[i].other, 1);
            Put(at + (wide ? 6 : 14), symbols[i].section, 2);
            Word(at + (wide ? 8 : 4), 0x1000 + 16 * i);
        }
        const size_t tableAt = bytes.size(), header = wide ? 64 : 40;
        bytes.resize(tableAt + 3 * header, 0);
        // Sets just the fields a lookup needs; the rest, and section 0 as a whole, stay zero.
        auto section = [&](int i, uint32_t kind, size_t offset, size_t size, uint32_t link, size_t entrySize) {
            const size_t at = tableAt + header * size_t(i);
            Put(at + 4, kind, 4);
            Word(at + (wide ? 24 : 16), offset);
            Word(at + (wide ? 32 : 20), size);
            Put(at + (wide ? 40 : 24), link, 4);
            Word(at + (wide ? 56 : 36), entrySize);
        };
        section(1, 3, stringsAt, strings.size(), 0, 0);
        // Kind 11 is the dynamic symbol table; its link, 1, names the section that holds the
        // strings.
        section(2, 11, symbolsAt, entry * (symbols.size() + 1), 1, entry);
        // When the header's count is 0, the real one stands in section 0's size field.
        if (longTable) Word(tableAt + (wide ? 32 : 20), 3);
        const uint8_t ident[] = {0x7F, 'E', 'L', 'F', uint8_t(wide ? 2 : 1), uint8_t(little ? 1 : 2), 1};
        std::copy(std::begin(ident), std::end(ident), bytes.begin());
        Put(16, type, 2);
        Put(18, machine, 2);
        Put(20, 1, 4);
        Word(wide ? 40 : 32, tableAt);
        Put(wide ? 52 : 40, wide ? 64 : 52, 2);
        Put(wide ? 58 : 46, header, 2);
        Put(wide ? 60 : 48, longTable ? 0 : 3, 2);
        return bytes;
    }
};

Bytes WithSymbols(std::vector<Symbol> symbols) {
    ElfImage im;
    im.symbols = std::move(symbols);
    return im.Build();
}

TEST(ElfSymbols, TheBuiltExtrasSayWhetherTheyExportZEBMain) {
    const Bytes stepper = ReadFile(BuildExtrasFolder() + "/Stepper.xtr"),
                marker = ReadFile(BuildTestExtra("xtrmarker.xtr"));
    // Stops here when the file is missing, since an empty image would make the checks below fail
    // for the wrong reason.
    ASSERT_GT(stepper.size(), 1000u) << "the sample Extra is not built";
    EXPECT_EQ(Find(stepper), Exports::kFunction);
    EXPECT_EQ(Find(stepper, "ZEBAttach"), Exports::kFunction);
    EXPECT_EQ(Find(stepper, "Name"), Exports::kNoSymbol);  // static
    // A mere beginning of an exported name must not match.
    EXPECT_EQ(Find(stepper, "ZEBMai"), Exports::kNoSymbol);
    EXPECT_EQ(Find(marker), Exports::kNoSymbol);
    EXPECT_EQ(Find(marker, "xtrmarker_present"), Exports::kFunction);
    EXPECT_EQ(Find(marker, "getenv"), Exports::kNoSymbol);  // imported, not defined
}

TEST(ElfSymbols, OnlyADefinedFunctionThatOthersSeeIsAnExport) {
    // Fields a row leaves out keep Symbol's defaults, so {"ZEBMain"} is a global, visible, defined
    // function.
    const struct {
        Symbol symbol;
        Exports expected;
    } cases[] = {
        {{"ZEBMain"}, Exports::kFunction},
        {{"ZEBMain", 0x22}, Exports::kFunction},        // weak
        {{"ZEBMain", 0x1A}, Exports::kFunction},        // indirect function
        {{"ZEBMain", 0x12, 3}, Exports::kFunction},     // protected
        {{"ZEBMain", 0x02}, Exports::kNoSymbol},        // local
        {{"ZEBMain", 0x11}, Exports::kNoSymbol},        // data
        {{"ZEBMain", 0x12, 2}, Exports::kNoSymbol},     // hidden
        {{"ZEBMain", 0x12, 0, 0}, Exports::kNoSymbol},  // undefined: imported
        {{"ZEBMainX"}, Exports::kNoSymbol},
        {{"zebmain"}, Exports::kNoSymbol},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol.name + " " + std::to_string(c.symbol.info) + " " + std::to_string(c.symbol.other));
        // Another symbol stands first, so the lookup has to pass an entry that does not match.
        EXPECT_EQ(Find(WithSymbols({{"other"}, c.symbol})), c.expected);
    }
}

TEST(ElfSymbols, ImagesForAnotherMachineOrOfAnotherKindAreNoLibraryHere) {
    ElfImage other;
    other.symbols = {{"ZEBMain"}};
    // Each image below departs from the accepted one in a single setting, so the answer can be put
    // down to it.
    other.machine = 0x1234;
    EXPECT_EQ(Find(other.Build()), Exports::kOtherMachine);
    ElfImage narrow;
    narrow.symbols = {{"ZEBMain"}};
    narrow.wide = !narrow.wide;
    EXPECT_EQ(Find(narrow.Build()), Exports::kOtherMachine);
    ElfImage reversed;
    reversed.symbols = {{"ZEBMain"}};
    reversed.little = !reversed.little;
    EXPECT_EQ(Find(reversed.Build()), Exports::kOtherMachine);
    ElfImage program;
    program.symbols = {{"ZEBMain"}};
    program.type = 2;
    EXPECT_EQ(Find(program.Build()), Exports::kOtherMachine);
    ElfImage longTable;
    longTable.symbols = {{"ZEBMain"}};
    // The exception among these: a valid image that merely keeps its section count elsewhere, so
    // the function is found.
    longTable.longTable = true;
    EXPECT_EQ(Find(longTable.Build()), Exports::kFunction);
}

TEST(ElfSymbols, DamagedImagesAreReadNoFurtherThanTheyReach) {
    EXPECT_EQ(Find(Bytes()), Exports::kNotElf);
    EXPECT_EQ(Find(Bytes{'#', '!', '/', 'b'}), Exports::kNotElf);
    EXPECT_EQ(elf::FindDynamicFunction(nullptr, 100, "ZEBMain"), Exports::kNotElf);
    const Bytes good = WithSymbols({{"ZEBMain"}});
    const bool wide = sizeof(void*) == 8;
    // Overwrites bytes in a copy, so the damage in one check does not reach the next; the patch
    // must fit inside the image.
    auto changed = [&](size_t at, std::vector<uint8_t> with) {
        Bytes b = good;
        std::copy(with.begin(), with.end(), b.begin() + std::ptrdiff_t(at));
        return b;
    };
    // Takes the section table's offset from the low two bytes of its header field, which holds for
    // a little-endian image under 64K.
    const size_t table = wide ? good[40] | good[41] << 8 : good[32] | good[33] << 8, header = wide ? 64 : 40;
    // Every cut of the image ends before its section headers do.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_NE(Find(Bytes(good.begin(), good.begin() + std::ptrdiff_t(n))), Exports::kFunction) << n;
    EXPECT_EQ(Find(changed(wide ? 60 : 48, {0xFF, 0xFF})), Exports::kNotElf);    // more headers than bytes
    // 8 bytes cannot hold a section header, which takes 64 or 40.
    EXPECT_EQ(Find(changed(wide ? 58 : 46, {8, 0})), Exports::kNotElf);          // headers too small
    EXPECT_EQ(Find(changed(wide ? 40 : 32, {0, 0, 0, 0})), Exports::kNoSymbol);  // no section headers
    // The symbols' table reaching past the end, its strings elsewhere or of
    // another kind, a name's offset past its strings.
    EXPECT_EQ(Find(changed(table + 2 * header + (wide ? 32 : 20), {0xFF, 0xFF, 0xFF, 0x7F})), Exports::kNoSymbol);
    // Link 9 is past the three sections; link 2, next, is the symbol table itself and not strings;
    // an entry size of 3, after that, is too small for a symbol.
    EXPECT_EQ(Find(changed(table + 2 * header + (wide ? 40 : 24), {9})), Exports::kNoSymbol);
    EXPECT_EQ(Find(changed(table + 2 * header + (wide ? 40 : 24), {2})), Exports::kNoSymbol);
    EXPECT_EQ(Find(changed(table + 2 * header + (wide ? 56 : 36), {3})), Exports::kNoSymbol);
    // The strings take 9 bytes, a zero, ZEBMain and its zero, and the symbols start at the next
    // multiple of 8: 64 + 9 = 73 gives 80, 52 + 9 = 61 gives 64.
    const size_t strings = wide ? 64 : 52, symbols = (strings + 9 + 7) / 8 * 8, entry = wide ? 24 : 16;
    // Skips the null symbol and overwrites the name offset, the first field of the entry for
    // ZEBMain.
    EXPECT_EQ(Find(changed(symbols + entry, {0xF0, 0xFF, 0xFF, 0xFF})), Exports::kNoSymbol);
    // A name that runs into the end of its strings without ending.
    Bytes unended = good;
    const size_t stringsSize = table + header + (wide ? 32 : 20);
    // Shrinks the string section from 9 bytes to 8, leaving the final zero just outside it
    // although the byte is still in the image.
    unended[stringsSize] = uint8_t(unended[stringsSize] - 1);
    EXPECT_EQ(Find(unended), Exports::kNoSymbol);
}

}  // namespace
