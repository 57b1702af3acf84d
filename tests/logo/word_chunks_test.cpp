// The chunk forms of the word primitives against their plain, string-through
// forms: the same programs must print the same, in both collector modes, and
// the shared BUTFIRST ring must neither change a word nor keep one alive.
#include <random>
#include <string>
#include <utility>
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
            if (g.Pick(4) == 0)
                program.push_back("MAKE \"V" + std::to_string(g.Pick(4)) + " " + e);
            else
                program.push_back("SHOW " + e);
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
    EXPECT_EQ(s,
              "ABCDEFGHIJKLMNOPQRSTUVWXYZ\nBCDEFGHIJKLMNOPQRSTUVWXYZ\nEFGHIJKLMNOPQRSTUVWXYZ\n"
              "EFGHIJKLMNOPQRSTUVWXYZ!\nFGHIJKLMNOPQRSTUVWXYZ\nFGHIJKLMNOPQRSTUVWXYZ\n");
    // The fourth shift is the word's own second chunk.
    EXPECT_EQ(RunText("PR EQUALP :D BF BF BF BF :S"), "TRUE\n");
}

uint32_t LiveNodes() {
    RecycleNodes();
    return static_cast<uint32_t>(gNodeTable.size() - 1) * kNodesPerBlock - FreeNodeCount();
}

// Runs the statements in one form, checking what each prints, and counts the
// nodes still in use after them.
uint32_t LiveNodesAfter(const std::vector<std::pair<std::string, std::string>>& steps, bool plain, bool everyAlloc) {
    ResetLogo(everyAlloc);
    SetLogoPlainWords(plain);
    for (const auto& [text, printed] : steps) EXPECT_EQ(RunText(text), printed) << text;
    uint32_t live = LiveNodes();
    SetLogoPlainWords(false);
    return live;
}

// The shifted copies live only while a value reaches them: once the words are
// erased, the collector leaves as many nodes in use as after the plain walk.
TEST_P(WordChunksTest, ShiftRingsKeepNothingAlive) {
    const std::string walk =
        "MAKE \"S \" REPEAT 60 [MAKE \"S WORD :S \"ABCDEFG] MAKE \"W :S "
        "REPEAT 200 [MAKE \"W BF :W] MAKE \"K BF BF :S";
    const std::vector<std::pair<std::string, std::string>> steps = {
        {walk, ""}, {"PR COUNT :W PR COUNT :K", "220\n418\n"}, {"ERN \"S ERN \"W ERN \"K", ""}};
    EXPECT_EQ(LiveNodesAfter(steps, false, GetParam()), LiveNodesAfter(steps, true, GetParam()));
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
        SetLogoNodeBlockLimit(kLogoNodeBlockLimit);
    }
    EXPECT_EQ(out[0], out[1]);
}

INSTANTIATE_TEST_SUITE_P(Modes, WordChunksTest, LOGO_MODES);

// WORD goes on in the room of its first input's last chunk: the shorter word
// must read as before whatever longer words are made from it, dropped or
// walked, and equal words must stay equal however they are chunked.
using WordRoomTest = LogoTest;

struct RoomCase {
    const char* what;
    const char* source;
    const char* expected;
};

