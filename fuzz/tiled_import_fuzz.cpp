// A Tiled map from anywhere, imported as `wriggle import` does: parsed, turned
// into a level with the scene's limits.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/TiledMap.h"
#include "fuzz/FuzzSupport.h"
#include "game/PlayableLevel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Quiet();
    static const LevelCapacities capacities = SceneCapacities(fuzz::AssetsRoot());
    LevelModel map;
    std::string error;
    if (!ParseTiledMap(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json", map, error)) return 0;
    LevelFile level;
    TiledMapToLevel(map, "fuzz.json", level, error, capacities);
    return 0;
}
