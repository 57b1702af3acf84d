// The evaluator's and the primitives' quick ways against their first forms
// (SetLogoPlainPaths): random programs of names (global, inputs, LOCAL,
// erased, buried, made anew), quoted words, ITEM walks over words, list
// copies, infix and prefix expressions, procedures called at every depth,
// and damaged texts (missing inputs, stray operators, open brackets) must
// print the same and report the same errors, in both collector modes; a
// heap held to its size runs out where the first forms do.
#include <random>
#include <string>
#include <vector>

#include "logo_fixture.h"

namespace logo_test {
namespace {

using FastPathsTest = LogoTest;

std::string Transcribe(const std::vector<std::string>& statements, bool plain, bool everyAlloc, uint32_t blocks = 0) {
    ResetLogo(everyAlloc);
    SetLogoNodeBlockLimit(blocks);
    SetLogoPlainPaths(plain);
    std::string all;
    for (const std::string& s : statements) all += RunText(s);
    SetLogoPlainPaths(false);
    SetLogoNodeBlockLimit(0);
    return all;
}

void ExpectSameAsPlain(const std::vector<std::string>& statements, bool everyAlloc, const std::string& what,
                       uint32_t blocks = 0) {
    const std::string plain = Transcribe(statements, true, everyAlloc, blocks);
    const std::string fast = Transcribe(statements, false, everyAlloc, blocks);
    ASSERT_EQ(fast, plain) << what;
}

struct Generator {
    std::mt19937 rng;
    explicit Generator(uint32_t seed) : rng(seed) {}
    int Pick(int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); }

    // Names that differ only in case, share first letters, or are erased.
    std::string Name() {
        static const char* const kNames[] = {"A",  "a",  "AB",        "Ab",        "ABC", "V0",
                                             "V1", "v1", "LONGNAME1", "LongName2", "N"};
        return kNames[Pick(sizeof kNames / sizeof *kNames)];
    }

    std::string Word() {
        static const int kLengths[] = {0, 1, 3, 4, 5, 8, 9, 17, 33};
        int n = kLengths[Pick(sizeof kLengths / sizeof *kLengths)];
        std::string w = "\"";
        for (int i = 0; i < n; i++) w += "ABCxyz0123"[Pick(10)];
        return w;
    }

    std::string Atom() {
        switch (Pick(7)) {
        case 0:
        case 1: return ":" + Name();
        case 2: return std::to_string(Pick(200) - 50);
        case 3: return "[A B [C] D]";
        case 4: return "THING \"" + Name();
        default: return Word();
        }
    }

    std::string Expr(int depth) {
        if (depth == 0) return Atom();
        std::string a = Expr(depth - 1);
        switch (Pick(16)) {
        case 0: return a + " + " + Expr(depth - 1);
        case 1: return a + " * 2 - " + Expr(depth - 1);
        case 2: return "(" + a + " < " + Expr(depth - 1) + ")";
        case 3: return a + " = " + Expr(depth - 1);
        case 4: return "ITEM " + std::to_string(1 + Pick(30)) + " " + a;
        case 5: return "LPUT " + a + " " + Expr(depth - 1);
        case 6: return "FPUT " + a + " " + Expr(depth - 1);
        case 7: return "BL " + a;
        case 8: return "BF " + a;
        case 9: return "WORD " + a + " " + Expr(depth - 1);
        case 10: return "SE " + a + " " + Expr(depth - 1);
        case 11: return "(LIST " + a + " " + Expr(depth - 1) + " " + Atom() + ")";
        case 12: return "P" + std::to_string(Pick(3)) + " " + a;
        case 13: return "COUNT " + a;
        case 14: return "- " + a;
        default: return "FIRST " + a;
        }
    }

