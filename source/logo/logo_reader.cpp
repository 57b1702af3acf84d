/*
 * Cuts a line into words and numbers and builds them into nested lists. The work rests on one
 * character of lookahead, gLookahead, where 0 means the line has ended; the reading functions
 * expect the next unread character there and leave it so. ParseLine primes it, handles blanks,
 * comments and brackets itself and calls ReadElement for the rest. Since that character is shared,
 * only one line can be read at a time.
 */
#include "logo_reader.h"
#include "logo_state.h"

#include <cctype>
#include <cstdlib>
#include <vector>

#include "logo_errors.h"
#include "logo_prims.h"

namespace {

char gLookahead = 0;

void Advance() { gLookahead = NextWordChar(); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void SkipBlanks() {
    while (gLookahead && IsSpaceChar(gLookahead)) Advance();
    // Treating a comment as the end of the line works because ParseLine does not advance past a 0.
    if (gLookahead == ';') gLookahead = 0;
}

// Leading zeros shrink to one so that they do not use up the 19 characters allowed. A point or an
// exponent makes a real, and so does a value too large for 32 bits: 2147483647 stays an integer,
// 2147483648 does not.
LogoRef ReadNumber() {
    std::string buf;
    bool real = false;
    if (gLookahead == '0') {
        while (gLookahead == '0') Advance();
        buf += '0';
    }
    for (int n = 0; n < 19 && (IsDigit(gLookahead) || gLookahead == '.'); n++) {
        if (gLookahead == '.') real = true;
        buf += gLookahead;
        Advance();
    }
    if (gLookahead == 'E' || gLookahead == 'e') {
        real = true;
        buf += 'E';
        Advance();
        if (gLookahead == '+' || gLookahead == '-') {
            buf += gLookahead;
            Advance();
        }
        if (gLookahead == '0') {
            while (gLookahead == '0') Advance();
            buf += '0';
        }
        for (int n = 0; n < 3 && IsDigit(gLookahead); n++) {
            buf += gLookahead;
            Advance();
        }
    }
    if (!real) {
        long long v = std::strtoll(buf.c_str(), nullptr, 10);
        if (v <= 2147483647LL) return NewIntNode(static_cast<int32_t>(v));
    }
    return NewRealNode(std::strtod(buf.c_str(), nullptr));
}

// Takes only a number fresh from ReadNumber, as an integer is changed in place. -2147483648
// becomes a real, because its positive form was read as one.
LogoRef Negate(LogoRef n) {
    if (!n) return 0;
    if (IsIntNode(n))
        Node(n).a = 0u - Node(n).a;
    else {
        LogoRef r = NewRealNode(-RealValue(n));
        Node(n).flags = 0;  // the positive one was never shared
        return r;
    }
    return n;
}

// Characters up to a delimiter; a backslash takes the next one whatever it is.
void AddUntilDelimiter() {
    while (gLookahead && !IsWordDelimiter(gLookahead)) {
        if (gLookahead == '\\') {
            Advance();
            if (!gLookahead) break;
        }
        AddWordChar(gLookahead);
        Advance();
    }
}

// Takes one character even if it is a delimiter, which is how "+ becomes a word.
void AddEscapedOrNext() {
    if (gLookahead == '\\') {
        Advance();
        if (!gLookahead) return;
    }
    AddWordChar(gLookahead);
    Advance();
}

// minusStartsNumber carries over from the element before: 3-2 reads as 3, - and 2, but 3 -2 as 3
// and -2, because ParseLine sets it after a blank.
LogoRef ReadElement(bool* minusStartsNumber) {
    char c = gLookahead;
    if (c == '"') {
        BeginWord();
        AddWordChar('"');
        Advance();
        if (gLookahead != '[' && gLookahead != ' ' && gLookahead) {
            AddEscapedOrNext();
            AddUntilDelimiter();
        }
        *minusStartsNumber = false;
        return EndWord();
    }
    if (c == '\'') {
        // 'a b' becomes the word "a b, and a backslash keeps an apostrophe inside the text.
        BeginWord();
        AddWordChar('"');
        Advance();
        if (gLookahead) AddEscapedOrNext();
        while (gLookahead && gLookahead != '\'') AddEscapedOrNext();
        if (gLookahead == '\'') Advance();
        *minusStartsNumber = false;
        return EndWord();
    }
    if (c == '(' || c == ')' || c == '*' || c == '+' || c == '/' || c == '<' || c == '=' || c == '>') {
        Advance();
        char text[2] = {c, 0};
        *minusStartsNumber = true;
        return MakeWord(text);
    }
    if (c == '-') {
        Advance();
        if (*minusStartsNumber && (IsDigit(gLookahead) || gLookahead == '.')) {
            *minusStartsNumber = false;
            return Negate(ReadNumber());
        }
        *minusStartsNumber = true;
        return MakeWord("-");
    }
    *minusStartsNumber = false;
    if (IsDigit(c) || c == '.') return ReadNumber();
    BeginWord();
    AddUntilDelimiter();
    return EndWord();
}

// Cells are pushed in front while reading, then turned round.
LogoRef Reverse(LogoRef cells) {
    // Relinks the cells in place, so it allocates nothing and cannot run out of memory.
    LogoRef list = 0;
    while (cells) {
        LogoRef next = ListRest(cells);
        Node(cells).a = list;
        list = cells;
        cells = next;
    }
    return list ? list : kLogoEmptyList;
}

}  // namespace

// The cast matters: isspace is undefined for the negative values a plain char can hold, other than
// EOF.
int IsSpaceChar(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

int IsWordDelimiter(char c) {
    switch (c) {
    case '[':
    case ']':
    case '(':
    case ')':
    case '=':
    case '<':
    case '>':
    case '+':
    case '-':
    case '*':
    case 0: return 1;
    default: return IsSpaceChar(c);
    }
}

// Nested lists are kept on an explicit stack, so no line nests deep enough
// to exhaust the machine stack.
LogoRef ParseLine(LogoRef lineWord) {
    BeginWordRead(lineWord);
    Advance();
    std::vector<LogoRef> levels{0};
    bool minusStartsNumber = true;
    SkipBlanks();
    for (;;) {
        // The end of the line is not advanced past, so each further pass closes one more open
        // bracket: [a [b reads like [a [b]].
        if (gLookahead == 0 || gLookahead == ']') {
            if (gLookahead == ']') Advance();
            LogoRef list = Reverse(levels.back());
            levels.pop_back();
            if (levels.empty()) return list;
            LogoRef cell = NewListCell(list, levels.back());
            // Running out of memory is made to look like the end of the line, so the loop still
            // closes each level and returns.
            if (cell)
                levels.back() = cell;
            else
                gLookahead = 0;
            minusStartsNumber = true;
        } else if (gLookahead == '[') {
            Advance();
            levels.push_back(0);
            minusStartsNumber = true;
            SkipBlanks();
            continue;
        } else {
            LogoRef e = ReadElement(&minusStartsNumber);
            LogoRef cell = e ? NewListCell(e, levels.back()) : 0;
            if (cell)
                levels.back() = cell;
            else
                gLookahead = 0;
        }
        if (gLookahead && (IsSpaceChar(gLookahead) || gLookahead == ';')) {
            minusStartsNumber = true;
            SkipBlanks();
        }
    }
}

LogoRef PrimParse(LogoRef* in) {
    if (!CheckWordArg(in[0], kPrim_PARSE)) return 0;
    return ParseLine(in[0]);
}

void ResetLogoReaderState() { gLookahead = 0; }
