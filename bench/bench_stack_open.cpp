// Opening a stack of 1,000 cards with 20 objects each: header, every card
// read and converted, the resource map.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>

#include "document/card_list.h"
#include "document/stack_open.h"
#include "document/stack_resources.h"
#include "host/file_slots.h"
#include "host/handles.h"
#include "big_stack.h"
#include "support/stack_builder.h"

namespace sb = stack_builder;

namespace {

void BM_OpenStack(benchmark::State& state) {
    // The framework may run this more than once: start from fresh handles.
    DisposeAllHandles();
    InitHandles();
    gCardList = 0;
    gStackHeader = 0;
    InitFileSlots();
    std::string path = sb::WriteTempFile(sb::Build(BigStack()).bytes, "bench");
    MapFromHostPath(path.c_str(), gFileSlots[1].path, sizeof gFileSlots[1].path);
    LoadEachIteration(state);
    state.counters["time_per_card"] =
        benchmark::Counter(kCards, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    unlink(path.c_str());
}
BENCHMARK(BM_OpenStack)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
