// The printers: the built-in "PDF file" printer and the CUPS destinations,
// each with its papers, and the blocks that name a printer and its mode.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/printing/printing_internal.h"
#include "platform/win/system/memory.h"

namespace win::printing {

namespace {

// The built-in printer's papers, by their PWG names; sizes come from the names.
constexpr const char* kPdfPapers[] = {
    "na_letter_8.5x11in", "na_legal_8.5x14in", "iso_a4_210x297mm",   "iso_a5_148x210mm",
    "iso_a3_297x420mm",   "iso_a6_105x148mm",  "na_index-4x6_4x6in",
};

// Names people give papers (libpaper's and the old PPD ones).
struct PaperAlias {
    const char* alias;
    const char* name;
};
constexpr PaperAlias kAliases[] = {
    {"letter", "na_letter_8.5x11in"}, {"legal", "na_legal_8.5x14in"}, {"a4", "iso_a4_210x297mm"},
    {"a5", "iso_a5_148x210mm"},       {"a3", "iso_a3_297x420mm"},     {"a6", "iso_a6_105x148mm"},
};

// Only a is lowered, so b must already be lower case, as the aliases are. The length test comes
// first because std::equal reads as many characters of b as a has.
bool SameText(const std::string& a, const char* b) {
    return a.size() == std::strlen(b) &&
           std::equal(a.begin(), a.end(), b, [](char x, char y) { return std::tolower(uint8_t(x)) == y; });
}

// A size like "8.5" or "210"; false for anything else.
bool ReadSize(const std::string& s, double* out) {
    if (s.empty() || s.size() > 12) return false;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // The whole text must be a number: *end is nonzero when anything follows it, as in "8.5in".
    // Writing !(v > 0) instead of v <= 0 also turns away NaN.
    if (!end || *end || !(v > 0) || v > 10000) return false;
    *out = v;
    return true;
}

std::string Trimmed(std::string s) {
    while (!s.empty() && std::isspace(uint8_t(s.back()))) s.pop_back();
    size_t i = 0;
    while (i < s.size() && std::isspace(uint8_t(s[i]))) ++i;
    return s.substr(i);
}

PrinterMedia Letter() {
    PrinterMedia m;
    // The answer can be ignored because the first entry of the table always parses, giving 21590
    // by 27940.
    PaperFromName(kPdfPapers[0], &m);
    return m;
}

// The CUPS destination's papers, its default first; empty when CUPS tells
// none.
std::vector<PrinterMedia> CupsPapers(const CupsCalls& cups, cups_dest_t* dest) {
    // The default goes in first and the indexed papers after it. The name test in add then drops
    // the default when the index reaches it again, so it keeps the front place callers rely on.
    std::vector<PrinterMedia> papers;
    cups_dinfo_t* info = cups.copyDestInfo(CUPS_HTTP_DEFAULT, dest);
    if (!info) return papers;
    auto add = [&](const cups_size_t& size) {
        PrinterMedia m;
        m.name = size.media;
        m.width = size.width;
        m.length = size.length;
        if (m.width <= 0 || m.length <= 0 || m.name.empty()) return;
        for (const auto& p : papers)
            if (p.name == m.name) return;
        papers.push_back(m);
    };
    if (ipp_attribute_t* media = cups.findDestDefault(CUPS_HTTP_DEFAULT, dest, info, "media")) {
        // The string belongs to the attribute inside info, so it is used before freeDestInfo
        // below.
        const char* name = cups.getString(media, 0, nullptr);
        // CUPS is asked for the size first. When it doesn't know the name, the size is read from
        // the name itself, so a default paper isn't lost.
        cups_size_t size{};
        if (name && cups.getDestMediaByName(CUPS_HTTP_DEFAULT, dest, info, name, CUPS_MEDIA_FLAGS_DEFAULT, &size))
            add(size);
        else if (PrinterMedia m; name && PaperFromName(name, &m))
            papers.push_back(m);
    }
    // At most 200 papers are asked for; a count of zero or less leaves the loop unentered.
    const int count = std::min(cups.getDestMediaCount(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_FLAGS_DEFAULT), 200);
    for (int i = 0; i < count; ++i) {
        cups_size_t size{};
        if (cups.getDestMediaByIndex(CUPS_HTTP_DEFAULT, dest, info, i, CUPS_MEDIA_FLAGS_DEFAULT, &size)) add(size);
    }
    cups.freeDestInfo(info);
    return papers;
}

}  // namespace

PrinterMedia DefaultPdfPaper() {
    std::string wanted;
    // A PAPERSIZE of only blanks trims to empty and counts as unset, so the file below is still
    // read.
    if (const char* env = std::getenv("PAPERSIZE")) wanted = Trimmed(env);
    if (wanted.empty()) {
        std::ifstream conf("/etc/papersize");
        std::string line;
        // The first line that is neither blank nor a # comment decides; later lines aren't read.
        while (std::getline(conf, line)) {
            line = Trimmed(line);
            if (!line.empty() && line[0] != '#') {
                wanted = line;
                break;
            }
        }
    }
    PrinterMedia m;
    // A name that can't be read ends in Letter. An unknown PAPERSIZE doesn't fall back to
    // /etc/papersize.
    if (!wanted.empty() && PaperFromName(wanted, &m)) return m;
    return Letter();
}

std::vector<Printer> ListPrinters() {
    std::vector<Printer> list;
    // Pages for CUPS queues are made with cairo too, so without it the list is empty, not just
    // short of the PDF printer.
    if (!Cairo()) return list;
    Printer pdf;
    pdf.info.name = kPdfPrinterName;
    pdf.info.pdf = true;
    pdf.info.media = DefaultPdfPaper();
    pdf.papers.push_back(pdf.info.media);
    for (const char* name : kPdfPapers) {
        PrinterMedia m;
        // The default is already at the front and is skipped by its full name. "A4" in PAPERSIZE
        // has become "iso_a4_210x297mm" by now, so it matches the table's entry.
        if (PaperFromName(name, &m) && m.name != pdf.info.media.name) pdf.papers.push_back(m);
    }
    list.push_back(pdf);
    bool anyDefault = false;
    if (const CupsCalls* cups = Cups()) {
        cups_dest_t* dests = nullptr;
        const int count = cups->getDests2(CUPS_HTTP_DEFAULT, &dests);
        for (int i = 0; i < count && dests; ++i) {
            cups_dest_t* d = &dests[i];
            // An instance is a saved set of options for a queue, not a printer of its own, so only
            // the plain destinations are listed.
            if (!d->name || d->instance) continue;
            Printer p;
            p.info.name = d->name;
            p.info.isDefault = d->is_default != 0;
            p.papers = CupsPapers(*cups, d);
            // Every listed printer has at least one paper, which front() on the next line needs.
            if (p.papers.empty()) p.papers.push_back(Letter());
            p.info.media = p.papers.front();
            anyDefault = anyDefault || p.info.isDefault;
            list.push_back(std::move(p));
        }
        if (dests) cups->freeDests(count, dests);
    }
    // The built-in printer is the default when CUPS names none.
    if (!anyDefault) list.front().info.isDefault = true;
    return list;
}

// Names must match exactly, and the first match wins, so the built-in printer hides a CUPS queue
// of the same name. Each call builds the whole list anew, asking CUPS again; out is left alone
// when nothing matches.
bool FindPrinter(const std::string& name, Printer* out) {
    for (auto& p : ListPrinters())
        if (p.info.name == name) {
            *out = std::move(p);
            return true;
        }
    return false;
}

namespace {

// A copy of text into a fixed field, always ended.
void CopyName(char* to, size_t size, const std::string& from) {
    // size must be at least 1, or size - 1 wraps round. Longer text is cut: a 128-byte field keeps
    // 127 bytes and the ending zero.
    const size_t n = std::min(size - 1, from.size());
    std::memcpy(to, from.data(), n);
    to[n] = 0;
}

}  // namespace

// Lays out the record, then three zero-ended strings. For the PDF printer "cairo" lies at 8, "PDF
// file" at 14 and "FILE:" at 23, 29 bytes in all. The caller owns the unlocked block; 0 means it
// could not be made.
HGLOBAL NewDevNames(const Printer& printer) {
    const std::string driver = printer.info.pdf ? "cairo" : "cups";
    const std::string output = printer.info.pdf ? "FILE:" : "cups:" + printer.info.name;
    const size_t head = sizeof(DEVNAMES);
    const size_t size = head + driver.size() + 1 + printer.info.name.size() + 1 + output.size() + 1;
    // The offsets are 16-bit WORDs, so a larger block could not be described.
    if (size > 0xFFFF) return 0;
    HGLOBAL block = GlobalAlloc(GHND, size);
    auto* bytes = static_cast<uint8_t*>(block ? GlobalLock(block) : nullptr);
    if (!bytes) {
        if (block) GlobalFree(block);
        return 0;
    }
    DEVNAMES names;
    size_t at = head;
    // Copies a string with its ending zero and answers where it began. The calls below must add up
    // to the size reckoned above.
    auto put = [&](const std::string& s) {
        const WORD offset = WORD(at);
        std::memcpy(bytes + at, s.c_str(), s.size() + 1);
        at += s.size() + 1;
        return offset;
    };
    names.wDriverOffset = put(driver);
    names.wDeviceOffset = put(printer.info.name);
    names.wOutputOffset = put(output);
    names.wDefault = printer.info.isDefault ? DN_DEFAULTPRN : 0;
    *reinterpret_cast<DEVNAMES*>(bytes) = names;
    GlobalUnlock(block);
    return block;
}

HGLOBAL NewDevMode(const Printer& printer, const PrinterMedia& paper, short orientation) {
    HGLOBAL block = GlobalAlloc(GHND, sizeof(DEVMODE));
    auto* mode = static_cast<DEVMODE*>(block ? GlobalLock(block) : nullptr);
    if (!mode) {
        if (block) GlobalFree(block);
        return 0;
    }
    *mode = DEVMODE{};
    CopyName(mode->dmDeviceName, sizeof mode->dmDeviceName, printer.info.name);
    CopyName(mode->dmFormName, sizeof mode->dmFormName, paper.name);
    mode->dmFields =
        DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_PRINTQUALITY | DM_FORMNAME;
    // Any value but landscape becomes portrait. The width and length below stay those of the
    // upright sheet either way.
    mode->dmOrientation = orientation == DMORIENT_LANDSCAPE ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    // Hundredths of a millimetre become tenths: Letter's 21590 gives 2159. The clamp keeps the
    // value inside a positive short.
    mode->dmPaperWidth = short(std::clamp(paper.width / 10, 1, 32767));
    mode->dmPaperLength = short(std::clamp(paper.length / 10, 1, 32767));
    GlobalUnlock(block);
    return block;
}

std::string DevNamesDevice(HGLOBAL devNames) {
    const size_t size = devNames ? GlobalSize(devNames) : 0;
    const auto* bytes = static_cast<const uint8_t*>(size >= sizeof(DEVNAMES) ? GlobalLock(devNames) : nullptr);
    if (!bytes) return {};
    const DEVNAMES names = *reinterpret_cast<const DEVNAMES*>(bytes);
    std::string device;
    // The block comes from the caller, so the offset must point past the record and inside the
    // block. strnlen stops at the block's end if the name has no ending zero.
    if (names.wDeviceOffset >= sizeof(DEVNAMES) && names.wDeviceOffset < size) {
        const char* start = reinterpret_cast<const char*>(bytes) + names.wDeviceOffset;
        device.assign(start, strnlen(start, size - names.wDeviceOffset));
    }
    GlobalUnlock(devNames);
    return device;
}

bool ReadDevMode(HGLOBAL devMode, DEVMODE* out) {
    // A larger block is accepted and only its first sizeof(DEVMODE) bytes are read; a smaller one
    // is refused before it is locked.
    if (!devMode || GlobalSize(devMode) < sizeof(DEVMODE)) return false;
    const auto* mode = static_cast<const DEVMODE*>(GlobalLock(devMode));
    if (!mode) return false;
    *out = *mode;
    GlobalUnlock(devMode);
    // The names may fill their fields without an ending zero, so one is forced into the copy; the
    // caller's block isn't changed.
    out->dmDeviceName[sizeof out->dmDeviceName - 1] = 0;
    out->dmFormName[sizeof out->dmFormName - 1] = 0;
    return true;
}

}  // namespace win::printing

