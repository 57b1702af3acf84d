/*
 * Copies, joins, compares and converts counted strings in buffers the caller owns, and edits
 * zero-ended strings in place. Nothing is allocated, so the caller must provide room for each
 * result: up to 256 bytes for a counted string.
 */
#include "host/counted_strings.h"

#include <algorithm>
#include <cstring>

#include "platform/win/system/codepage.h"

void PStrCopy(const uint8_t* source, uint8_t* destination) { std::memmove(destination, source, size_t(source[0]) + 1); }

// A source that is too long leaves destination untouched rather than cut, so the caller must have
// set it beforehand.
void PStrCopyMax(const uint8_t* source, uint8_t* destination, int limit) {
    if (source[0] < limit) PStrCopy(source, destination);
}

// Works in place without extra room: the characters move down over the length byte, which frees
// the last byte for the zero.
char* PtoCstr(uint8_t* s) {
    size_t n = s[0];
    std::memmove(s, s + 1, n);
    s[n] = 0;
    return reinterpret_cast<char*>(s);
}

uint8_t* CtoPstr(char* s) {
    size_t n = std::min<size_t>(std::strlen(s), 255);
    std::memmove(s + 1, s, n);
    s[0] = char(n);
    return reinterpret_cast<uint8_t*>(s);
}

void PStrConcat(const uint8_t* a, const uint8_t* b, uint8_t* out) {
    // A sum above 255 would wrap the length byte and run past the string.
    uint8_t tmp[256];
    // With lengths 200 and 100, nb becomes 55, so the sum stops at 255.
    size_t na = a[0], nb = std::min<size_t>(b[0], 255 - na);
    std::memcpy(tmp + 1, a + 1, na);
    std::memcpy(tmp + 1 + na, b + 1, nb);
    tmp[0] = uint8_t(na + nb);
    std::memcpy(out, tmp, na + nb + 1);
}

int EqualPString(const uint8_t* a, const uint8_t* b) {
    if (a[0] != b[0] || a[0] == 0) return 0;
    // Only A-Z are folded; accented letters must match exactly.
    auto fold = [](uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 0x20) : c; };
    for (int i = 1; i <= a[0]; ++i)
        if (fold(a[i]) != fold(b[i])) return 0;
    return 1;
}

void TrimPString(uint8_t* s) {
    int n = s[0];
    int first = 1;
    while (first <= n && s[first] == ' ') ++first;
    if (first >= n) return;  // no non-blank, or only the last one
    int last = n;
    while (last > first && s[last] == ' ') --last;
    int len = last - first + 1;
    std::memmove(s + 1, s + first, size_t(len));
    s[0] = uint8_t(len);
}

void StripAmpersands(char* s) {
    char* out = s;
    for (; *s; ++s)
        if (*s != '&') *out++ = *s;
    *out = 0;
}

void HexPString(uint16_t value, uint8_t* out, int keepZeros) {
    static const char kDigits[] = "0123456789ABCDEF";
    int n = 0;
    for (int shift = 12; shift >= 0; shift -= 4) {
        int d = (value >> shift) & 0xF;
        // Leading zeros are skipped until a digit is written: 0x0A05 gives "A05", or "0A05" with
        // keepZeros. Without keepZeros, 0 gives an empty string.
        if (d == 0 && n == 0 && !keepZeros) continue;
        out[1 + n++] = uint8_t(kDigits[d]);
    }
    out[0] = uint8_t(n);
}

void AddExtension(char* name, size_t size, const char* extension) {
    if (!name || !extension || std::strchr(name, '.')) return;
    size_t n = std::strlen(name), e = std::strlen(extension);
    // Counts the dot and the closing zero: "tune" with "WAV" needs 4 + 1 + 3 + 1 = 9 bytes. A name
    // that lacks the room stays as it was.
    if (n + 1 + e + 1 > size) return;
    name[n] = '.';
    std::memcpy(name + n + 1, extension, e + 1);
}

void ReplaceChar(char* s, char from, char to) {
    for (; *s; ++s)
        if (*s == from) *s = to;
}

int IsPrintableChar(int c) {
    uint8_t b = uint8_t(c);
    return win::cp1252::IsAlnum(b) || (b >= 0x20 && b < 0x7F);
}
