/*
 * Classifies, folds and converts single bytes by fixed ranges and one table of 32 entries, so no
 * locale is consulted. ToUnicode indexes that table and FromUnicode searches it the other way; the
 * UTF-8 functions run these two over whole strings, one byte per character on the code page side.
 */
#include "platform/win/system/codepage.h"

namespace win::cp1252 {
namespace {

// 0x80-0x9F; the five unassigned positions map to the C1 controls, as the
// system's own conversion does.
constexpr uint16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

bool IsAlpha(uint8_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    switch (c) {
    case 0x83:
    case 0x8A:
    case 0x8C:
    case 0x8E:
    case 0x9A:
    case 0x9C:
    case 0x9E:
    case 0x9F:
    case 0xAA:
    case 0xB5:
    case 0xBA: return true;
    // 0xD7 and 0xF7 are the multiplication and division signs, which sit in the middle of the
    // accented letters.
    default: return c >= 0xC0 && c != 0xD7 && c != 0xF7;
    }
}

bool IsDigit(uint8_t c) { return (c >= '0' && c <= '9') || c == 0xB2 || c == 0xB3 || c == 0xB9; }

uint8_t ToLower(uint8_t c) {
    if (c >= 'A' && c <= 'Z') return uint8_t(c + 0x20);
    // Stops at 0xDE because 0xDF, the sharp s, has no capital in the code page and stays as it is.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return uint8_t(c + 0x20);
    switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return c;
    }
}

uint8_t ToUpper(uint8_t c) {
    if (c >= 'a' && c <= 'z') return uint8_t(c - 0x20);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return uint8_t(c - 0x20);
    switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
    }
}

bool EqualIgnoringCase(const char* a, const char* b) {
    if (!a || !b) return a == b;
    for (; *a && *b; ++a, ++b)
        if (ToLower(uint8_t(*a)) != ToLower(uint8_t(*b))) return false;
    // At least one string has ended here, so they are equal only if both have.
    return *a == *b;
}

uint32_t ToUnicode(uint8_t c) { return c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : c; }

bool FromUnicode(uint32_t u, uint8_t* c) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
        *c = uint8_t(u);
        return true;
    }
    // Code points 0x80 to 0x9F get here too and succeed only for the five that the table maps to
    // themselves, such as 0x81.
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == u) {
            *c = uint8_t(0x80 + i);
            return true;
        }
    }
    return false;
}

std::string ToUtf8(const std::string& bytes) {
    std::string out;
    for (unsigned char b : bytes) {
        uint32_t u = ToUnicode(b);
        if (u < 0x80) {
            out += char(u);
        } else if (u < 0x800) {
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else {
            // The euro sign, byte 0x80, is 0x20AC and comes out as E2 82 AC.
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
    return out;
}

bool FromUtf8(const std::string& utf8, std::string* bytes) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char b = uint8_t(utf8[i]);
        uint32_t u;
        size_t n;
        if (b < 0x80) {
            u = b;
            n = 1;
        } else if ((b & 0xE0) == 0xC0) {
            u = b & 0x1F;
            n = 2;
        } else if ((b & 0xF0) == 0xE0) {
            u = b & 0x0F;
            n = 3;
        } else if ((b & 0xF8) == 0xF0) {
            u = b & 0x07;
            n = 4;
        } else
            return false;
        // A sequence cut off by the end of the string is refused before its missing bytes are
        // read.
        if (i + n > utf8.size()) return false;
        for (size_t k = 1; k < n; ++k) {
            unsigned char c = uint8_t(utf8[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            u = (u << 6) | (c & 0x3F);
        }
        uint8_t c;
        // *bytes is written only after the whole string has converted, so a failure leaves it as
        // it was.
        if (!FromUnicode(u, &c)) return false;
        out += char(c);
        i += n;
    }
    *bytes = out;
    return true;
}

}  // namespace win::cp1252
