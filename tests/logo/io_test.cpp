// StackLogo's console: the lines that TO, READWORD and READLIST take from
// the console's reader, and what happens when there is none.
#include "logo_fixture.h"

namespace logo_test {
namespace {

using ConsoleTest = LogoTest;

TEST_P(ConsoleTest, ToWithoutAConsoleReportsAtOnce) {
    EXPECT_EQ(RunText("TO P"), "!You used a TO without an END\n");
    ConsoleInput() = {"PR 1", ">PR 2", "END"};
    EXPECT_EQ(RunText("TO P", true), ">>>");
    EXPECT_EQ(RunText("P"), "1\n2\n");
    ConsoleInput() = {"PR 1"};
    EXPECT_EQ(RunText("TO Q", true), ">>!You used a TO without an END\n");
}

TEST_P(ConsoleTest, ConsoleReadersTakeScriptedLines) {
    ConsoleInput() = {"HELLO THERE", "A [B C]"};
    EXPECT_EQ(RunText("SHOW READWORD SHOW READLIST", true), "HELLO THERE\n[A [B C]]\n");
    EXPECT_EQ(RunText("SHOW READWORD"), "\n");
}

INSTANTIATE_TEST_SUITE_P(Modes, ConsoleTest, LOGO_MODES);

}  // namespace
}  // namespace logo_test
