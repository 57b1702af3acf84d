// Saving the 1,000-card stack (display depth = stack depth): the whole new
// file written beside the old one, flushed and put in its place, beside
// opening it and beside a raw write and flush of the same bytes.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "big_stack.h"
#include "document/card_list.h"
#include "document/stack_conversion.h"
#include "document/stack_open.h"
#include "document/stack_resources.h"
#include "document/stack_save.h"
#include "host/file_slots.h"
#include "host/handles.h"
#include "host/window_helpers.h"
#include "platform/win/gdi.h"

namespace {

std::string gFolder;

// A folder of its own, the stack written there and named in slot 1.
std::string PrepareStack() {
    DisposeAllHandles();
    InitHandles();
    gCardList = 0;
    gStackHeader = 0;
    InitFileSlots();
    win::SetDisplayDepth(8);
    SetScreenDepth(0);
    gConvertDepth = 8;
    if (gFolder.empty()) {
        char pattern[] = "/tmp/bench_save_XXXXXX";
        if (mkdtemp(pattern)) gFolder = pattern;
    }
    std::string path = gFolder + "/big.skx";
    sb::Bytes bytes = sb::Build(BigStack()).bytes;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    MapFromHostPath(path.c_str(), gFileSlots[1].path, sizeof gFileSlots[1].path);
    GetPathFileName(gFileSlots[1].path, gFileSlots[1].name);
    return path;
}

std::vector<char> ReadAll(const std::string& path) {
    std::vector<char> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

void BM_OpenStack(benchmark::State& state) {
    PrepareStack();
    LoadEachIteration(state);
}
BENCHMARK(BM_OpenStack)->Unit(benchmark::kMillisecond);

void BM_SaveStack(benchmark::State& state) {
    PrepareStack();
    if (LoadStack() != 0) {
        state.SkipWithError("the stack did not load");
        return;
    }
    for (auto _ : state) {
        if (SaveStack(1, 1) != 0) {
            state.SkipWithError("the stack was not saved");
            break;
        }
    }
    DiscardStack();
    CloseStackResources(0);
}
BENCHMARK(BM_SaveStack)->Unit(benchmark::kMillisecond);

// The bytes of the saved file written to a new file beside it, flushed and
// renamed over it: the floor of any safe save.
void BM_RawWriteAndFlush(benchmark::State& state) {
    std::string path = PrepareStack();
    if (LoadStack() != 0 || SaveStack(1, 1) != 0) {
        state.SkipWithError("the stack was not saved");
        return;
    }
    std::vector<char> bytes = ReadAll(path);
    std::string temp = gFolder + "/raw.tmp";
    for (auto _ : state) {
        int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        bool ok = fd >= 0 && write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && fsync(fd) == 0;
        if (fd >= 0) close(fd);
        if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
            state.SkipWithError("the raw write failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    DiscardStack();
    CloseStackResources(0);
}
BENCHMARK(BM_RawWriteAndFlush)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
