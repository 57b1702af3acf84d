// Code page 1252, the one single-byte character set of the system's byte
// strings: classes, letter case and conversion to and from Unicode, the
// same on every host whatever its locale.
#pragma once

#include <cstdint>
#include <string>

namespace win::cp1252 {

bool IsAlpha(uint8_t c);
bool IsDigit(uint8_t c);  // includes the superscript digits
inline bool IsAlnum(uint8_t c) { return IsAlpha(c) || IsDigit(c); }
uint8_t ToLower(uint8_t c);
uint8_t ToUpper(uint8_t c);
// Equal ignoring letter case.
bool EqualIgnoringCase(const char* a, const char* b);

uint32_t ToUnicode(uint8_t c);
// false when the character has no code page 1252 form.
bool FromUnicode(uint32_t u, uint8_t* c);
std::string ToUtf8(const std::string& bytes);
// false for invalid UTF-8 or a character outside the code page.
bool FromUtf8(const std::string& utf8, std::string* bytes);

}  // namespace win::cp1252
