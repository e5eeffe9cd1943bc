/*
 * Reads a level file under limits taken from the scene pools, which are built from the assets
 * folder again on each call.
 */
#include "game/PlayableLevel.h"

#include "scene/ScenePools.h"

LevelCapacities SceneCapacities(const std::filesystem::path& assetsRoot) {
    return ScenePools::FromAssetsFolder(assetsRoot).LevelCapacity();
}

bool ReadPlayableLevel(const std::filesystem::path& file, const std::filesystem::path& assetsRoot, LevelFile& out,
                       std::string& error) {
    return ReadLevelFile(file, out, error, SceneCapacities(assetsRoot));
}
