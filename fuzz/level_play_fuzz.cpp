// A level file from anywhere, read and played as `wriggle play --level` does:
// the same reader with the scene's limits, a short fixed move string, then the
// level's own hint through the hint booster.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unistd.h>

#include "fuzz/FuzzSupport.h"
#include "game/Game.h"
#include "game/HeadlessPlayer.h"
#include "game/PlayableLevel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Quiet();
    static const LevelCapacities capacities = SceneCapacities(fuzz::AssetsRoot());
    static Game* game = [] {
        auto* g = new Game;
        g->world.GetAssets().SetRoot(fuzz::AssetsRoot());
        return g;
    }();
    LevelFile level;
    std::string error;
    if (!ParseLevel(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json", level, error, capacities))
        return 0;
    HeadlessPlayer player(*game);
    player.Open(level);
    player.PlayAll("RRULDDZLURRD");
    if (!level.hintData.allStep.empty()) player.PlayHint();
    player.Result().ToJson();
    return 0;
}
