// Game-flow costs: typed reads of the durable store, and a whole level through
// the flow (set-up, opening, its recorded solution, the win sequence).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "core/LevelMap.h"
#include "engine/Log.h"
#include "engine/SqlitePreferenceStore.h"
#include "engine/World.h"
#include "flow/GameController.h"
#include "flow/LevelManager.h"
#include "flow/PrefInfo.h"
#include "game/Game.h"
#include "game/HeadlessPlayer.h"
#include "gameplay/GameplayController_Zindle.h"

namespace {
std::filesystem::path TempDir(const char* name) {
    // The process id keeps concurrent runs apart, and leftovers under the same name are deleted;
    // the directory itself is not created here.
    auto dir = std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    return dir;
}
}  // namespace

static void BM_PrefInfoReadsOnTheSqliteStore(benchmark::State& state) {
    const auto dir = TempDir("wriggle-bench-prefs");
    {
        // The enclosing block ends the world, which was handed the store, before the directory
        // holding its file is removed.
        engine::World world;
        world.SetPrefs(std::make_unique<engine::SqlitePreferenceStore>(engine::SqlitePreferenceStore::FileIn(dir)));
        for (int l = 1; l <= 100; ++l) PrefInfo::PassLevel(l, GameMode::RoridAdove);
        int level = 1;
        for (auto _ : state) {
            benchmark::DoNotOptimize(PrefInfo::IsLevelPassed(level, GameMode::RoridAdove));
            benchmark::DoNotOptimize(PrefInfo::GetHint());  // a default: two reads and a key test
            // Runs from 1 to 150 and wraps (150 % 150 + 1 = 1); only 1 to 100 were passed, so a
            // third of the lookups ask about levels never marked.
            level = level % 150 + 1;
        }
        state.SetItemsProcessed(state.iterations() * 2);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PrefInfoReadsOnTheSqliteStore);

static void BM_ShippedLevelThroughTheFlow(benchmark::State& state) {
    // The rules' error-log lines ("START DROP OBJECT") are not what is measured.
    auto previous = engine::SetLogSink([](engine::LogLevel, std::string_view) {});
    GameOptions options;
    options.assets = engine::Assets::FindRoot(nullptr);
    Game game(options);
    auto& gc = *game.gameController;
    const int total = game.levelManager->GetTotalLevel(GameMode::RoridAdove);
    int n = 1;
    for (auto _ : state) {
        gc.SetUp(n, GameMode::RoridAdove);
        // Steps until set-up and the opening movement end, giving up after 600 frames so a stuck
        // level cannot hang the run.
        for (int i = 0; i < 600 && (gc.IsSettingUp() || game.controller->isMoving); ++i) game.world.Step();
        HeadlessPlayer player(game);
        // Direction counts from 1, so 1 picks 'U' and 4 picks 'R'; a value outside 1 to 4 would
        // miss the letters.
        for (const auto& s : static_cast<ZindleLevelMap*>(game.levelManager->selectedLevelMap)->hintData.allStep)
            player.Play("UDLR"[s.Direction - 1]);
        // These frames are timed too: they let the win sequence play before the next SetUp.
        game.world.StepFrames(150);
        n = n % total + 1;
    }
    state.SetItemsProcessed(state.iterations());
    engine::SetLogSink(std::move(previous));
}
BENCHMARK(BM_ShippedLevelThroughTheFlow)->Unit(benchmark::kMillisecond);
