// A remote settings file from anywhere, fetched and applied by a running game
// (its values land in the store the flow reads), then a level set up and
// played a little under them.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <unistd.h>

#include "flow/GameController.h"
#include "fuzz/FuzzSupport.h"
#include "game/Game.h"
#include "services/AnalyticsManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Quiet();
    static const auto file = fuzz::ScratchFolder("remote") / "remote_config.json";
    static Game* game = [] {
        GameOptions options;
        options.assets = fuzz::AssetsRoot();
        options.remoteConfig = file;
        return new Game(options);
    }();
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    AnalyticsManager& analytics = *game->analytics;
    analytics.applied = false;
    analytics.FetchData();
    for (int frame = 0; frame < 120 && !analytics.applied; ++frame) game->world.Step();
    game->gameController->SetUp(1, GameMode::RoridAdove);
    game->world.StepFrames(30);
    return 0;
}
