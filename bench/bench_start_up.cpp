// Start-up, start to first card, as whole processes: swhost and swplayer
// writing the demo's first card, and the StackLogo editor opened on it, each
// run in turn with an empty program linked with the libraries they load at
// start (the baseline), so that machine drift touches both alike.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Run {
    double wall = 0;  // seconds
    double cpu = 0;   // user and system seconds of the process
    bool ok = false;
};

Run Spawn(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid) {
            run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            run.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        }
    }
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

std::string CardPng() {
    char folder[] = "/tmp/bench_start_up_XXXXXX";
    const char* made = mkdtemp(folder);
    return made ? std::string(made) + "/card.png" : std::string("/tmp/bench_start_up_card.png");
}

// The program's wall time is the figure; beside it the baseline's, the
// ratio of the two and each one's processor time.
void StartUp(benchmark::State& state, std::vector<std::string> argv) {
    const std::string png = CardPng();
    for (std::string& a : argv)
        if (a == "PNG") a = png;
    const std::vector<std::string> empty{SW_BENCH_EMPTY_PROGRAM};
    double wall = 0, cpu = 0, emptyWall = 0, emptyCpu = 0;
    for (auto _ : state) {
        const Run program = Spawn(argv);
        const Run baseline = Spawn(empty);
        if (!program.ok || !baseline.ok) {
            state.SkipWithError("a program did not start or failed");
            break;
        }
        state.SetIterationTime(program.wall);
        wall += program.wall;
        cpu += program.cpu;
        emptyWall += baseline.wall;
        emptyCpu += baseline.cpu;
    }
    unlink(png.c_str());
    rmdir(png.substr(0, png.rfind('/')).c_str());
    const double n = double(state.iterations());
    if (n == 0 || emptyWall == 0) return;
    state.counters["empty_ms"] = emptyWall / n * 1e3;
    state.counters["x_empty"] = wall / emptyWall;
    state.counters["cpu_ms"] = cpu / n * 1e3;
    state.counters["empty_cpu_ms"] = emptyCpu / n * 1e3;
}

void BM_SwhostFirstCard(benchmark::State& state) {
    StartUp(state, {SW_BENCH_SWHOST, "--png", "PNG", SW_BENCH_DEMO_STACK});
}
BENCHMARK(BM_SwhostFirstCard)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SwplayerFirstCard(benchmark::State& state) {
    StartUp(state, {SW_BENCH_SWPLAYER, "--png", "PNG", SW_BENCH_DEMO_STACK});
}
BENCHMARK(BM_SwplayerFirstCard)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StackLogoEditorFirstCard(benchmark::State& state) {
    StartUp(state, {SW_BENCH_SWPLAYER, "--stacklogo", "--png", "PNG", SW_BENCH_DEMO_STACK});
}
BENCHMARK(BM_StackLogoEditorFirstCard)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
