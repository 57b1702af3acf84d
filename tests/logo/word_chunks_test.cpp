// The chunk forms of the word primitives against their plain, string-through
// forms: the same programs must print the same, in both collector modes, and
// the shared BUTFIRST ring must neither change a word nor keep one alive.
#include <random>
#include <string>
#include <vector>

#include "logo_fixture.h"

namespace logo_test {
namespace {

using WordChunksTest = LogoTest;

// Runs each statement on its own line (an error stops only its own line) and
// returns the whole transcript.
std::string RunStatements(const std::vector<std::string>& statements, bool plain, bool everyAlloc) {
    ResetLogo(everyAlloc);
    SetLogoPlainWords(plain);
    std::string all;
    for (const std::string& s : statements) all += RunText(s);
    SetLogoPlainWords(false);
    return all;
}

void ExpectSameAsPlain(const std::vector<std::string>& statements, bool everyAlloc, const std::string& what) {
    std::string plain = RunStatements(statements, true, everyAlloc);
    std::string chunked = RunStatements(statements, false, everyAlloc);
    ASSERT_EQ(chunked, plain) << what;
}

struct Generator {
    std::mt19937 rng;
    explicit Generator(uint32_t seed) : rng(seed) {}
    int Pick(int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); }

    std::string Word() {
        // Lengths around the chunk edges matter most.
        static const int kLengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 12, 13, 16, 17, 31, 32, 33, 60};
        int n = kLengths[Pick(sizeof kLengths / sizeof kLengths[0])];
        std::string w = "\"";
        for (int i = 0; i < n; i++) w += "ABCXYZabc0123456789"[Pick(19)];
        return n ? w : "\"";
    }

    std::string Atom() {
        switch (Pick(6)) {
            case 0: return ":V" + std::to_string(Pick(4));
            case 1: return std::to_string(Pick(100000) - 500);
            case 2: return "3.25";
            default: return Word();
        }
    }

    std::string Expr(int depth) {
        if (depth == 0) return Atom();
        std::string a = Expr(depth - 1);
        switch (Pick(12)) {
            case 0: return "FIRST " + a;
            case 1: return "LAST " + a;
            case 2: return "BF " + a;
            case 3: return "BL " + a;
            case 4: return "ITEM " + std::to_string(Pick(40)) + " " + a;
            case 5: return "COUNT " + a;
            case 6: return "WORD " + a + " " + Expr(depth - 1);
            case 7: return "(WORD " + a + " " + Expr(depth - 1) + " " + Atom() + ")";
            case 8: return "BF BF BF BF " + a;
            case 9: return "ASCII " + a;
            case 10: return "EQUALP " + a + " " + Expr(depth - 1);
            default: return "(WORD)";
        }
    }
};

TEST_P(WordChunksTest, RandomOperationsPrintAsThePlainForms) {
    for (uint32_t seed = 1; seed <= 12; seed++) {
        Generator g(seed);
        std::vector<std::string> program;
        for (int v = 0; v < 4; v++) program.push_back("MAKE \"V" + std::to_string(v) + " " + g.Expr(2));
        for (int i = 0; i < 60; i++) {
            std::string e = g.Expr(1 + g.Pick(3));
            if (g.Pick(4) == 0) program.push_back("MAKE \"V" + std::to_string(g.Pick(4)) + " " + e);
            else program.push_back("SHOW " + e);
            if (g.Pick(10) == 0) program.push_back("RECYCLE");
        }
        // Every kept value must still read as it did when it was made.
        program.push_back("SHOW (LIST :V0 :V1 :V2 :V3)");
        ExpectSameAsPlain(program, GetParam(), "seed " + std::to_string(seed));
    }
}

