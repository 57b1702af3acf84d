// StackLogo: recursion, list building, arithmetic loops and property lists.
#include <benchmark/benchmark.h>

#include <string>

#include "logo/logo_errors.h"
#include "logo/logo_io.h"
#include "logo/logo_memory.h"
#include "logo/logo_run.h"

namespace {

std::string gOut;
void Collect(char c) { gOut += c; }
void Box(const char* text) { gOut += text; }

void Run(const std::string& text) {
    RunLogoText(text.data(), static_cast<uint32_t>(text.size()), EmptyInputLine, Collect, 0);
}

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
        Run("MAKE \"W \" REPEAT 10000 [MAKE \"W WORD :W \"A]");
    }
    gOut.clear();
    Run("PR COUNT :W");
    SetLogoPlainWords(false);
    if (gOut != "10000\n") state.SkipWithError(gOut.c_str());
}
BENCHMARK(BM_WordBuild10000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_WordWalk10000(benchmark::State& state) {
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
    if (!gOut.empty()) state.SkipWithError(gOut.c_str());
}
BENCHMARK(BM_PropertyListChurn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
