// The menus: making the preview picture of a challenge level (the SVG the
// back end then rasterises once per size), and building every panel of a
// fresh game's scene.
#include <benchmark/benchmark.h>

#include "core/LevelFile.h"
#include "engine/Log.h"
#include "flow/LevelManager.h"
#include "game/Game.h"
#include "ui/LevelPreview.h"
#include "ui/Screens.h"

namespace {

void BM_LevelPreviewSvg(benchmark::State& state) {
    engine::LogCapture quiet;
    GameOptions options;
    options.assets = engine::Assets::FindRoot(nullptr);
    Game game(options);
    auto text = game.world.GetAssets().LoadText(LevelManager::LevelAssetName(1, GameMode::Challenge));
    LevelFile level;
    std::string error;
    if (!text || !ParseLevel(*text, "Challenge 1", level, error)) {
        state.SkipWithError("no challenge level 1");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        std::string svg = ui::LevelPreviewSvg(level.mapData);
        bytes = svg.size();
        benchmark::DoNotOptimize(svg);
    }
    state.counters["svg_bytes"] = double(bytes);
}
BENCHMARK(BM_LevelPreviewSvg)->Unit(benchmark::kMicrosecond);

void BM_BuildAllPanels(benchmark::State& state) {
    engine::LogCapture quiet;
    Game game;
    for (auto _ : state) {
        engine::Node& root = game.world.Root().AddChild("Extra");
        ui::BuildScreens(root);
        root.Destroy();
    }
}
BENCHMARK(BM_BuildAllPanels)->Unit(benchmark::kMicrosecond);

}  // namespace
