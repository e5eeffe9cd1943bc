// One move that sets off every bomb of a level: a grid of bombs (all but the
// worm's corner) with a remote trigger beside the worm's head, N x N cells.
// The rules, the blast display and the walls around it together: linear in the
// cells a blast touches, so 128 x 128 stays far under a frame budget.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/LevelFile.h"
#include "engine/Log.h"
#include "game/Game.h"
#include "game/HeadlessPlayer.h"

namespace {

LevelFile BombGrid(int n) {
    std::vector<std::string> g(size_t(n), std::string(size_t(n), 'K'));
    for (int x = 0; x < n; ++x) g[0][x] = g[n - 1][x] = g[n - 2][x] = '1';
    for (int y = 0; y < n; ++y) g[y][0] = g[y][n - 1] = '1';
    // The worm's row holds walls, so nothing falls; the trigger waits right of its head.
    for (int x = 1; x < n - 1; ++x) g[n - 3][x] = '1';
    g[n - 3][1] = '3';
    g[n - 3][2] = '9';
    g[n - 3][3] = 'k';
    for (int x = 1; x <= 4; ++x) g[n - 4][x] = '1';
    LevelFile level;
    level.mapData.SizeX = n;
    level.mapData.SizeY = n;
    for (auto& row : g)
        for (char c : row) level.mapData.Data.push_back(char16_t(c));
    return level;
}

void BM_SetOffABombGrid(benchmark::State& state) {
    auto quiet = engine::SetLogSink(nullptr);
    const int n = int(state.range(0));
    const LevelFile level = BombGrid(n);
    GameOptions options;
    options.assets = std::filesystem::path(__FILE__).parent_path().parent_path() / "assets";
    Game game(options);
    for (auto _ : state) {
        state.PauseTiming();
        HeadlessPlayer player(game);
        player.Open(level);
        state.ResumeTiming();
        player.Play('R');
        benchmark::DoNotOptimize(player.Result());
    }
    state.counters["bombs"] = double((n - 5) * (n - 2));
    engine::SetLogSink(std::move(quiet));
}
BENCHMARK(BM_SetOffABombGrid)->Arg(48)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
