// Settled moves per second of the headless player on a 20x15 level: an
// eight-cell worm climbs a staircase, walks off its top, slides down the
// wall, falls, crawls back under the stairs and falls again into its start.
// One cycle is 45 moves with two falls and ends where it began.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/LevelFile.h"
#include "engine/Log.h"
#include "game/Game.h"
#include "game/HeadlessPlayer.h"
#include "flow/FlowScreens.h"
#include "ui/HomeUI.h"

namespace {

LevelFile StairsLevel() {
    const int w = 20, h = 15;
    std::vector<std::string> g(h, std::string(w, '0'));
    for (int x = 0; x < w; ++x) g[0][x] = g[h - 1][x] = '1';
    for (int y = 0; y < h; ++y) g[y][0] = g[y][w - 1] = '1';
    for (int k = 0; k < 6; ++k) g[12 - k][10 + k] = '1';
    for (int x = 2; x < 9; ++x) g[13][x] = '3';
    g[13][9] = '9';
    LevelFile level;
    level.mapData.SizeX = w;
    level.mapData.SizeY = h;
    for (auto& row : g)
        for (char c : row) level.mapData.Data.push_back(char16_t(c));
    return level;
}

// The level as a player has it: the home screen closed, the play HUD shown
// (with its buttons, pulses and keyboard), and the opening settled.
void OpenAsPlayed(Game& game, HeadlessPlayer& player) {
    player.Open(StairsLevel());
    if (HomeUI::Instance) HomeUI::Instance->Deactive();
    FlowScreens::Get().SetHud(true);
    for (int i = 0; i < 120; ++i) game.world.Step();
}

std::string Cycle() {
    std::string c = "UUR";
    for (int i = 0; i < 5; ++i) c += "UR";
    c += "RRRDDDDD" + std::string(16, 'L') + "U" + std::string(7, 'R');
    return c;
}

void PlayCycles(benchmark::State& state, bool perFrame) {
    auto quiet = engine::SetLogSink(nullptr);
    {
        GameOptions options;
        options.assets = std::filesystem::path(__FILE__).parent_path().parent_path() / "assets";
        Game game(options);
        HeadlessPlayer player(game);
        player.perFrame = perFrame;
        OpenAsPlayed(game, player);
        const PlayResult start = player.Result();
        const std::string cycle = Cycle();
        int64_t moves = 0;
        for (auto _ : state) {
            for (char c : cycle) player.Play(c);
            moves += int64_t(cycle.size());
        }
        const PlayResult end = player.Result();
        if (end.outcome != "playing" || end.rows != start.rows || !end.refused.empty())
            state.SkipWithError("the cycle did not come back to its start");
        state.SetItemsProcessed(moves);
        state.counters["frames/move"] = double(player.FramesStepped()) / double(moves ? moves : 1);
    }
    engine::SetLogSink(std::move(quiet));
}

// One frame of the level screen at rest: the floor under every settled move's frames.
void BM_RestingFrame(benchmark::State& state) {
    auto quiet = engine::SetLogSink(nullptr);
    {
        GameOptions options;
        options.assets = std::filesystem::path(__FILE__).parent_path().parent_path() / "assets";
        Game game(options);
        HeadlessPlayer player(game);
        OpenAsPlayed(game, player);
        for (auto _ : state) game.world.Step();
        state.SetItemsProcessed(state.iterations());
    }
    engine::SetLogSink(std::move(quiet));
}

void BM_SettledMoves(benchmark::State& state) { PlayCycles(state, false); }
void BM_SettledMovesEveryFrame(benchmark::State& state) { PlayCycles(state, true); }

}  // namespace

BENCHMARK(BM_SettledMoves)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SettledMovesEveryFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RestingFrame);