// Walks long words down with BUTFIRST, keeping steps of every shift in
// variables, collecting now and then, and taking words apart again from the
// kept steps; the kept words are shown at the end to catch any change.
TEST_P(WordChunksTest, ButFirstWalksPrintAsThePlainForms) {
    for (uint32_t seed = 1; seed <= 4; seed++) {
        Generator g(seed);
        std::string word = "\"";
        int length = 40 + g.Pick(40);
        for (int i = 0; i < length; i++) word += "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"[g.Pick(30)];
        std::vector<std::string> program = {"MAKE \"S " + word, "MAKE \"W :S"};
        for (int step = 0; step < length + 2; step++) {
            program.push_back("MAKE \"W BF :W SHOW :W SHOW COUNT :W");
            if (g.Pick(5) == 0) program.push_back("MAKE \"K" + std::to_string(step) + " :W");
            if (g.Pick(7) == 0) program.push_back("RECYCLE");
            if (g.Pick(6) == 0) program.push_back("SHOW BF BF :S SHOW WORD BF :W \"Q");
        }
        std::string keep = "SHOW (LIST :S";
        for (int step = 0; step < length + 2; step++) {
            program.push_back("IF NAMEP \"K" + std::to_string(step) + " [SHOW BF BF BF :K" + std::to_string(step) +
                              " SHOW BL :K" + std::to_string(step) + "]");
        }
        program.push_back(keep + ")");
        ExpectSameAsPlain(program, GetParam(), "seed " + std::to_string(seed));
    }
}

TEST_P(WordChunksTest, SharedShiftsAreNeverChanged) {
    std::string s = RunText(
        "MAKE \"S \"ABCDEFGHIJKLMNOPQRSTUVWXYZ MAKE \"A BF :S MAKE \"B BF :A MAKE \"C BF :B MAKE \"D BF :C "
        "MAKE \"X WORD :D \"! MAKE \"Y WORD :A :D PR :S PR :A PR :D PR :X PR BF :D PR BF BF BF BF BF :S");
    EXPECT_EQ(s, "ABCDEFGHIJKLMNOPQRSTUVWXYZ\nBCDEFGHIJKLMNOPQRSTUVWXYZ\nEFGHIJKLMNOPQRSTUVWXYZ\n"
                 "EFGHIJKLMNOPQRSTUVWXYZ!\nFGHIJKLMNOPQRSTUVWXYZ\nFGHIJKLMNOPQRSTUVWXYZ\n");
    // The fourth shift is the word's own second chunk.
    EXPECT_EQ(RunText("PR EQUALP :D BF BF BF BF :S"), "TRUE\n");
}

uint32_t LiveNodes() {
    RecycleNodes();
    return static_cast<uint32_t>(gNodeTable.size() - 1) * kNodesPerBlock - FreeNodeCount();
}

// The shifted copies live only while a value reaches them: once the words are
// erased, the collector leaves as many nodes in use as after the plain walk.
TEST_P(WordChunksTest, ShiftRingsKeepNothingAlive) {
    const std::string walk =
        "MAKE \"S \" REPEAT 60 [MAKE \"S WORD :S \"ABCDEFG] MAKE \"W :S "
        "REPEAT 200 [MAKE \"W BF :W] MAKE \"K BF BF :S";
    uint32_t live[2];
    for (int plain = 0; plain < 2; plain++) {
        ResetLogo(GetParam());
        SetLogoPlainWords(plain != 0);
        RunText(walk);
        EXPECT_EQ(RunText("PR COUNT :W PR COUNT :K"), "220\n418\n");
        RunText("ERN \"S ERN \"W ERN \"K");
        live[plain] = LiveNodes();
        SetLogoPlainWords(false);
    }
    EXPECT_EQ(live[0], live[1]);
}

// A heap held to its size takes the plain copy when the three shifts would
// not fit, so it runs out of space where the plain form does.
TEST_P(WordChunksTest, CappedHeapRunsOutWhereThePlainFormDoes) {
    std::vector<std::string> program = {"MAKE \"S \" REPEAT 160 [MAKE \"S WORD :S \"ABCDEFGHIJKLMNOP]",
                                        "MAKE \"T :S REPEAT 30 [MAKE \"T BF :T] PR COUNT :T"};
    std::string out[2];
    for (int plain = 0; plain < 2; plain++) {
        ResetLogo(GetParam());
        SetLogoNodeBlockLimit(3);
        SetLogoPlainWords(plain != 0);
        for (const std::string& s : program) out[plain] += RunText(s);
        SetLogoPlainWords(false);
        SetLogoNodeBlockLimit(0);
    }
    EXPECT_EQ(out[0], out[1]);
}

INSTANTIATE_TEST_SUITE_P(Modes, WordChunksTest, LOGO_MODES);

}  // namespace
}  // namespace logo_test
