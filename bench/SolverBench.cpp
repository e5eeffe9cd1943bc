// The solver's cost per unique state: breadth-first search to exhaustion of
// rooms without a way out (every reachable state is visited), from about 10^4
// to 4 * 10^6 states (the goal is set at about 1.5 * 10^6), with apples and
// rocks (each rock its own: which rock falls first can matter). Reports microseconds and bytes of the
// visited-state store per unique state.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/LevelFile.h"
#include "game/Solver.h"

namespace {

LevelFile Room(const std::vector<std::string>& rows) {
    LevelFile level;
    level.mapData.SizeX = int(rows[0].size());
    level.mapData.SizeY = int(rows.size());
    for (auto& row : rows)
        for (char c : row) level.mapData.Data.push_back(char16_t(c));
    return level;
}

// One apple, two rocks, a shelf and a block: about 15,000 states.
LevelFile Room1e4() {
    return Room({"1111111111", "1000000001", "1002000001", "1000010001", "1000005001", "1000111001", "1339000501",
                 "1111111111"});
}

// Two apples, two rocks, a shelf and a block: about 160,000 states.
LevelFile Room1e5() {
    return Room({"111111111111", "100000000001", "100200000201", "100001001001", "100000050001", "100011111001",
                 "100000000001", "133900005011", "111111111111"});
}

// Three apples, two rocks, two shelves: about 1,200,000 states.
LevelFile Room1e6() {
    return Room({"11111111111111", "10000000000001", "10020000002001", "10000100100001", "10000000000001",
                 "10000005000201", "10000111110001", "10000000000001", "13390000050101", "11111111111111"});
}

// The same, one column wider: about 1,480,000 states.
LevelFile Room1500k() {
    return Room({"111111111111111", "100000000000001", "100020000002001", "100000100100001", "100000000000001",
                 "100000005000201", "100000111110001", "100000000000001", "103390000050101", "111111111111111"});
}

// Four apples, two rocks, two shelves: about 4,300,000 states.
LevelFile Room4e6() {
    return Room({"11111111111111", "10000000000001", "10020000002001", "10000100100001", "10000000000001",
                 "10200005000201", "10000111110001", "10000000000001", "13390000050101", "11111111111111"});
}

void Solve(benchmark::State& state, const LevelFile& level) {
    SolveLimits limits;
    limits.assets = std::filesystem::path(__FILE__).parent_path().parent_path() / "assets";
    SolveResult r;
    for (auto _ : state) {
        r = SolveLevel(level, limits);
        benchmark::DoNotOptimize(r);
    }
    if (r.solvable != false) state.SkipWithError("the room must be searched to exhaustion");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(r.states));
    state.counters["states"] = double(r.states);
    // Processor time per unique state (the machine may be busy with others).
    state.counters["us/state"] = benchmark::Counter(double(r.states) * 1e-6,
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
    state.counters["bytes/state"] = double(r.bytes) / double(r.states ? r.states : 1);
    // The most it held at once, as the editor's byte budget counts it.
    state.counters["peak MB"] = double(r.peakBytes) / double(1 << 20);
}

// The editor's way: slices of 4 ms, one a frame. Reports the longest slice
// (a frame's cost) and the cost per state against the one-shot search.
void BM_SolveSlices4ms(benchmark::State& state) {
    const LevelFile level = state.range(0) ? Room1e6() : Room1e5();
    using Clock = std::chrono::steady_clock;
    double longest = 0;
    size_t slices = 0;
    SolveResult r;
    for (auto _ : state) {
        SolveSearch search(level, {});
        for (bool done = false; !done; ++slices) {
            const auto t0 = Clock::now();
            done = search.Advance({0, 0.004});
            longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        r = search.Result();
    }
    if (r.solvable != false) state.SkipWithError("the room must be searched to exhaustion");
    state.counters["longest slice ms"] = longest;
    state.counters["slices"] = double(slices) / double(state.iterations());
    state.counters["us/state"] = benchmark::Counter(double(r.states) * 1e-6,
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void BM_SolveStates1e4(benchmark::State& state) { Solve(state, Room1e4()); }
void BM_SolveStates1e5(benchmark::State& state) { Solve(state, Room1e5()); }
void BM_SolveStates1e6(benchmark::State& state) { Solve(state, Room1e6()); }
void BM_SolveStates1500k(benchmark::State& state) { Solve(state, Room1500k()); }
void BM_SolveStates4e6(benchmark::State& state) { Solve(state, Room4e6()); }

}  // namespace

BENCHMARK(BM_SolveSlices4ms)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolveSlices4ms)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SolveStates1e4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolveStates1e5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolveStates1e6)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SolveStates1500k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SolveStates4e6)->Unit(benchmark::kMillisecond)->Iterations(1);