    // A statement, now and then damaged; loops run the same words again
    // after the names change.
    std::string Statement(int depth = 1) {
        if (depth > 0 && Pick(3) == 0)
            return "REPEAT " + std::to_string(2 + Pick(2)) + " [" + Statement(depth - 1) + " " + Statement(depth - 1) +
                   "]";
        std::string s;
        if (depth > 0 && Pick(3) == 0) {
            // The same words looked up again once their name has changed.
            const std::string n = Name();
            static const char* const kChanges[] = {"ERN \"",       "BURYNAME \"", "UNBURYNAME \"",
                                                   "ERNS MAKE \"", "MAKE \"",     "BURYALL UNBURYNAME \""};
            const std::string change =
                kChanges[Pick(sizeof kChanges / sizeof *kChanges)] + n + (Pick(2) ? " " + Expr(0) : std::string());
            return "REPEAT 3 [SHOW NAMEP \"" + n + " " + change + " IF NAMEP \"" + n + " [SHOW :" + n +
                   " SHOW THING \"" + n + "]]";
        }
        switch (Pick(14)) {
        case 0:
        case 1:
        case 2: s = "MAKE \"" + Name() + " " + Expr(1 + Pick(2)); break;
        case 3: s = "ERN \"" + Name(); break;
        case 4: s = "BURYNAME \"" + Name(); break;
        case 5: s = "UNBURYNAME \"" + Name(); break;
        case 6: s = "IF NAMEP \"" + Name() + " [SHOW :" + Name() + "]"; break;
        case 7: s = "RECYCLE"; break;
        case 8: s = "MAKE \"N 1 + :N SHOW ITEM :N :W"; break;
        case 9: s = "SHOW P" + std::to_string(Pick(3)) + " " + Expr(1); break;
        default: s = "SHOW " + Expr(1 + Pick(3)); break;
        }
        switch (Pick(20)) {
        case 0: return s.substr(0, s.size() / 2);  // cut short
        case 1: return s + " +";
        case 2: return "[" + s;
        case 3: return s + " ]";
        default: return s;
        }
    }
};

// Procedures whose inputs and locals share names with the globals, calling
// each other to a depth the caller picks.
const char* const kProcedures[] = {
    "TO P0 :A\nOUTPUT (LIST :A :V0 THING \"AB)\nEND",
    "TO P1 :V0\nLOCAL \"AB\nMAKE \"AB WORD :V0 \"X\nOUTPUT P0 :AB\nEND",
    "TO P2 :N\nIF :N < 1 [OUTPUT :A]\nOUTPUT LPUT :N P2 :N - 1\nEND",
};

std::vector<std::string> Program(Generator& g) {
    std::vector<std::string> program(std::begin(kProcedures), std::end(kProcedures));
    for (const char* n : {"A", "AB", "ABC", "V0", "V1", "LONGNAME1", "LongName2", "N"})
        program.push_back("MAKE \"" + std::string(n) + " " + std::to_string(g.Pick(9)));
    program.push_back("MAKE \"W \"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    for (int i = 0; i < 70; i++) program.push_back(g.Statement());
    program.push_back("SHOW (LIST :A :AB :V0 :N)");
    return program;
}

// With a collection before every allocation, the first eight programs.
TEST_P(FastPathsTest, RandomProgramsPrintAsTheFirstForms) {
    const uint32_t programs = GetParam() ? 8 : 24;
    for (uint32_t seed = 1; seed <= programs; seed++) {
        Generator g(seed);
        ExpectSameAsPlain(Program(g), GetParam(), "seed " + std::to_string(seed));
    }
}

// Calls at every depth up to the one that runs out of machine stack (with
// a collection before every allocation, the shallower ones).
TEST_P(FastPathsTest, EveryDepthOfCallsPrintsAsTheFirstForms) {
    const bool everyAlloc = GetParam();
    std::vector<std::string> program(std::begin(kProcedures), std::end(kProcedures));
    program.push_back("MAKE \"A [] MAKE \"AB \"Q MAKE \"V0 0");
    const std::vector<int> depths =
        everyAlloc ? std::vector<int>{0, 1, 2, 3, 7, 30} : std::vector<int>{0, 1, 2, 3, 7, 30, 200, 900};
    for (int depth : depths)
        program.push_back("SHOW COUNT P2 " + std::to_string(depth) + " SHOW P1 " + std::to_string(depth));
    program.push_back("TO DEEP :N\nIF :N = 0 [OUTPUT 0]\nMAKE \"V0 :N\nOUTPUT 1 + DEEP :N - 1\nEND");
    for (int depth : depths) program.push_back("SHOW DEEP " + std::to_string(depth * 5 + 1) + " SHOW :V0");
    if (!everyAlloc) {
        program.push_back("TO ENDLESS :N\nOUTPUT ENDLESS :N + 1\nEND");
        program.push_back("SHOW ENDLESS 1");
        program.push_back("SHOW :V0");
    }
    ExpectSameAsPlain(program, everyAlloc, "depths");
}

// Walks a word with ITEM forwards, backwards and at random, between changes
// of the word and collections, as the cursor of the last ITEM would be
// wrongly kept.
TEST_P(FastPathsTest, ItemWalksPrintAsTheFirstForms) {
    Generator g(7);
    std::vector<std::string> program = {
        "MAKE \"W \" MAKE \"I 0 REPEAT 90 [MAKE \"I :I + 1 MAKE \"W WORD :W CHAR 65 + REMAINDER :I 26]"};
    program.push_back("MAKE \"I 0 REPEAT 95 [MAKE \"I :I + 1 TYPE ITEM :I :W] PR \"");
    program.push_back("MAKE \"I 91 REPEAT 91 [MAKE \"I :I - 1 TYPE ITEM :I :W] PR \"");
    for (int i = 0; i < 60; i++) {
        int at = 1 + g.Pick(100);
        switch (g.Pick(5)) {
        case 0: program.push_back("MAKE \"W WORD :W \"Z"); break;
        case 1: program.push_back("MAKE \"W BF :W"); break;
        case 2: program.push_back("RECYCLE"); break;
        case 3: program.push_back("MAKE \"V WORD :W :W SHOW ITEM " + std::to_string(at) + " :V"); break;
        default: program.push_back("SHOW ITEM " + std::to_string(at) + " :W"); break;
        }
    }
    ExpectSameAsPlain(program, GetParam(), "item walks");
}

// A heap held to its size runs out of space at the same step, and goes on
// the same after it, whether list copies take their nodes in one loop or
// one by one.
TEST_P(FastPathsTest, CappedHeapRunsOutWhereTheFirstFormsDo) {
    const std::vector<std::string> program = {
        "MAKE \"L [] REPEAT 400 [MAKE \"L LPUT \"X :L]",
        "PR COUNT :L",
        "MAKE \"M BL :L PR COUNT :M",
        "MAKE \"L [] PR COUNT LPUT 1 [2 3]",
    };
    for (uint32_t blocks : {2u, 3u, 5u}) ExpectSameAsPlain(program, GetParam(), "blocks", blocks);
}

INSTANTIATE_TEST_SUITE_P(Modes, FastPathsTest, LOGO_MODES);

}  // namespace
}  // namespace logo_test
