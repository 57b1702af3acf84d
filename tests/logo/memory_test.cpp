// Node memory, the collector and the faults around it: values in flight,
// lists that contain themselves, dead frames after THROW, runaway programs.
#include <pthread.h>

#include <string>

#include "logo_fixture.h"
#include "logo/logo_control.h"
#include "logo/logo_prims.h"
#include "platform/win/backend.h"
#include "platform/win/headless/headless.h"
#include "platform/win/windows/messages.h"

namespace logo_test {
namespace {

using MemoryTest = LogoTest;

TEST_P(MemoryTest, WordsAreChainsOfFourCharacterChunks) {
    ASSERT_EQ(StartLogo(), 1);
    LogoRef w = CStrToWord("TRUE");
    EXPECT_EQ(ChunkNext(w), 0u);
    EXPECT_EQ(CompareWords(w, kLogoTrue), 0);
    LogoRef abc = CStrToWord("abc"), ABC = CStrToWord("ABC"), ab = CStrToWord("AB");
    LogoRef abcd = CStrToWord("ABCD"), abcde = CStrToWord("ABCDE");
    EXPECT_EQ(CompareWords(abc, ABC), 0);
    EXPECT_EQ(CompareWords(ab, ABC), -1);
    EXPECT_EQ(CompareWords(abcd, abcde), -1);
    EXPECT_EQ(WordButFirst(CStrToWord("A")), kLogoEmptyWord);
    LogoRef bf = WordButFirst(CStrToWord("ABCDEF"));
    EXPECT_EQ(std::string(ChunkChars(bf), 4), "BCDE");
    EXPECT_EQ(WordText(ChunkNext(bf)), "F");
    BeginWord();
    LogoRef empty = EndWord();
    EXPECT_NE(empty, kLogoEmptyWord);
    EXPECT_EQ(ChunkChars(empty)[0], 0);
}

TEST_P(MemoryTest, NumericWords) {
    ASSERT_EQ(StartLogo(), 1);
    for (const char* yes : {"-12", "\"3.5", "1E+3", ".5", "."})
        EXPECT_TRUE(CheckNumber(MakeWord(yes), kSilentArg)) << yes;
    for (const char* no : {"-", "E5", "12ABC", "1E"}) EXPECT_FALSE(CheckNumber(MakeWord(no), kSilentArg)) << no;
    EXPECT_EQ(GetIntArg(MakeWord("2.7"), kSilentArg), 2);
    EXPECT_EQ(GetIntArg(NewRealNode(2.7), kSilentArg), 2);
    EXPECT_EQ(GetIntArg(NewRealNode(-2.7), kSilentArg), -2);
    EXPECT_EQ(GetIntArg(MakeWord("1E3"), kSilentArg), 1);
    EXPECT_EQ(GetRealArg(MakeWord("\"1E3"), kSilentArg), 1000.0);
}

TEST_P(MemoryTest, ReleasedValuesComeBackHeldOnesSurvive) {
    ASSERT_EQ(StartLogo(), 1);
    RecycleNodes();
    uint32_t before = FreeNodeCount();
    LogoRef kept = MakeWord("KEEP THIS WORD");
    LogoRef dropped = MakeWord("DROP THIS WORD");
    ReleaseNode(dropped);
    for (int i = 0; i < 3; i++) RecycleNodes();
    EXPECT_EQ(FreeNodeCount(), before - 4);
    EXPECT_EQ(WordText(kept), "KEEP THIS WORD");
    ReleaseNode(kept);
    RecycleNodes();
    EXPECT_EQ(FreeNodeCount(), before);
}

TEST_P(MemoryTest, NodesReportsTheFreeList) {
    std::string out = RunText("RECYCLE NODES");
    EXPECT_EQ(out.rfind("There are ", 0), 0u) << out;
    EXPECT_NE(out.find(" free nodes.\n"), std::string::npos) << out;
}

// The value given to OUTPUT stays alive while the rest of the line calls a
// procedure that collects.
TEST_P(MemoryTest, OutputValueSurvivesCollectionsLaterOnItsLine) {
    EXPECT_EQ(RunText("TO Q\nRECYCLE\nMAKE \"G LIST \"X \"Y\nRECYCLE\nOUTPUT 5\nEND\n"
                      "TO P\nOUTPUT (LIST \"A \"B (WORD \"C \"D)) PR Q\nEND\nSHOW P"),
              "5\n[A B CD]\n");
}

// A pending left operand and shared tails survive a collection made while
// the right side is evaluated.
TEST_P(MemoryTest, OperandsInFlightSurviveCollection) {
    EXPECT_EQ(RunText("TO R\nRECYCLE\nOUTPUT \"XY\nEND\nSHOW (WORD \"X \"Y) = R"), "TRUE\n");
    EXPECT_EQ(RunText("MAKE \"L [A B C]\nTO R :X\nRECYCLE\nOUTPUT :X\nEND\n"
                      "SHOW SE (FPUT 1 BF :L) R FPUT 2 BF BF :L"),
              "[1 B C 2 C]\n");
}

TEST_P(MemoryTest, NoValuesStayRootedAfterARun) {
    RunText("TO F :N\nIF :N < 2 [OUTPUT :N]\nOUTPUT (F :N - 1) + F :N - 2\nEND\nPR F 10");
    EXPECT_TRUE(gValueRoots.empty());
}

TEST_P(MemoryTest, ListThatContainsItselfEndsEveryWalk) {
    std::string out = RunText(
        "MAKE \"L [A 1] SETPLIST \"P :L PPROP \"P \"B :L\n"
        "MAKE \"M [A 1] SETPLIST \"Q :M PPROP \"Q \"B :M\n"
        "RECYCLE SHOW EQUALP :L :L SHOW EQUALP :L :M SHOW COUNT :L\n"
        "SHOW :L");
    EXPECT_EQ(out.rfind("TRUE\nFALSE\n4\n[A 1 B [A 1 B [", 0), 0u) << out.substr(0, 80);
    EXPECT_NE(out.find("..."), std::string::npos);
    std::string err = RunText("IF :L [PR 1]");
    EXPECT_EQ(err.rfind("![A 1 B [A 1 B", 0), 0u) << err.substr(0, 80);
    EXPECT_NE(err.find(" is not TRUE or FALSE\n"), std::string::npos);
    std::string listing = RunText("PPS");
    EXPECT_EQ(listing.rfind("SETPLIST \"Q [A 1 B [A 1 B", 0), 0u) << listing.substr(0, 80);
}

bool gFramesCut = false;
void ProbeFrames(int32_t) { gFramesCut = gFrameChain == gCurrentFrame && gFrameChain && !ListElem(gFrameChain); }
uint32_t gFakeNow = 0;
uint32_t FakeClock() { return gFakeNow += 10; }

TEST_P(MemoryTest, ThrowCutsTheFrameChainBackToTheCatch) {
    gLogoHostCallBack = ProbeFrames;
    SetLogoClock(FakeClock);
    EXPECT_EQ(RunText("TO DEEP :N\nIF :N = 0 [THROW \"X]\nDEEP :N - 1\nEND\n"
                      "TO OUTER\nCATCH \"X [DEEP 5]\nWAIT 1\nPR \"BACK\nEND\nOUTER"),
              "BACK\n");
    EXPECT_TRUE(gFramesCut);
    gLogoHostCallBack = nullptr;
    SetLogoClock(nullptr);
}

TEST_P(MemoryTest, StepBudgetStopsARunawayLoopSilently) {
    SetLogoStepBudget(20000);
    EXPECT_EQ(RunText("REPEAT 2000000000 [MAKE \"X 1]\nPR \"NEVER"), "");
    EXPECT_TRUE(LogoHalted());
    SetLogoStepBudget(0);
    EXPECT_EQ(RunText("PR \"AGAIN"), "AGAIN\n");
}

void StopFromHost(int32_t) { RequestLogoStop(); }

TEST_P(MemoryTest, HostStopRequestEndsWaitAndLoops) {
    gLogoHostCallBack = StopFromHost;
    SetLogoClock([] { return uint32_t{0}; });
    EXPECT_EQ(RunText("WAIT 1000000 PR \"NEVER"), "");
    gLogoHostCallBack = nullptr;
    SetLogoClock(nullptr);
}

TEST_P(MemoryTest, RunningOutOfNodesIsReportedOnceAndStops) {
    SetLogoNodeBlockLimit(3);
    std::string out = RunText("MAKE \"L [] REPEAT 100000 [MAKE \"L FPUT 1 :L]\nPR \"NEVER");
    EXPECT_EQ(out.rfind("!Out of space\n", 0), 0u) << out;
    EXPECT_EQ(out.find("NEVER"), std::string::npos);
}

// Without a limit set, a program's memory is bounded all the same: a word
// and a list grown for ever run out of space, and the nodes come back.
TEST(MemoryLimit, AProgramThatGrowsForEverRunsOutOfSpace) {
    ResetLogo(false);
    for (const char* grows :
         {"MAKE \"X \"AB WHILE 1 = 1 [MAKE \"X WORD :X :X]", "MAKE \"X [] WHILE 1 = 1 [MAKE \"X FPUT 1 :X]"}) {
        SCOPED_TRACE(grows);
        std::string out = RunText(std::string(grows) + "\nPR \"NEVER");
        EXPECT_EQ(out.rfind("!Out of space\n", 0), 0u) << out.substr(0, 200);
        EXPECT_EQ(out.find("NEVER"), std::string::npos);
        EXPECT_LE(gNodeTable.size(), size_t(kLogoNodeBlockLimit) + 1);
        EXPECT_EQ(RunText("ERN \"X RECYCLE PR \"AGAIN"), "AGAIN\n");
    }
    ResetLogo(false);
}

// Runs texts on a thread with a small machine stack, so that a modest
// nesting reaches its end; answers what they printed and reported.
std::string OnSmallStack(void (*texts)(std::string& out)) {
    struct Job {
        void (*texts)(std::string&);
        std::string out;
    } job{texts, {}};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    auto body = [](void* j) -> void* {
        auto* job = static_cast<Job*>(j);
        job->texts(job->out);
        return nullptr;
    };
    EXPECT_EQ(pthread_create(&thread, &attr, body, &job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    return job.out;
}

void DeepNesting(std::string& out) {
    std::string parens(3000, '(');
    out += RunText("PR " + parens + "1") + "|";
    std::string minus;
    for (int i = 0; i < 3000; i++) minus += "- ";
    out += RunText("PR " + minus + "1") + "|";
    std::string brackets(3000, '[');
    out += RunText("SHOW COUNT " + brackets + "A") + "|";
    std::string shown = RunText("SHOW " + brackets + "A");
    out += shown.find("...") != std::string::npos ? "bounded|" : shown.substr(0, 40);
    out += RunText("TO P\nP\nEND\nP");
}

TEST_P(MemoryTest, DeepNestingNeverExhaustsTheMachineStack) {
    EXPECT_EQ(OnSmallStack(DeepNesting),
              "!Out of stack space\n\n|!Out of stack space\n\n|1\n|bounded|!Out of stack space\n");
}

// Recursion that never ends: one box, then the run unwinds, whether the
// stack runs out at a call or inside an input's expression; a CATCH "ERROR
// takes it silently and the run goes on; the next run reports again.
void EndlessRecursion(std::string& out) {
    const std::string define = "TO R :N\nR :N + 1\nEND\n";
    out += RunText(define + "R 1\nPR \"NEVER") + "|";
    for (const char* recursion :
         {"TO S :N\nS :N + 1 PR :N\nEND\nS 1", "TO S :N\nS (:N + 1)\nEND\nS 1", "TO S :N\nS 1 + :N\nEND\nS 1",
          "TO S :N :M\nS :N + 1 :M\nEND\nS 1 2", "TO S :N\nMAKE \"X 1\nS :N + 1\nEND\nS 1"})
        out += RunText(recursion) + "|";
    out += RunText("CATCH \"ERROR [R 1]\nSHOW ERROR\nPR \"AFTER") + "|";
    out += RunText("R 1") + "|";
    out += RunText("PR 1 / 0");
}

TEST_P(MemoryTest, EndlessRecursionReportsOutOfStackSpaceOnce) {
    std::string once;
    for (int i = 0; i < 6; i++) once += "!Out of stack space\n|";
    EXPECT_EQ(OnSmallStack(EndlessRecursion), once + "[69]\nAFTER\n|!Out of stack space\n|!Can't divide by 0\n1\n");
}

// Loops whose passes apply no procedure at all.
const char* const kBareLoops[] = {"WHILE \"TRUE []", "MAKE \"I 0 WHILE :I < 1 []", "REPEAT 100000000 []",
                                  "DOUNTIL [] \"FALSE"};

TEST_P(MemoryTest, StepBudgetEndsLoopsThatApplyNothing) {
    SetLogoStepBudget(5000);
    for (const char* loop : kBareLoops) {
        EXPECT_EQ(RunText(std::string(loop) + "\nPR \"NEVER"), "") << loop;
        EXPECT_TRUE(LogoHalted()) << loop;
    }
}

TEST_P(MemoryTest, EscapeDownEndsLoopsAndReleasedLetsRunsGoOn) {
    win::input::Key(win::WM_KEYDOWN, win::VK_ESCAPE);
    for (const char* loop : kBareLoops) {
        EXPECT_EQ(RunText(std::string(loop) + "\nPR \"NEVER"), "") << loop;
        EXPECT_FALSE(LogoHalted()) << loop;
    }
    EXPECT_EQ(RunText("TO P\nP\nEND\nP\nPR \"NEVER"), "");
    win::input::Key(win::WM_KEYUP, win::VK_ESCAPE);
    EXPECT_EQ(RunText("MAKE \"I 0 WHILE :I < 2 [MAKE \"I :I + 1 PR :I]"), "1\n2\n");
}

int gLinesBeforeEscape = 0;
void PressEscapeAfterLines(char c) {
    Transcript() += c;
    if (c == '\n' && --gLinesBeforeEscape == 0) win::input::Key(win::WM_KEYDOWN, win::VK_ESCAPE);
}

TEST_P(MemoryTest, EscapeStopsAWhileThatStaysTrueAtTheEndOfThePass) {
    for (const char* loop : {"WHILE \"TRUE [PR 1 PR 2]", "REPEAT 1000 [PR 1 PR 2]", "DOUNTIL [PR 1 PR 2] \"FALSE"}) {
        Transcript().clear();
        gLinesBeforeEscape = 3;
        std::string text = std::string(loop) + "\nPR \"NEVER";
        RunLogoText(text.data(), static_cast<uint32_t>(text.size()), EmptyInputLine, PressEscapeAfterLines, 0);
        EXPECT_EQ(Transcript(), "1\n2\n1\n2\n") << loop;
        win::input::Key(win::WM_KEYUP, win::VK_ESCAPE);
    }
}

TEST_P(MemoryTest, ErrorBoxShowsTheLineBeingRun) {
    RunText("PR 1 FD");
    EXPECT_EQ(LastBox(), "Logo Error: Not enough inputs to FD\n\nAt: PR 1 FD");
}

INSTANTIATE_TEST_SUITE_P(Modes, MemoryTest, LOGO_MODES);

// Without a collection before every allocation, so that the damage is
// still there when the allocation takes the node.
class FreeListTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLogo(false); }
    void TearDown() override { ResetLogo(false); }
};

// A stale value written into a freed node (the head of a fresh free list,
// the first node of block 1) is reported by the allocation that takes it;
// the collector rebuilds the list and allocations go on with sound nodes.
TEST_F(FreeListTest, DamagedFreeNodeIsReportedAndTheListRebuilt) {
    ASSERT_EQ(InitLogoMemory(), 1);
    Node(kNodesPerBlock).flags = kNodeList;
    Node(kNodesPerBlock).a = 0xFFFFFF00u;
    for (int i = 0; i < 3 * int(kNodesPerBlock); i++) {
        LogoRef r = NewNode();
        ASSERT_NE(r, 0u);
        ASSERT_GE(r, kNodesPerBlock);
        ASSERT_LT(r / kNodesPerBlock, gNodeTable.size());
    }
    const auto& boxes = win::headless::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("Expression: n.flags == 0 && linkOk\nFile: logo_memory.cpp", 0), 0u) << boxes[0].text;
}

}  // namespace
}  // namespace logo_test