const RoomCase kRoomCases[] = {
    {"two longer words from one shorter",
     "MAKE \"A WORD \"ABCD \"EFG MAKE \"B WORD :A \"H MAKE \"C WORD :A \"XYZ "
     "PR :A PR :B PR :C PR (LIST COUNT :A COUNT :B COUNT :C LAST :A LAST :B LAST :C)",
     "ABCDEFG\nABCDEFGH\nABCDEFGXYZ\n7 8 10 G H Z\n"},
    {"a full last chunk takes a new one",
     "MAKE \"A WORD \"ABCD \"EFGH MAKE \"B WORD :A \"IJKLM MAKE \"C WORD :A \"Q "
     "PR :A PR :B PR :C PR BL :A PR ITEM 8 :A PR ITEM 9 :B",
     "ABCDEFGH\nABCDEFGHIJKLM\nABCDEFGHQ\nABCDEFG\nH\nI\n"},
    {"equal words however they were made",
     "MAKE \"A WORD \"ABCD \"EF MAKE \"B WORD :A \"GH MAKE \"C WORD :A \"GHI "
     "PR (LIST EQUALP :A \"ABCDEF EQUALP :B \"ABCDEFGH EQUALP :C \"ABCDEFGHI EQUALP :A :B "
     "EQUALP :B BL :C MEMBERP :A (LIST \"X \"ABCDEF) MEMBERP \"FG :B BEFOREP :A :B)",
     "TRUE TRUE TRUE FALSE TRUE TRUE TRUE TRUE\n"},
    {"names and property keys",
     "MAKE \"A WORD \"ABCD \"EF MAKE \"B WORD :A \"GH MAKE :A 1 MAKE :B 2 "
     "PPROP :A \"K 3 PPROP :B \"K 4 PR (LIST THING \"abcdef THING \"ABCDEFGH GPROP \"ABCDEF \"K "
     "GPROP \"ABCDEFGH \"K NAMEP WORD :A \"G)",
     "1 2 3 4 FALSE\n"},
    {"a word extended by itself",
     "MAKE \"A WORD \"ABCD \"EF MAKE \"B (WORD :A :A :A) MAKE \"C WORD :B 12 PR :A PR :B PR :C PR COUNT :C",
     "ABCDEF\nABCDEFABCDEFABCDEF\nABCDEFABCDEFABCDEF12\n20\n"},
    {"a walk down the word closes its room",
     "MAKE \"S \" REPEAT 5 [MAKE \"S WORD :S \"ABCD] MAKE \"T BF BF BF BF BF :S "
     "MAKE \"U WORD :S \"XY PR :T PR :U PR BF BF BF BF :S PR WORD :T \"!",
     "BCDABCDABCDABCD\nABCDABCDABCDABCDABCDXY\nABCDABCDABCDABCD\nBCDABCDABCDABCD!\n"},
    {"a walk down the shorter word after a longer one was made",
     "MAKE \"S \" REPEAT 5 [MAKE \"S WORD :S \"ABCD] MAKE \"L WORD :S \"XYZ "
     "MAKE \"T BF BF BF BF BF :S PR :T PR BF BF BF BF BF :L PR COUNT :T",
     "BCDABCDABCDABCD\nBCDABCDABCDABCDXYZ\n15\n"},
    {"ITEM past the end shows the word's own rest",
     "MAKE \"A WORD \"ABCD \"EF MAKE \"B WORD :A \"XY\nSHOW ITEM 7 :A\nSHOW ITEM 7 :B\nSHOW ITEM 9 :A",
     "!ITEM doesn't like [:A] as input\nEF\nX\n!ITEM doesn't like [:A] as input\n\n"},
    {"printed in error messages", "MAKE \"A WORD \"ABCD \"EF MAKE \"B WORD :A \"GH FPUT 1 :A",
     "!FPUT doesn't like \"ABCDEF as input\n!You didn't say what to do with \"ABCDEF\n"},
    {"read as a line",
     "MAKE \"A (WORD \"ABC CHAR 32 \"DEFGH) MAKE \"B (WORD :A CHAR 32 \"IJ) SHOW PARSE :A SHOW PARSE :B",
     "[ABC DEFGH]\n[ABC DEFGH IJ]\n"},
};

TEST_P(WordRoomTest, ShorterWordsReadAsBefore) {
    for (const RoomCase& c : kRoomCases) {
        for (int plain = 0; plain < 2; plain++) {
            ResetLogo(GetParam());
            SetLogoPlainWords(plain != 0);
            // Each line runs on its own, so an error stops only its line.
            std::string out, source = c.source;
            for (size_t at = 0, end; at <= source.size(); at = end + 1) {
                end = source.find('\n', at);
                if (end == std::string::npos) end = source.size();
                out += RunText(source.substr(at, end - at));
            }
            EXPECT_EQ(out, c.expected) << c.what << (plain ? " (plain)" : "");
            SetLogoPlainWords(false);
        }
    }
}

