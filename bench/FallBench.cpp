// One move on a level full of loose rocks: the worm steps, and every rock of
// the grid falls, each column as a stack of groups (the lowest rock first,
// then each one it held). The cost of the whole settled move, largest grid
// included.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/LevelLimits.h"
#include "engine/Log.h"
#include "game/Game.h"
#include "game/HeadlessPlayer.h"

namespace {

// Walls round the edge and a floor above the open bottom row; the worm rests
// on a ledge at the top left; rocks fill the upper three quarters of every
// other column and hang over empty space.
LevelFile RockLevel(int side) {
    std::vector<std::string> g(size_t(side), std::string(size_t(side), '0'));
    for (int y = 0; y < side; ++y) g[size_t(y)][0] = g[size_t(y)][size_t(side - 1)] = '1';
    for (int x = 0; x < side; ++x) g[size_t(side - 2)][size_t(x)] = '1';
    g[1][1] = '3';
    g[1][2] = '9';
    g[2][1] = g[2][2] = '1';
    for (int x = 4; x < side - 1; ++x)
        for (int y = 1; y < side * 3 / 4; ++y) g[size_t(y)][size_t(x)] = '5';
    LevelFile level;
    level.mapData.SizeX = level.mapData.SizeY = side;
    for (auto& row : g)
        for (char c : row) level.mapData.Data.push_back(char16_t(c));
    return level;
}

void BM_FallingRocksMove(benchmark::State& state) {
    auto quiet = engine::SetLogSink(nullptr);
    {
        GameOptions options;
        options.assets = std::filesystem::path(__FILE__).parent_path().parent_path() / "assets";
        Game game(options);
        HeadlessPlayer player(game);
        const LevelFile level = RockLevel(int(state.range(0)));
        int rocks = 0;
        for (char16_t c : level.mapData.Data) rocks += c == u'5';
        for (auto _ : state) {
            state.PauseTiming();
            player.Open(level);
            state.ResumeTiming();
            player.Play('U');
        }
        if (player.Result().rows[size_t(state.range(0) - 3)][5] != '5') state.SkipWithError("the rocks did not fall");
        state.counters["rocks"] = rocks;
    }
    engine::SetLogSink(std::move(quiet));
}

}  // namespace

BENCHMARK(BM_FallingRocksMove)->Arg(32)->Arg(kMaxLevelSide)->Unit(benchmark::kMillisecond)->Iterations(3);
