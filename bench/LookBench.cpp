// What the art costs: one frame of the busiest shipped level drawn by the
// SDL software renderer at 540x960 (and its game logic alone), and the first
// frame after a level opens, which rasterises the level's whole picture set.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "bench/BenchLevels.h"
#include "core/LevelFile.h"
#include "engine/Log.h"
#include "engine/sdl/SdlBackend.h"
#include "game/Game.h"
#include "gameplay/GameplayController_Zindle.h"

namespace fs = std::filesystem;

namespace {

struct Quiet {
    engine::LogSink previous = engine::SetLogSink([](engine::LogLevel, std::string_view) {});
    ~Quiet() { engine::SetLogSink(previous); }
};

struct Drawn {
    std::unique_ptr<engine::sdl::Backend> backend;
    std::unique_ptr<Game> game;
    explicit Drawn(bool draw) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        GameOptions o;
        o.assets = WRIGGLE_BENCH_ASSETS;
        o.prepareWorld = [this, draw](engine::World& w) {
            w.GetAssets().SetRoot(WRIGGLE_BENCH_ASSETS);
            if (!draw) return;
            engine::sdl::Options so;
            so.hidden = true;
            so.sound = false;
            backend = std::make_unique<engine::sdl::Backend>(w, so);
        };
        game = std::make_unique<Game>(o);
    }
    ~Drawn() {
        backend.reset();
        game.reset();
    }
};

void HideCanvases(Game& game) {
    std::vector<engine::Canvas*> canvases;
    game.world.Root().GetComponentsInChildren(canvases);
    for (auto* c : canvases) c->node().SetActive(false);
}

// Arg 0: the game logic of a frame alone (headless), 3: the same while the
// worm keeps moving; 1: the level drawn (no screens over it); 2: the level
// with every canvas the scene builds.
void BM_BusiestLevelFrame(benchmark::State& state) {
    Quiet quiet;
    const int mode = int(state.range(0));
    Drawn d(mode == 1 || mode == 2);
    LevelFile level = BusiestLevel();
    d.game->LoadLevel(level);
    if (mode == 1) HideCanvases(*d.game);
    d.game->world.StepFrames(240);  // past the opening; pictures cached
    auto* gc = d.game->controller;
    bool right = true;
    for (auto _ : state) {
        // Mode 3: the worm keeps stepping back and forth (crawl frames, beams, faces).
        if (mode == 3 && !gc->isMoving) {
            right ? gc->MoveRight() : gc->MoveLeft();
            right = !right;
        }
        d.game->world.Step();
    }
    state.SetLabel(mode == 0 ? "logic only" : mode == 1 ? "level, software renderer 540x960"
                   : mode == 2 ? "level and screens" : "logic only, worm moving");
}
BENCHMARK(BM_BusiestLevelFrame)->Arg(0)->Arg(3)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The first frame of a level: every picture is rasterised once. Arg 0: on a
// fresh back end (the backdrop too); 1: after another level was shown.
void BM_FirstFrameRasterisesTheLevel(benchmark::State& state) {
    Quiet quiet;
    LevelFile level = BusiestLevel();
    LevelFile other;
    std::string error;
    ReadLevelFile(fs::path(WRIGGLE_BENCH_ASSETS) / "RoridAdove/Easy/Level 1.json", other, error);
    for (auto _ : state) {
        state.PauseTiming();
        auto d = std::make_unique<Drawn>(true);
        HideCanvases(*d->game);
        if (state.range(0) == 1) {
            d->game->LoadLevel(other);
            d->game->world.StepFrames(5);
        }
        d->game->world.onRender = nullptr;
        d->game->LoadLevel(level);
        d->game->world.StepFrames(200);
        state.ResumeTiming();
        d->backend->Draw();
        state.PauseTiming();
        d.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstFrameRasterisesTheLevel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
