/*
 * Exercises strings that keep their length in the first byte, so that 255 characters is the
 * longest they can hold, together with the C-string helpers around them. P builds such a string
 * and S reads one back, which lets the tables of cases be written as plain text. The tests
 * concentrate on the limits: a full count byte, a buffer without room, and letters outside ASCII.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/counted_strings.h"

namespace {

// The 0xEE filler makes text read past the count byte show up as a wrong result. The input must
// not exceed 255 characters, or the copy overruns the 256 bytes.
std::vector<uint8_t> P(const std::string& s) {
    std::vector<uint8_t> v(256, 0xEE);
    v[0] = uint8_t(s.size());
    std::memcpy(v.data() + 1, s.data(), s.size());
    return v;
}

std::string S(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }
TEST(CountedStrings, EqualPString) {
    struct Case {
        const char* a;
        const char* b;
        int equal;
    };
    for (const Case& c : {Case{"Card", "CARD", 1}, Case{"Card", "Cards", 0}, Case{"", "", 0},
                          Case{"caf\xe9", "CAF\xc9", 0},  // only A-Z fold
                          Case{"a1", "A1", 1}}) {
        EXPECT_EQ(EqualPString(P(c.a).data(), P(c.b).data()), c.equal) << c.a << " / " << c.b;
    }
}

TEST(CountedStrings, TrimPString) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A single leading space stays, as in " a", and a string of nothing but spaces is left whole.
    for (const Case& c : {Case{"  ab ", "ab"}, Case{" a", " a"}, Case{"   ", "   "}, Case{"", ""}, Case{"a  ", "a"},
                          Case{"x y", "x y"}}) {
        auto s = P(c.in);
        TrimPString(s.data());
        EXPECT_EQ(S(s.data()), c.out) << "'" << c.in << "'";
    }
}

TEST(CountedStrings, HexPString) {
    struct Case {
        uint16_t v;
        int keep;
        const char* out;
    };
    // With keep at 0 leading zeros are dropped, so 0x0100 gives "100" and 0 gives an empty string;
    // with 1 there are four digits.
    for (const Case& c : {Case{0x00A5, 0, "A5"}, Case{0x00A5, 1, "00A5"}, Case{0, 0, ""}, Case{0, 1, "0000"},
                          Case{0xF00F, 0, "F00F"}, Case{0x0100, 0, "100"}}) {
        uint8_t out[8];
        HexPString(c.v, out, c.keep);
        EXPECT_EQ(S(out), c.out);
    }
}

TEST(CountedStrings, ConversionsAndConcatStayInBounds) {
    auto a = P(std::string(200, 'a'));
    auto b = P(std::string(100, 'b'));
    uint8_t out[256];
    PStrConcat(a.data(), b.data(), out);
    EXPECT_EQ(out[0], 255);  // cut, not wrapped to 44
    EXPECT_EQ(out[255], 'b');
    PStrConcat(P("ab").data(), P("cd").data(), out);
    EXPECT_EQ(S(out), "abcd");

    char c[300] = "hello";
    uint8_t* p = CtoPstr(c);
    EXPECT_EQ(S(p), "hello");
    EXPECT_STREQ(PtoCstr(p), "hello");
    std::string longText(280, 'z');
    std::strcpy(c, longText.c_str());
    EXPECT_EQ(CtoPstr(c)[0], 255);

    auto src = P("abc");
    auto dst = P("x");
    PStrCopyMax(src.data(), dst.data(), 3);  // not below the limit: untouched
    EXPECT_EQ(S(dst.data()), "x");
    PStrCopyMax(src.data(), dst.data(), 4);
    EXPECT_EQ(S(dst.data()), "abc");

    char menu[] = "&File && &Edit";
    // Both ampersands of the doubled pair go too, which leaves two spaces between the words.
    StripAmpersands(menu);
    EXPECT_STREQ(menu, "File  Edit");
    // "Pict01.BMP" takes 11 bytes with its zero, so 12 are enough.
    char name[12] = "Pict01";
    AddExtension(name, sizeof name, "BMP");
    EXPECT_STREQ(name, "Pict01.BMP");
    char full[8] = "Pict01";
    AddExtension(full, sizeof full, "BMP");  // would not fit
    EXPECT_STREQ(full, "Pict01");
}

TEST(Text, PrintableCharactersFollowCodePage1252WhateverTheLocale) {
    struct Case {
        int c;
        int printable;
    };
    for (const Case& c : {Case{'a', 1}, Case{' ', 1}, Case{'~', 1}, Case{0x7F, 0}, Case{'\n', 0}, Case{0xE9, 1},
                          Case{0x8A, 1}, Case{0x9F, 1}, Case{0xB2, 1}, Case{0xD7, 0}, Case{0xA9, 0}, Case{0x80, 0},
                          Case{-23, 1}}) {  // -23 is 0xE9 as a signed char
        EXPECT_EQ(IsPrintableChar(c.c), c.printable) << c.c;
    }
}

}  // namespace
