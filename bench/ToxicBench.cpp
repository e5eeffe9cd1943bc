// One frame of a level flooded with toxic water, N x N cells, drawn by SDL's
// software renderer at 540x960: every toxic cell brings a mask, so the cost of
// combining masks and clipping the masked sprites to them shows here. Linear
// in the cells, 128 x 128 stays under 5 ms a frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/LevelFile.h"
#include "engine/Log.h"
#include "engine/sdl/SdlBackend.h"
#include "game/Game.h"
#include "flow/GameController.h"

namespace {

LevelFile ToxicGrid(int n) {
    std::vector<std::string> g(size_t(n), std::string(size_t(n), '6'));
    for (int x = 0; x < n; ++x) g[0][x] = g[n - 1][x] = g[n - 2][x] = '1';
    for (int y = 0; y < n; ++y) g[y][0] = g[y][n - 1] = '1';
    // The worm rests on a row of walls in the water's bottom corner.
    for (int x = 1; x < n - 1; ++x) g[n - 3][x] = '1';
    for (int x = 1; x <= 5; ++x) g[n - 4][x] = '0';
    g[n - 4][1] = '3';
    g[n - 4][2] = '9';
    g[n - 4][5] = 'X';
    LevelFile level;
    level.mapData.SizeX = n;
    level.mapData.SizeY = n;
    for (auto& row : g)
        for (char c : row) level.mapData.Data.push_back(char16_t(c));
    return level;
}

void BM_ToxicLevelFrame(benchmark::State& state) {
    auto quiet = engine::SetLogSink([](engine::LogLevel, std::string_view) {});
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::unique_ptr<engine::sdl::Backend> backend;
    GameOptions o;
    o.assets = WRIGGLE_BENCH_ASSETS;
    o.prepareWorld = [&backend](engine::World& w) {
        w.GetAssets().SetRoot(WRIGGLE_BENCH_ASSETS);
        engine::sdl::Options so;
        so.width = 540;
        so.height = 960;
        so.minAspect = 0.42f;
        so.maxAspect = 0.8f;
        so.hidden = true;
        so.sound = false;
        backend = std::make_unique<engine::sdl::Backend>(w, so);
    };
    auto game = std::make_unique<Game>(o);
    {
        // Played as a guest level, as `wriggle --level FILE --play` does.
        game->world.StepFrames(10);
        GameController::Instance->PlayGuest(ToxicGrid(int(state.range(0))), {});
        game->world.StepFrames(120);  // pictures rasterised, the level at rest
        for (auto _ : state) game->world.Step();
        state.counters["copies"] = double(backend->LastFrameStats().copies);
    }
    backend.reset();
    game.reset();
    engine::SetLogSink(std::move(quiet));
}
BENCHMARK(BM_ToxicLevelFrame)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace
