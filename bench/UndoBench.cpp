// Undo on a 20x15 level with a rock, a door with its button, a slide bar with
// its button and a laser: a move followed by its undo, settled, as the
// headless player plays them; and the recording of one state alone.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/LevelFile.h"
#include "engine/Log.h"
#include "game/Game.h"
#include "game/HeadlessPlayer.h"
#include "gameplay/GameplayController_Zindle.h"
#include "undo_hint/UndoManager.h"

namespace {

LevelFile MechanismLevel() {
    const int w = 20, h = 15;
    std::vector<std::string> g(h, std::string(w, '0'));
    for (int x = 0; x < w; ++x) g[0][x] = g[h - 1][x] = '1';
    for (int y = 0; y < h; ++y) g[y][0] = g[y][w - 1] = '1';
    for (int x = 2; x < 8; ++x) g[13][x] = '3';
    g[13][8] = '9';
    g[13][10] = 'M';  // door button under the second move
    g[11][14] = 'm';  // its door, reaching down to the floor
    g[13][16] = '5';
    g[13][12] = 'Q';  // slide-bar button
    g[2][1] = 't';    // a laser along row 2
    LevelFile level;
    MapData& m = level.mapData;
    m.SizeX = w;
    m.SizeY = h;
    for (auto& row : g)
        for (char c : row) m.Data.push_back(char16_t(c));
    m.listOpenDoorPos = {{14, 11}};
    m.listOpenDoorStateClose = {true};
    m.listButtonOpenDoorPos = {{10, 13}};
    m.listSlideBarPos = {{5, 5}, {6, 5}};
    m.listSlideBarDirectionHorzontal = {false};
    return level;
}

GameOptions Options() {
    GameOptions options;
    options.assets = std::filesystem::path(__FILE__).parent_path().parent_path() / "assets";
    return options;
}

void BM_MoveThenUndo(benchmark::State& state) {
    auto quiet = engine::SetLogSink(nullptr);
    {
        Game game(Options());
        HeadlessPlayer player(game);
        player.Open(MechanismLevel());
        player.PlayAll("R");  // the head now stands before the door button
        const PlayResult start = player.Result();
        int64_t pairs = 0;
        for (auto _ : state) {
            player.Play('R');
            player.Play('Z');
            ++pairs;
        }
        const PlayResult end = player.Result();
        if (end.rows != start.rows || end.worm != start.worm || !end.refused.empty())
            state.SkipWithError("the undo did not come back to the start");
        state.SetItemsProcessed(pairs);
    }
    engine::SetLogSink(std::move(quiet));
}

void BM_RecordState(benchmark::State& state) {
    auto quiet = engine::SetLogSink(nullptr);
    {
        Game game(Options());
        HeadlessPlayer player(game);
        player.Open(MechanismLevel());
        auto& gc = *game.controller;
        for (auto _ : state) {
            game.undo->RecordState(gc.ruleState);
            benchmark::DoNotOptimize(game.undo->listState.back());
        }
        state.SetItemsProcessed(state.iterations());
    }
    engine::SetLogSink(std::move(quiet));
}

}  // namespace

BENCHMARK(BM_MoveThenUndo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordState)->Unit(benchmark::kNanosecond);
