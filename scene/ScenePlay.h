#pragma once
// What the scene reads of the play above it: the gameplay controller attaches
// its grid and offset while it runs and hears when a level's scene is built.
// Unattached (a scene on its own), the scene uses its own copy of the grid.
#include <functional>
#include <vector>

#include "core/MapData.h"
#include "engine/Math.h"

struct ScenePlay {
    MapData* grid = nullptr;
    const engine::Vec3* mapOffset = nullptr;
    std::function<void(const std::vector<engine::Vec2Int>& teleports, bool hasOpenDoor)> previewCompleted;
    std::function<void(engine::Vec2Int cell)> setLaser;

    bool Attached() const { return grid != nullptr; }
    static ScenePlay& Get();
};