namespace win {

// Turns a plain alias into its full name, then reads the size after the last underscore.
// "na_letter_8.5x11in" leaves "8.5x11in", which gives 21590 by 27940. out is written only on
// success and receives the full name, not the alias.
bool PaperFromName(const std::string& given, PrinterMedia* out) {
    std::string name = given;
    for (const auto& a : printing::kAliases)
        if (printing::SameText(given, a.alias)) name = a.name;
    // Searching from the end matters for "na_index-4x6_4x6in", whose middle part holds an x of its
    // own.
    const size_t last = name.rfind('_');
    if (last == std::string::npos) return false;
    std::string size = name.substr(last + 1);
    // Hundredths of a millimetre in one unit: 2540 for an inch, 100 for a millimetre. Zero marks
    // an ending that is neither.
    double unit = 0;
    if (size.size() > 2 && size.compare(size.size() - 2, 2, "in") == 0)
        unit = 2540;
    else if (size.size() > 2 && size.compare(size.size() - 2, 2, "mm") == 0)
        unit = 100;
    if (!unit) return false;
    size.resize(size.size() - 2);
    const size_t x = size.find('x');
    double w = 0, h = 0;
    if (x == std::string::npos || !printing::ReadSize(size.substr(0, x), &w) ||
        !printing::ReadSize(size.substr(x + 1), &h))
        return false;
    const long width = std::lround(w * unit), length = std::lround(h * unit);
    if (width < 1 || length < 1) return false;
    out->name = name;
    out->width = int(width);
    out->length = int(length);
    return true;
}

std::vector<PrinterInfo> EnumPrinters() {
    std::vector<PrinterInfo> out;
    for (auto& p : printing::ListPrinters()) out.push_back(p.info);
    return out;
}

std::vector<PrinterMedia> PrinterPapers(const char* printer) {
    printing::Printer p;
    // A null or unknown printer gives an empty list, whereas a listed one has at least one paper.
    if (!printer || !printing::FindPrinter(printer, &p)) return {};
    return p.papers;
}

}  // namespace win
