// Counted strings: a length byte n (0-255), then n characters, no zero;
// byte strings are code page 1252. With them, a few edits of C strings.
#pragma once

#include <cstddef>
#include <cstdint>

void PStrCopy(const uint8_t* source, uint8_t* destination);
// Copies only when the source's length is below limit.
void PStrCopyMax(const uint8_t* source, uint8_t* destination, int limit);
char* PtoCstr(uint8_t* s);
// At most 255 characters are taken.
uint8_t* CtoPstr(char* s);
// out may be a or b; the result is cut at 255 characters.
void PStrConcat(const uint8_t* a, const uint8_t* b, uint8_t* out);
// A-Z compare as a-z; two empty strings are unequal.
int EqualPString(const uint8_t* a, const uint8_t* b);
void TrimPString(uint8_t* s);
void StripAmpersands(char* s);
void HexPString(uint16_t value, uint8_t* out, int keepZeros);
// When name has no ".", appends "." and extension (within size bytes).
void AddExtension(char* name, size_t size, const char* extension);
void ReplaceChar(char* s, char from, char to);
int IsPrintableChar(int c);
