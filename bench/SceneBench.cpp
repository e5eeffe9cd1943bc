// The level scene builder and the beams: a full build of a 20x15 level with
// its walls, four lasers, rocks, a door and a slide bar, and one laser
// fan-out (every beam traced again) on that level.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/LevelFile.h"
#include "engine/Log.h"
#include "game/Game.h"
#include "gameplay/GameplayController_Zindle.h"
#include "scene/MapPreviewer.h"

namespace {

LevelFile MechanismLevel() {
    const int w = 20, h = 15;
    std::vector<std::string> g(h, std::string(w, '0'));
    for (int x = 0; x < w; ++x) g[0][x] = g[h - 1][x] = g[h - 2][x] = '1';
    for (int y = 0; y < h; ++y) g[y][0] = g[y][w - 1] = '1';
    for (int x = 3; x < 8; ++x) g[6][x] = '1';
    for (int y = 7; y < 10; ++y) g[y][12] = '1';
    g[1][1] = 't';
    g[3][18] = 's';
    g[12][5] = 'q';
    g[1][15] = 'r';
    for (int x = 8; x < 11; ++x) g[12][x] = '5';
    g[12][2] = '3';
    g[12][3] = '9';
    g[5][10] = 'm';
    g[12][14] = 'L';
    g[12][16] = 'Q';
    g[12][17] = 'A';
    LevelFile level;
    MapData& m = level.mapData;
    m.SizeX = w;
    m.SizeY = h;
    for (auto& row : g)
        for (char c : row) m.Data.push_back(char16_t(c));
    m.listOpenDoorPos = {{10, 5}};
    m.listOpenDoorStateClose = {true};
    m.listButtonOpenDoorPos = {{14, 12}};
    m.listSlideBarPos = {{15, 4}, {15, 8}};
    m.listSlideBarDirectionHorzontal = {false};
    return level;
}

// Diagnostics are dropped while measuring.
struct Quiet {
    engine::LogSink previous = engine::SetLogSink([](engine::LogLevel, std::string_view) {});
    ~Quiet() { engine::SetLogSink(previous); }
};

void BM_FullSceneBuild(benchmark::State& state) {
    Quiet quiet;
    Game game;
    LevelFile level = MechanismLevel();
    game.LoadLevel(level);
    for (auto _ : state) {
        game.mapPreviewer->PreviewMap(level.mapData);
        benchmark::DoNotOptimize(game.mapPreviewer->listBoxObject.size());
    }
}
BENCHMARK(BM_FullSceneBuild)->Unit(benchmark::kMicrosecond);

void BM_LaserFanOut(benchmark::State& state) {
    Quiet quiet;
    Game game;
    game.LoadLevel(MechanismLevel());
    for (auto _ : state) {
        game.mapPreviewer->CheckObjects(1);
        benchmark::DoNotOptimize(game.controller->CurrentMapData.Data.data());
    }
}
BENCHMARK(BM_LaserFanOut)->Unit(benchmark::kMicrosecond);

}  // namespace
