/*
 * Turns error numbers and Logo values into text and decides what an error does to the run. The
 * reporting calls all end in LogoErrorCStr, which keeps quiet during an unwinding, hands the error
 * to a CATCH if one waits for it, or else shows the box and raises gStopFlag. It returns normally,
 * so callers must go on with a usable value until the flags end the run. FormatValue makes short,
 * escaped text for messages, while ValueToCString makes long, plain text. The real-to-integer
 * conversions at the end clamp instead of overflowing.
 */
#include "logo_errors.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "logo_control.h"
#include "logo_eval.h"
#include "logo_print.h"
#include "logo_prims.h"
#include "platform/win/controls/message_box.h"

namespace {

constexpr win::UINT kTaskModal = 0x2000;
constexpr size_t kFormatLimit = 254;

void DefaultErrorBox(const char* text) {
    win::MessageBox(0, text, "StackLogo", win::MB_OK | win::MB_ICONEXCLAMATION | kTaskModal);
}

LogoErrorBoxProc gErrorBoxProc = DefaultErrorBox;

// Text past the limit is dropped silently: with 250 characters held, a string of 10 adds its first
// 4.
struct FormatBuffer {
    std::string text;
    void Put(char c) {
        if (text.size() < kFormatLimit) text += c;
    }
    void Put(const std::string& s) {
        if (text.size() < kFormatLimit) text.append(s, 0, kFormatLimit - text.size());
    }
    bool Full() const { return text.size() >= kFormatLimit; }
};

// A list that contains itself still ends: each nesting adds a bracket and each further element a
// space, so the buffer fills up. The outermost list gets no brackets, so [a [b c]] becomes a [b
// c].
void FormatInto(FormatBuffer& out, LogoRef v) {
    if (!v || out.Full()) return;
    if (IsListNode(v)) {
        bool firstElem = true;
        for (LogoRef c = v; c && !out.Full(); c = ListRest(c)) {
            LogoRef e = ListElem(c);
            if (!e && c == v && !ListRest(c)) break;  // the empty list
            if (!firstElem) out.Put(' ');
            firstElem = false;
            if (IsListNode(e)) {
                out.Put('[');
                FormatInto(out, e);
                out.Put(']');
            } else {
                FormatInto(out, e);
            }
        }
        return;
    }
    if (IsWordNode(v)) {
        const char* ch = ChunkChars(v);
        // A word that is just one special character keeps its plain form, such as +, except for [,
        // which first mode still escapes. In a longer word the same character gets a backslash, as
        // in a\+b.
        if (ch[1] == 0 && IsSpecialChar(ch[0]) && !ChunkNext(v)) {
            out.Put(FormatChunk(v, true));
        } else if (ch[0] == '"' && ch[1] == 0 && !ChunkNext(v)) {
            out.Put("\" ");
        } else {
            for (WordChunks at(v); at.chunk && !out.Full(); at.Next()) out.Put(FormatChunk(at.chunk, false, at.count));
        }
        return;
    }
    out.Put(NumToString(v));
}

}  // namespace

// A null proc brings the platform's message box back.
void SetLogoErrorBoxProc(LogoErrorBoxProc proc) { gErrorBoxProc = proc ? proc : DefaultErrorBox; }

std::string LogoErrorMessage(int number, const std::string& p, LogoRef value) {
    // Called only by the messages that name the value, so the others never format it.
    auto v = [&] { return QuoteValueText(value, 0); };
    // The number picks the sentence, and p and the value fill it in: 19 with expression gives "Too
    // few items in expression". An unknown number still yields a text.
    switch (number) {
    case 6: return v() + " is a primitive";
    case 7: return "Can't find the label " + v();
    case 9: return v() + " is undefined";
    case 13: return "Can't divide by 0";
    case 19: return "Too few items in " + p;
    case 20: return "Too many files are open";
    case 21: return "Can't find catch for " + v();
    case 23: return "Out of space";
    case 25: return v() + " is not TRUE or FALSE";
    case 29: return "Not enough inputs to " + p;
    case 30: return "Too many inputs to " + p;
    case 33: return "Can only do that in a procedure";
    case 34: return "Turtle out of bounds";
    case 35: return "I don't know how to " + p;
    case 38: return "You didn't say what to do with " + v();
    case 41: return p + " doesn't like " + v() + " as input";
    case 45: return p + " is not open";
    case 57: return "Can't write to " + v();
    case 58: return "Can't read from " + v();
    case 59: return "A sound channel could not be started";
    case 60: return "Not enough memory to run Logo";
    case 61: return "Property lists must have an even number of elements";
    case 62: return "The directory " + p + " is not valid, or is not available";
    case 63: return "Disk IO Error";
    case 64: return "POFile can only print text files";
    case 65: return p + " wants a reader file";
    case 66: return p + " needs a text file";
    case 67: return p + " could not find a window";
    case 68: return p + " could not find the window " + v();
    case 69: return "Out of stack space";
    case 71: return "You used a TO without an END";
    case 73: return p + " wants a writer file";
    case 74: return "Math operations don't like " + ValueToMsgText(value, 0) + " as input";
    case 75: return p + " cannot be used in a procedure";
    case 76: return p + " cannot be used in a script";
    case kLogoErrorUnavailable: return p + " is not available in this player";
    case 99: return p + " is a reserved primitive for future expansion";
    default: return "Unimplemented error";
    }
}

