// StackLogo: recursion, list building, arithmetic loops and property lists;
// then every kind of program beside terminal UCBLogo's figure for the same
// text, measured by hand as a reference.
#include <benchmark/benchmark.h>

#include <string>

#include "logo/logo_errors.h"
#include "logo/logo_io.h"
#include "logo/logo_memory.h"
#include "logo/logo_run.h"

namespace {

// Takes both what programs print and what the error box is given, so an error spoils the
// comparison with the expected text and then serves as the skip message.
std::string gOut;
void Collect(char c) { gOut += c; }
void Box(const char* text) { gOut += text; }

void Run(const std::string& text) {
    RunLogoText(text.data(), static_cast<uint32_t>(text.size()), EmptyInputLine, Collect, 0);
}

// Shuts the interpreter down first so that names and procedures of the benchmark before do not
// carry over, then runs the definitions. An empty text leaves just the fresh start.
void Setup(const std::string& definitions) {
    ShutdownLogo();
    SetLogoErrorBoxProc(Box);
    gTurtleTextOn = 0;
    Run(definitions);
}

void BM_Fibonacci20(benchmark::State& state) {
    Setup("TO FIB :N\nIF :N < 2 [OUTPUT :N]\nOUTPUT (FIB :N - 1) + FIB :N - 2\nEND");
    for (auto _ : state) {
        gOut.clear();
        // The result is kept in R, so the timed text prints nothing. FIB 20 makes 21,891 calls,
        // since each call with an input above 1 makes two more.
        Run("MAKE \"R FIB 20");
    }
    Run("PR :R");
    if (gOut != "6765\n") state.SkipWithError(gOut.c_str());
}
BENCHMARK(BM_Fibonacci20)->Unit(benchmark::kMillisecond);

void BM_Fibonacci23(benchmark::State& state) {
    Setup("TO FIB :N\nIF :N < 2 [OUTPUT :N]\nOUTPUT (FIB :N - 1) + FIB :N - 2\nEND");
    for (auto _ : state) {
        gOut.clear();
        Run("MAKE \"R FIB 23");
    }
    Run("PR :R");
    if (gOut != "28657\n") state.SkipWithError(gOut.c_str());
}
BENCHMARK(BM_Fibonacci23)->Unit(benchmark::kMillisecond);

// Argument 1 runs the plain, string-through word forms beside the chunk ones.
void BM_WordBuild10000(benchmark::State& state) {
    Setup("");
    SetLogoPlainWords(state.range(0) != 0);
    for (auto _ : state) {
        gOut.clear();
        // The lone quote is the empty word, so each pass starts again from nothing and adds one A
        // 10,000 times.
        Run("MAKE \"W \" REPEAT 10000 [MAKE \"W WORD :W \"A]");
    }
    gOut.clear();
    Run("PR COUNT :W");
    // The setting outlives the benchmark, so it is put back before the result is judged, or later
    // benchmarks would run with plain words.
    SetLogoPlainWords(false);
    if (gOut != "10000\n") state.SkipWithError(gOut.c_str());
}
BENCHMARK(BM_WordBuild10000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_WordWalk10000(benchmark::State& state) {
    // WALK's input is its own variable, so cutting it down leaves S whole for the next pass. C is
    // not an input and stays after the call, holding the last letter taken: J.
    Setup("TO WALK :W\nWHILE NOT EMPTYP :W [MAKE \"C FIRST :W MAKE \"W BF :W]\nEND");
    Run("MAKE \"S \" REPEAT 1000 [MAKE \"S WORD :S \"ABCDEFGHIJ]");
    SetLogoPlainWords(state.range(0) != 0);
    for (auto _ : state) {
        gOut.clear();
        Run("WALK :S");
    }
    gOut.clear();
    Run("PR :C");
    SetLogoPlainWords(false);
    if (gOut != "J\n") state.SkipWithError(gOut.c_str());
}
BENCHMARK(BM_WordWalk10000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BuildAndReverse10000(benchmark::State& state) {
    // REV takes the first item off L and puts it at the front of R, so [1 2 3] becomes [3 2 1]. L
    // inside REV is its input; the caller's L changes only when the result is assigned.
    Setup(
        "TO BUILD :N\nMAKE \"L []\nREPEAT :N [MAKE \"L FPUT \"WORD :L]\nEND\n"
        "TO REV :L\nMAKE \"R []\nWHILE NOT EMPTYP :L [MAKE \"R FPUT FIRST :L :R MAKE \"L BF :L]\nOUTPUT :R\nEND");
    for (auto _ : state) {
        gOut.clear();
        Run("BUILD 10000 MAKE \"L REV :L");
    }
    gOut.clear();
    Run("PR COUNT :L");
    if (gOut != "10000\n") state.SkipWithError(gOut.c_str());
}
BENCHMARK(BM_BuildAndReverse10000)->Unit(benchmark::kMillisecond);

void BM_MillionArithmeticSteps(benchmark::State& state) {
    Setup("");
    for (auto _ : state) {
        gOut.clear();
        // Multiplication goes first, so a step adds 6 and takes 5: S grows by 1 and ends at
        // 1,000,000.
        Run("MAKE \"S 0 REPEAT 1000000 [MAKE \"S :S + 3 * 2 - 5]");
    }
    gOut.clear();
    Run("PR :S");
    if (gOut != "1000000\n") state.SkipWithError(gOut.c_str());
}
BENCHMARK(BM_MillionArithmeticSteps)->Unit(benchmark::kMillisecond);

void BM_PropertyListChurn(benchmark::State& state) {
    Setup(
        "TO CHURN\nMAKE \"I 0\nREPEAT 2000 [MAKE \"I :I + 1 PPROP \"P WORD \"K REMAINDER :I 50 :I "
        "PPROP WORD \"N REMAINDER :I 20 \"V :I IF 0 = REMAINDER :I 3 [REMPROP \"P WORD \"K REMAINDER :I 50]]\nEND");
    for (auto _ : state) {
        gOut.clear();
        Run("CHURN RECYCLE");
    }
    // CHURN and RECYCLE print nothing, so any text here is an error message.
    if (!gOut.empty()) state.SkipWithError(gOut.c_str());
}
BENCHMARK(BM_PropertyListChurn)->Unit(benchmark::kMillisecond);

// The same texts as terminal UCBLogo 6.2.2 runs them (each file ending with
// BYE, run as "ucblogo prog.lg < /dev/null"), each beside UCBLogo's figure:
// its processor time less that of a file holding only BYE, the lower of two
// sittings of 21 runs pinned to one processor of this machine (2,696 MHz AMD
// EPYC), since the machine is shared. Each
// run here starts on a fresh interpreter, as UCBLogo's does; the start is
// not timed, as UCBLogo's start is taken off.
struct Program {
    const char* name;
    const char* text;
    const char* printed;
    // In milliseconds; reported beside the measured time and not compared with it.
    double ucblogoMs;
};

const Program kPrograms[] = {
    {"Fib20", "TO FIB :N\nIF :N < 2 [OUTPUT :N]\nOUTPUT (FIB :N - 1) + FIB :N - 2\nEND\nMAKE \"R FIB 20\nPRINT :R",
     "6765\n", 15},
    {"Fib23", "TO FIB :N\nIF :N < 2 [OUTPUT :N]\nOUTPUT (FIB :N - 1) + FIB :N - 2\nEND\nMAKE \"R FIB 23\nPRINT :R",
     "28657\n", 74},
    {"Fib25", "TO FIB :N\nIF :N < 2 [OUTPUT :N]\nOUTPUT (FIB :N - 1) + FIB :N - 2\nEND\nMAKE \"R FIB 25\nPRINT :R",
     "75025\n", 201},
    {"Arithmetic1000000", "MAKE \"S 0 REPEAT 1000000 [MAKE \"S :S + 3 * 2 - 5]\nPRINT :S", "1000000\n", 434},
    {"Fput1000",
     "MAKE \"L [] REPEAT 1000 [MAKE \"L FPUT \"WORD :L]\nREPEAT COUNT :L [MAKE \"X FIRST :L MAKE \"L BF :L]\nPRINT "
     "COUNT :L",
     "0\n", 1.1},
    {"Fput2000",
     "MAKE \"L [] REPEAT 2000 [MAKE \"L FPUT \"WORD :L]\nREPEAT COUNT :L [MAKE \"X FIRST :L MAKE \"L BF :L]\nPRINT "
     "COUNT :L",
     "0\n", 1.9},
    {"Fput4000",
     "MAKE \"L [] REPEAT 4000 [MAKE \"L FPUT \"WORD :L]\nREPEAT COUNT :L [MAKE \"X FIRST :L MAKE \"L BF :L]\nPRINT "
     "COUNT :L",
     "0\n", 3.4},
    {"Fput10000",
     "MAKE \"L [] REPEAT 10000 [MAKE \"L FPUT \"WORD :L]\nREPEAT COUNT :L [MAKE \"X FIRST :L MAKE \"L BF :L]\nPRINT "
     "COUNT :L",
     "0\n", 7},
    {"Lput1000",
     "MAKE \"L [] REPEAT 1000 [MAKE \"L LPUT \"WORD :L]\nREPEAT COUNT :L [MAKE \"X FIRST :L MAKE \"L BF :L]\nPRINT "
     "COUNT :L",
     "0\n", 5.3},
    {"Lput2000",
     "MAKE \"L [] REPEAT 2000 [MAKE \"L LPUT \"WORD :L]\nREPEAT COUNT :L [MAKE \"X FIRST :L MAKE \"L BF :L]\nPRINT "
     "COUNT :L",
     "0\n", 20},
    {"Lput4000",
     "MAKE \"L [] REPEAT 4000 [MAKE \"L LPUT \"WORD :L]\nREPEAT COUNT :L [MAKE \"X FIRST :L MAKE \"L BF :L]\nPRINT "
     "COUNT :L",
     "0\n", 81},
    {"Lput10000",
     "MAKE \"L [] REPEAT 10000 [MAKE \"L LPUT \"WORD :L]\nREPEAT COUNT :L [MAKE \"X FIRST :L MAKE \"L BF :L]\nPRINT "
     "COUNT :L",
     "0\n", 1046},
    {"WordBuildAndWalk10000",
     "MAKE \"W \" REPEAT 10000 [MAKE \"W WORD :W \"A]\nMAKE \"S :W REPEAT COUNT :S [MAKE \"C FIRST :S MAKE \"S BF :S]\n"
     "MAKE \"I 0 REPEAT COUNT :W [MAKE \"I :I + 1 MAKE \"C ITEM :I :W]\nPRINT COUNT :W",
     "10000\n", 14.9},
    {"WordBuild10000", "MAKE \"W \" REPEAT 10000 [MAKE \"W WORD :W \"A]\nPRINT COUNT :W", "10000\n", 5.8},
    {"WordBuildAndFirstButfirst10000",
     "MAKE \"W \" REPEAT 10000 [MAKE \"W WORD :W \"A]\nMAKE \"S :W REPEAT COUNT :S [MAKE \"C FIRST :S MAKE \"S BF "
     ":S]\nPRINT COUNT :W",
     "10000\n", 10.4},
    {"WordBuildAndItem10000",
     "MAKE \"W \" REPEAT 10000 [MAKE \"W WORD :W \"A]\nMAKE \"I 0 REPEAT COUNT :W [MAKE \"I :I + 1 MAKE \"C ITEM :I "
     ":W]\nPRINT COUNT :W",
     "10000\n", 10.5},
    {"PropertyLists2000",
     "TO CHURN\nMAKE \"I 0\nREPEAT 2000 [MAKE \"I :I + 1 PPROP \"P WORD \"K REMAINDER :I 50 :I PPROP WORD \"N "
     "REMAINDER :I 20 "
     "\"V :I IF 0 = REMAINDER :I 3 [REMPROP \"P WORD \"K REMAINDER :I 50]]\nEND\nCHURN\nPRINT GPROP \"P \"K1",
     "1951\n", 7.3},
    {"Names20000",
     "MAKE \"I 0\nREPEAT 20000 [MAKE \"I :I + 1 MAKE WORD \"V REMAINDER :I 100 :I]\nMAKE \"I 0\n"
     "REPEAT 20000 [MAKE \"I :I + 1 MAKE \"T THING WORD \"V REMAINDER :I 100]\nPRINT :T",
     "20000\n", 41},
};

void RunProgram(benchmark::State& state, const Program* p) {
    for (auto _ : state) {
        state.PauseTiming();
        Setup("");
        // Cleared after Setup and within the pause, so only this pass's own output is left to
        // compare; the check after the loop sees the last pass.
        gOut.clear();
        state.ResumeTiming();
        Run(p->text);
    }
    if (gOut != p->printed) state.SkipWithError(gOut.c_str());
    state.counters["ucblogo_ms"] = p->ucblogoMs;
}

// Filling this constant registers the programs while the globals are set up, before main runs
// them. The address of each entry is handed on, which holds because kPrograms lasts as long as the
// process.
const bool kProgramsRegistered = [] {
    for (const Program& p : kPrograms) {
        std::string name = "BM_BesideUcbLogo/";
        name += p.name;
        benchmark::RegisterBenchmark(name.c_str(), RunProgram, &p)->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
