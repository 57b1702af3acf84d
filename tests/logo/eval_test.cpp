// The reader's edge cases, the evaluator's precedence and the print form of
// numbers, each as source text to its exact transcript.
#include "logo_fixture.h"

namespace logo_test {
namespace {

// Checks how source text becomes items, how expressions of them are worked out and how the
// resulting numbers print. Rows in the three tables run through LogoTranscript, which compares the
// whole output, error reports included. Spacing around a minus decides its meaning: [3-4] holds
// three items, [3 -4] two, which is why PR 3 -1 in the evaluator table prints 3 and then complains
// about -1. Brackets still open at the end of the text are closed there, and a stray closing one
// ends the run quietly, so PR 2 after it prints nothing.
const LogoCase kReader[] = {
    {"SHOW PARSE \"FD\\ 10\\ RT\\ 90", "[FD 10 RT 90]\n"},
    {"SHOW (LIST INTEGERP ITEM 2 [FD 10 RT 90] WORDP FIRST [FD 10])", "[TRUE TRUE]\n"},
    {"SHOW [3-4]", "[3 - 4]\n"},
    {"SHOW [3 -4]", "[3 -4]\n"},
    {"SHOW COUNT [3 -4]", "2\n"},
    {"SHOW INTEGERP LAST [3 -4]", "TRUE\n"},
    {"SHOW COUNT [3-4]", "3\n"},
    {"SHOW [A-3]", "[A - 3]\n"},
    {"SHOW [A [B C] D", "[A [B C] D]\n"},
    {"SHOW [[[[A", "[[[[A]]]]\n"},
    {"PR 1 ] PR 2", "1\n"},
    {"SHOW 'HELLO THERE'", "HELLO THERE\n"},
    {"SHOW COUNT 'HELLO THERE'", "11\n"},
    {"SHOW COUNT \"A\\ B", "3\n"},
    {"SHOW \"A\\[B", "A[B\n"},
    {"SHOW 007", "7\n"},
    {"SHOW INTEGERP 007", "TRUE\n"},
    {"SHOW 1.50", "1.5\n"},
    {"SHOW FLOATP 1.50", "TRUE\n"},
    {"SHOW 2E3", "2000\n"},
    {"SHOW FLOATP 2E3", "TRUE\n"},
    {"SHOW .", "0\n"},
    {"SHOW FLOATP 2147483648", "TRUE\n"},
    {"SHOW INTEGERP 2147483647", "TRUE\n"},
    {"SHOW 12345678901", "1.234567890100000e+10\n"},
    {"SHOW PARSE \"3/4", "[3 / 4]\n"},
    {"SHOW COUNT PARSE \"A/B", "1\n"},
    {"PR 1 ; comment", "1\n"},
    {"SHOW COUNT PARSE \"A;B", "1\n"},
    {"MAKE \"S WORD CHAR 34 \"\\[A\\] SHOW COUNT PARSE :S", "2\n"},
    {"MAKE \"S WORD CHAR 34 \"\\[A\\] SHOW FIRST PARSE :S", "\" \n"},
    {"SHOW PARSE \"", "[]\n"},
    {"SHOW -.5", "-0.5\n"},
    {"SHOW 1.2.3", "1.2\n"},
};
INSTANTIATE_TEST_SUITE_P(Reader, LogoTranscript, LOGO_CASES(kReader));

// Integer sums and products wrap at 32 bits, so 2147483647 + 1 gives -2147483648 and 2147483647 *
// 2 gives -2. A quoted numeral counts as a float in arithmetic: 3 + "4 prints 7, but FLOATP of it
// is TRUE. An operator that fails reports first and evaluation goes on, so 1 / 0 gives the error
// line and then 1.
const LogoCase kEvaluator[] = {
    {"PR 1 + 2 * 3", "7\n"},
    {"PR (1 + 2) * 3", "9\n"},
    {"PR - 2 * 3", "-6\n"},
    {"PR 2 - - 3", "5\n"},
    {"PR 7 / 2", "3.5\n"},
    {"PR 6 / 3", "2\n"},
    {"PR 1 / 0", "!Can't divide by 0\n1\n"},
    {"PR 3 + \"4", "7\n"},
    {"PR FLOATP 3 + \"4", "TRUE\n"},
    {"PR [A B] = [A B]", "TRUE\n"},
    {"PR 1 < 2 = \"TRUE", "TRUE\n"},
    {"PR 1 < 2 = TRUE", "!I don't know how to TRUE\nTRUE\n"},
    {"PR (SUM 1 2 3)", "6\n"},
    {"SUM 1 2 3", "!You didn't say what to do with 3\n"},
    {"PR 2 * (SUM 1 2 3)", "6\n!You didn't say what to do with 3\n"},
    {"PR 2147483647 + 1", "-2147483648\n"},
    {"PR INTEGERP 2147483647 + 1.0", "FALSE\n"},
    {"PR 2147483647 * 2", "-2\n"},
    {"PR", "!Not enough inputs to PRINT\n"},
    {"PR 3 >", "!Too few items in expression\nTRUE\n"},
    {"PR 1 +", "!Too few items in expression\n1\n"},
    {"PR RUN [3 + 4]", "7\n"},
    {"PR RUN []", "\n"},
    {"RUN [1 2]", "!You didn't say what to do with 1\n"},
    {"RUN \"FOO", "!RUN doesn't like \"FOO as input\n"},
    {"FOO", "!I don't know how to FOO\n"},
    {"PR 1 < 2", "TRUE\n"},
    {"PR 2.5 > 2", "TRUE\n"},
    {"PR \"ABC < 2", "!< doesn't like \"ABC as input\nTRUE\n"},
    {"PR :X", "!\"X is undefined\n\n"},
    {"PR -3 + 1", "-2\n"},
    {"PR 3 -1", "3\n!You didn't say what to do with -1\n"},
    {"PR (3) - 1", "2\n"},
    {"PR \"A = \"A", "TRUE\n"},
    {"PR \"A = \"a", "FALSE\n"},
    {"PR [] = []", "TRUE\n"},
    {"PR 2 = 2.0", "TRUE\n"},
    {"PR 5 = \"5", "TRUE\n"},
    {"PR FLOATP 2 + 3", "FALSE\n"},
    {"(PR)", "\n"},
    {"(PR 1 2 3)", "1 2 3\n"},
    {"(TYPE 1 2 3) PR \"", "123\n"},
    {"PR 1 PR 2", "1\n2\n"},
};
INSTANTIATE_TEST_SUITE_P(Evaluator, LogoTranscript, LOGO_CASES(kEvaluator));

// Plain notation drops trailing zeros and stops at nine decimals, as 1 / 3 shows. Very large or
// small values switch to an exponent with fifteen decimals, zeros kept: 1000000.0 and 0.01 still
// print plain, 1e7 and 0.001 do not.
const LogoCase kNumbers[] = {
    {"PR 3.0", "3\n"},
    {"PR 2.5", "2.5\n"},
    {"PR -2.5", "-2.5\n"},
    {"PR 0.1", "0.1\n"},
    {"PR 1e7", "1.000000000000000e+07\n"},
    {"PR 0.001", "1.000000000000000e-03\n"},
    {"PR 0.0", "0\n"},
    {"PR -3.0", "-3\n"},
    {"PR 1000000.0", "1000000\n"},
    {"PR 1 / 3", "0.333333333\n"},
    {"PR 0.01", "0.01\n"},
};
INSTANTIATE_TEST_SUITE_P(Numbers, LogoTranscript, LOGO_CASES(kNumbers));

}  // namespace
}  // namespace logo_test
