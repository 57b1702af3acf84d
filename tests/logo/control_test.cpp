// Control, procedures, names and property lists, and the clock.
#include "logo_fixture.h"
#include "logo/logo_control.h"

namespace logo_test {
namespace {

// Runs short programs and compares what they print with an exact transcript. The tables pair a
// source text with its expected output, and the line below each table hands it to LogoTranscript;
// an output line that starts with an exclamation mark is an error report. Rows count on a fresh
// workspace: ERN "X expects X to be undefined although other rows make it. An error need not end
// the program: inside CATCH "ERROR, PR 1 / 0 still prints 1 and leaves 13 for ERROR, while FOO
// abandons the list before PR 2. The closing test calls the time formatter directly.
const LogoCase kControl[] = {
    {"IF 1 = 1 [PR 1] [PR 2]", "1\n"},
    {"PR IF 2 > 3 [1] [2]", "2\n"},
    {"IF 5 [PR 1]", "!5 is not TRUE or FALSE\n"},
    {"MAKE \"C \"TRUE IF :C [PR 1] PR 2", "!IF doesn't like [PR 2] as input\n1\n"},
    {"IF \"FALSE [PR 1]", ""},
    {"REPEAT -1 [PR 1]", "!REPEAT doesn't like -1 as input\n"},
    {"REPEAT 2.9 [PR 1]", "1\n1\n"},
    {"REPEAT 0 [PR 1]", ""},
    {"REPEAT 2 \"PR", "!REPEAT doesn't like \"PR as input\n"},
    {"MAKE \"I 0 WHILE :I < 3 [MAKE \"I :I + 1 PR :I]", "1\n2\n3\n"},
    {"MAKE \"I 0 DOUNTIL [MAKE \"I :I + 1 PR :I] :I = 2", "1\n2\n"},
    {"WHILE 1 [PR 1]", "!1 is not TRUE or FALSE\n"},
    {"CATCH \"ERROR [PR 1 / 0] SHOW ERROR", "1\n[13]\n"},
    {"CATCH \"ERROR [FOO PR 2] SHOW ERROR", "[35]\n"},
    {"THROW \"X", "!Can't find catch for \"X\n"},
    {"CATCH \"X [PR 1 THROW \"X PR 2] PR 3", "1\n3\n"},
    {"CATCH \"A [CATCH \"B [THROW \"A] PR \"INNER] PR \"OUTER", "OUTER\n"},
    {"CATCH \"A [CATCH \"B [THROW \"B] PR \"INNER] PR \"OUTER", "INNER\nOUTER\n"},
    {"CATCH \"X [3]", "!You didn't say what to do with 3\n"},
    {"PR 1 TOPLEVEL PR 2", "1\n"},
    {"STOP", "!Can only do that in a procedure\n"},
    {"OUTPUT 1", "!Can only do that in a procedure\n"},
    {"LABEL \"A", "!Can only do that in a procedure\n"},
    {"TEST 1 = 1", "!Can only do that in a procedure\n"},
    {"SHOW VERSION", "[2 3 1 Windows 2.3.1]\n"},
    {"WAIT 0 PR 1", "1\n"},
};
INSTANTIATE_TEST_SUITE_P(Control, LogoTranscript, LOGO_CASES(kControl));

// STOP and OUTPUT take effect at the end of the procedure's line, not where they stand: STOP PR 1
// still prints 1, but the next line does not run. So REPEAT 3 [MAKE "N :N + 1 OUTPUT :N] goes
// through N = 1, 2 and 3, and P gives the last value, 3. Locals and inputs are hidden from called
// procedures: INNER prints the global X, 1, though OUTER has set its own X to 5. COPYDEF keeps the
// body as it was, so R still prints P after P is defined anew.
const LogoCase kProcedures[] = {
    {"TO SQUARE :SIDE\nREPEAT 4 [TYPE :SIDE]\nEND\nSQUARE 5 PR \"\nPOPS",
     "5555\nTO SQUARE :SIDE\nREPEAT 4 [TYPE :SIDE]\nEND\n"},
    {"TO FD\nEND", "!\"FD is a primitive\n"},
    {"to sq\npr 1\nend\nSQ POPS", "1\nTO sq\nPR 1\nEND\n"},
    {"TO P :A :B\nPR :A\nEND\nP 1", "!Not enough inputs to P\n"},
    {"TO P\nOUTPUT 1\nPR 2\nEND\nPR P", "1\n"},
    {"TO P\nREPEAT 3 [OUTPUT REPCOUNT]\nEND", ""},
    {"TO P\nMAKE \"N 0\nREPEAT 3 [MAKE \"N :N + 1 OUTPUT :N]\nEND\nPR P", "3\n"},
    {"TO P\nSTOP PR 1\nPR 2\nEND\nP", "1\n"},
    {"TO P\nPR 1", "!You used a TO without an END\n"},
    {"DEFINE \"P [[X] [PR :X]] P 5 SHOW TEXT \"P", "5\n[[X] [PR :X]]\n"},
    {"TO Q\nPR 1\nEND\nSHOW TEXT \"Q", "[[] [PR 1]]\n"},
    {"DEFINE \"P [] ", "!DEFINE doesn't like [] as input\n"},
    {"DEFINE \"P [[X] PR]", "!DEFINE doesn't like \"PR as input\n"},
    {"DEFINE \"FD [[]]", "!\"FD is a primitive\n"},
    {"TO P\nPR 1\nEND\nBURY \"P POPS P ERPS P UNBURY \"P POTS", "1\n1\nTO P\n"},
    {"TO P\nEND\nBURY \"P ERASE \"P SHOW DEFINEDP \"P", "FALSE\n"},
    {"ERASE \"NOPE", "!\"NOPE is undefined\n"},
    {"TO P\nPR \"P\nEND\nCOPYDEF \"P \"R R TO P\nPR 2\nEND\nR P", "P\nP\n2\n"},
    {"SHOW PRIMITIVEP \"FD SHOW PRIMITIVEP \"FOO SHOW PRIMITIVEP \"+", "TRUE\nFALSE\nFALSE\n"},
    {"TO F :N\nIF :N < 2 [OUTPUT :N]\nOUTPUT (F :N - 1) + F :N - 2\nEND\nPR F 15", "610\n"},
    {"TO INNER\nPR :X\nEND\nTO OUTER\nLOCAL \"X\nMAKE \"X 5\nINNER\nEND\nMAKE \"X 1 OUTER", "1\n"},
    {"TO INNER\nPR :Y\nEND\nTO OUTER :Y\nINNER\nEND\nOUTER 5", "!\"Y is undefined\n\n"},
    {"TO P\nLOCAL \"X\nMAKE \"X 5\nEND\nMAKE \"X 1 P PR :X", "1\n"},
    {"TO P\nLOCAL \"X\nPR :X\nEND\nP", "\n"},
    {"LOCAL \"X", "!Can only do that in a procedure\n"},
    {"TO T1\nTEST 1 = 1\nIFT [PR 1] IFF [PR 2]\nEND\nT1", "1\n"},
    {"TO T2\nIFT [PR 1] IFF [PR 2]\nEND\nT2", ""},
    {"TO T3\nTEST 3\nEND\nT3", "!3 is not TRUE or FALSE\n"},
    {"TO G\nMAKE \"I 0\nLABEL \"LOOP\nMAKE \"I :I + 1\nIF :I < 3 [GO \"LOOP]\nPR :I\nEND\nG", "3\n"},
    {"TO G\nGO \"NOWHERE\nEND\nG", "!Can't find the label \"NOWHERE\n"},
    {"TO P\nTHROW \"X\nPR 1\nEND\nCATCH \"X [P] PR 2", "2\n"},
    {"TO P :X\nPR :X\nEND\nPO \"P POT \"P", "TO P :X\nPR :X\nEND\nTO P :X\n"},
    {"TO P\nPR [A\\ B 1 \"C]\nEND\nPO \"P", "TO P\nPR [A\\ B 1 \"C]\nEND\n"},
};
INSTANTIATE_TEST_SUITE_P(Procedures, LogoTranscript, LOGO_CASES(kProcedures));

// Burying shields a name from the sweeping commands but not from direct use: after BURYNAME "X,
// ERNS leaves X at 1 and PONS prints nothing, yet PR :X and PON "X still work. Case matters
// differently by command: THING "x finds X, while BURYNAME "x reports "x as undefined and the PR
// after it does not run. A second PPROP of the same property replaces the value, and GPROP of a
// missing one gives the empty list without an error.
const LogoCase kNames[] = {
    {"MAKE \"X 5 PR THING \"x", "5\n"},
    {"MAKE \"X 5 PON \"X", "MAKE \"X 5\n"},
    {"MAKE \"X [A \"B] PON \"X", "MAKE \"X [A \"B]\n"},
    {"MAKE \"X \"HI PONS", "MAKE \"X \"HI\n"},
    {"NAME 3 \"Y PR :Y", "3\n"},
    {"SHOW NAMEP \"ZZ MAKE \"ZZ 1 SHOW NAMEP \"ZZ", "FALSE\nTRUE\n"},
    {"MAKE \"X 1 ERN \"X SHOW NAMEP \"X", "FALSE\n"},
    {"ERN \"X", "!\"X is undefined\n"},
    {"MAKE \"X 1 BURYNAME \"X ERNS PR :X PONS PON \"X", "1\nMAKE \"X 1\n"},
    {"MAKE \"X 1 BURYNAME \"x PR :X", "!\"x is undefined\n"},
    {"MAKE \"X 1 BURYNAME \"X UNBURYNAME \"X ERNS SHOW NAMEP \"X", "FALSE\n"},
    {"MAKE 5 3", "!MAKE doesn't like 5 as input\n"},
    {"PPROP \"P \"A 1 PPROP \"P \"A 2 SHOW PLIST \"P", "[A 2]\n"},
    {"PPROP \"P \"A 1 PPROP \"P \"B 2 SHOW GPROP \"P \"B SHOW GPROP \"P \"C", "2\n[]\n"},
    {"PPROP \"P \"A 1 REMPROP \"P \"A SHOW PLIST \"P PPS", "[]\n"},
    {"REMPROP \"P \"A", "!\"P is undefined\n"},
    {"PPROP \"P \"A 1 REMPROP \"P \"B", "!\"B is undefined\n"},
    {"SETPLIST \"P [A 1 B]", "!Property lists must have an even number of elements\n"},
    {"SETPLIST \"P []", "!Not enough inputs to SETPLIST\n"},
    {"SETPLIST \"P [A 1 B [2]] PPS", "SETPLIST \"P [A 1 B [2]]\n"},
    {"SETPLIST \"P [1 2]", "!SETPLIST doesn't like 1 as input\n"},
    {"PPROP \"P \"A 1 BURYPLIST \"P ERPROPS SHOW PLIST \"P PPS UNBURYPLIST \"P PPS", "[A 1]\nSETPLIST \"P [A 1]\n"},
    {"MAKE \"X 1 PPROP \"P \"A 1\nTO Q\nEND\nBURYALL ERALL PR :X UNBURYALL POALL",
     "1\nMAKE \"X 1\n\nSETPLIST \"P [A 1]\n\nTO Q\nEND\n"},
    {"MAKE \"X 1 ERALL SHOW NAMEP \"X", "FALSE\n"},
};
INSTANTIATE_TEST_SUITE_P(Names, LogoTranscript, LOGO_CASES(kNames));

using ClockTest = LogoTest;

TEST_P(ClockTest, TimeWordUsesTwelveHourClock) {
    // No RunText comes before the formatter here, so the test starts the interpreter itself and
    // stops if that fails.
    ASSERT_EQ(StartLogo(), 1);
    LogoRef t = LogoTimeList(0, 5, 9);
    // Hour 0 reads as 12 AM in the clock word but stays 0 as a list member; likewise minute 5 is
    // padded to 05 only in the word.
    EXPECT_EQ(ValueToCString(t), "0 5 9 12:05:09 AM");
    // Past noon the word subtracts 12, so 13 becomes 1:00:00 PM, while the first member keeps the
    // 24-hour value.
    EXPECT_EQ(ValueToCString(LogoTimeList(13, 0, 0)), "13 0 0 1:00:00 PM");
}

INSTANTIATE_TEST_SUITE_P(Modes, ClockTest, LOGO_MODES);

}  // namespace
}  // namespace logo_test