// A longer word that is dropped leaves nothing alive behind the shorter one,
// and the shorter one then takes a fresh copy instead of following what the
// dropped word's chunks have become.
TEST_P(WordRoomTest, DroppedLongerWordsKeepNothingAlive) {
    const std::string build = "MAKE \"A WORD \"ABCD \"EFGH MAKE \"B WORD :A \"IJKLMNOPQRST";
    const std::string churn = "ERN \"B RECYCLE MAKE \"L [] REPEAT 50 [MAKE \"L FPUT [1 2] :L]";
    const std::vector<std::pair<std::string, std::string>> steps = {
        {build, ""},
        {churn, ""},
        {"MAKE \"C WORD :A \"UV PR :A PR :C PR COUNT :C", "ABCDEFGH\nABCDEFGHUV\n10\n"},
        {"ERN \"C ERN \"L", ""}};
    EXPECT_EQ(LiveNodesAfter(steps, false, GetParam()), LiveNodesAfter(steps, true, GetParam()));
}

// Random programs that grow, fork and take apart words made by WORD, keep
// the old ones in variables and read all of them again at the end, against
// the plain forms that copy every word.
struct RoomGenerator {
    std::mt19937 rng;
    explicit RoomGenerator(uint32_t seed) : rng(seed) {}
    int Pick(int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); }
    std::string Var() { return ":V" + std::to_string(Pick(6)); }
    std::string Piece() {
        static const char* kPieces[] = {"\"A",
                                        "\"BC",
                                        "\"DEF",
                                        "\"GHIJ",
                                        "\"KLMNO",
                                        "7",
                                        "\"",
                                        "FIRST "
                                        ":V0"};
        return Pick(3) ? kPieces[Pick(8)] : Var();
    }
    std::string Reader(const std::string& v) {
        switch (Pick(9)) {
        case 0: return "FIRST " + v;
        case 1: return "LAST " + v;
        case 2: return "BF " + v;
        case 3: return "BL " + v;
        case 4: return "ITEM " + std::to_string(1 + Pick(30)) + " " + v;
        case 5: return "COUNT " + v;
        case 6: return "EQUALP " + v + " " + Var();
        case 7: return "MEMBERP " + Piece() + " " + v;
        default: return v;
        }
    }
};

TEST_P(WordRoomTest, RandomGrowthReadsAsThePlainForms) {
    for (uint32_t seed = 1; seed <= 10; seed++) {
        RoomGenerator g(seed);
        std::vector<std::string> program;
        for (int v = 0; v < 6; v++) program.push_back("MAKE \"V" + std::to_string(v) + " WORD \"ABCD \"E");
        for (int i = 0; i < 120; i++) {
            std::string to = "MAKE \"V" + std::to_string(g.Pick(6)) + " ";
            switch (g.Pick(8)) {
            case 0:
            case 1:
            case 2: program.push_back(to + "WORD " + g.Var() + " " + g.Piece()); break;
            case 3: program.push_back(to + "(WORD " + g.Var() + " " + g.Piece() + " " + g.Piece() + ")"); break;
            case 4: program.push_back(to + "BF " + g.Var()); break;
            case 5:
                program.push_back("MAKE \"W " + g.Var() + " REPEAT " + std::to_string(g.Pick(12)) +
                                  " [MAKE \"W BF :W] SHOW :W");
                break;
            default: program.push_back("SHOW " + g.Reader(g.Var()));
            }
            if (g.Pick(12) == 0) program.push_back("RECYCLE");
        }
        program.push_back("SHOW (LIST :V0 :V1 :V2 :V3 :V4 :V5)");
        program.push_back("SHOW (LIST COUNT :V0 COUNT :V1 COUNT :V2 COUNT :V3 COUNT :V4 COUNT :V5)");
        std::string out[2];
        for (int plain = 0; plain < 2; plain++) {
            ResetLogo(GetParam());
            SetLogoPlainWords(plain != 0);
            for (const std::string& s : program) out[plain] += RunText(s);
            SetLogoPlainWords(false);
        }
        ASSERT_EQ(out[0], out[1]) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, WordRoomTest, LOGO_MODES);

}  // namespace
}  // namespace logo_test