void LogoErrorCStr(int number, const char* name, LogoRef value) {
    // The first error wins. While a throw, a halt or a stack unwinding is under way, the calls
    // being left may fail as well, and those failures are not reported.
    if (gThrowFlag || LogoHalted() || LogoUnwindingStack()) return;
    // Tried before any text is built, so a caught error costs no formatting.
    if (ThrowToErrorCatch()) {
        gCaughtError = number;
        return;
    }
    std::string message = LogoErrorMessage(number, name ? name : "", value);
    // The list that RunList started last, which can be an inner list of the line the user wrote.
    std::string where = gRunningList ? FormatValue(gRunningList) : std::string();
    LogoErrorBox(message, where);
    gStopFlag = 1;
}

// A name of 0 gives an empty text, for messages that mention no primitive.
void LogoError(int number, LogoRef name, LogoRef value) {
    std::string p = name ? ValueToMsgText(name, 0) : std::string();
    LogoErrorCStr(number, p.c_str(), value);
}

void LogoPrimError(int number, int primIndex, LogoRef value) { LogoError(number, PrimNameWord(primIndex), value); }

void LogoErrorBox(const std::string& text, const std::string& where) {
    std::string box = "Logo Error: " + text;
    if (!where.empty()) box += "\n\nAt: " + where;
    gErrorBoxProc(box.c_str());
}

// The slash is not in this set although the evaluator treats it as an operator, so a/b is written
// without a backslash.
int IsSpecialChar(char c) {
    switch (c) {
    case '(':
    case ')':
    case '*':
    case '+':
    case '-':
    case '<':
    case '=':
    case '>':
    case '[':
    case ']': return 1;
    default: return 0;
    }
}

int NeedsEscape(char c) { return c == ' ' || c == ';' || c == '\\' || IsSpecialChar(c); }

std::string FormatChunk(LogoRef chunk, bool firstMode, int count) {
    std::string s;
    const char* ch = ChunkChars(chunk);
    // Two bounds are needed: the count for a chunk filled to its end, the zero for one that is
    // shorter.
    for (int i = 0; i < count && ch[i]; i++) {
        // A return becomes a space before the escape test, so it comes out as a backslash and a
        // space.
        char c = ch[i] == '\r' ? ' ' : ch[i];
        bool escape = NeedsEscape(c);
        // In first mode the opening character is escaped only if it is [ or a space; the later
        // ones follow the usual rule.
        if (firstMode && i == 0) escape = (c == '[' || c == ' ');
        if (escape) s += '\\';
        s += c;
    }
    return s;
}

std::string FormatValue(LogoRef value) {
    FormatBuffer out;
    FormatInto(out, value);
    return out.text;
}

// A value that is not a number gives an empty string. Reals from 0.01 to 1000000 in size are
// written in plain decimals, and others with an exponent: 1234567.5 gives 1.234567500000000e+06.
std::string NumToString(LogoRef number) {
    char text[64];
    if (IsIntNode(number)) {
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(IntValue(number)));
        return text;
    }
    if (!IsRealNode(number)) return std::string();
    double x = RealValue(number);
    double a = std::fabs(x);
    if (a >= 0.01 && a <= 1000000.0) {
        // A real within a billionth of a whole number is written as that whole number, so -3.0
        // gives -3.
        if (std::fabs(a - std::floor(a + 0.5)) < 0.000000001) {
            std::snprintf(text, sizeof text, "%ld", static_cast<long>(std::round(x)));
            return text;
        }
        // Nine decimals are written and the trailing zeros taken off: 2.5 passes through
        // 2.500000000.
        std::snprintf(text, sizeof text, "%.9f", x);
        std::string s = text;
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    }
    // Zero lies below 0.01 and would otherwise get the exponent form.
    if (x == 0.0) return "0";
    std::snprintf(text, sizeof text, "%.15e", x);
    return text;
}

namespace {
// Flattened text; a list that contains itself ends at the depth bound.
void FlatText(std::string& s, LogoRef value, int depth) {
    if (!value) return;
    if (!IsListNode(value)) {
        s += AtomText(value);
        return;
    }
    if (depth > kLogoMaxDepth) return;
    bool first = true;
    // The length is tested between elements, so the last one added may carry the text past the
    // bound.
    for (LogoRef c = value; c && s.size() < kLogoMaxText; c = ListRest(c)) {
        LogoRef e = ListElem(c);
        // Elements of 0 are skipped without leaving a double space.
        if (!e) continue;
        if (!first) s += ' ';
        first = false;
        FlatText(s, e, depth + 1);
    }
}
}  // namespace

// Nested lists lose their brackets and nothing is escaped: [a [b c]] gives a b c.
std::string ValueToCString(LogoRef value) {
    std::string s;
    FlatText(s, value, 0);
    return s;
}

// Converting a double outside the integer's range is undefined in C++, so the limits are tested
// before the cast. NaN gives 0.
int32_t ClampRealToInt(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(x);
}

// Halves go up: 2.5 gives 3 and -2.5 gives -2.
int32_t RoundReal(double x) { return ClampRealToInt(std::floor(x + 0.5)); }
// Cuts towards zero, so -2.7 gives -2.
int32_t TruncReal(double x) { return ClampRealToInt(x >= 0 ? std::floor(x) : std::ceil(x)); }
