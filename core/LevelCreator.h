#pragma once
// The level-authoring component: converts a tile map's grid into cell codes
// and names the level objects under it. A development tool; the game never
// calls it while playing.
#include <string>
#include <string_view>
#include <vector>

#include "core/LevelMap.h"
#include "core/TiledMap.h"
#include "engine/Node.h"

class LevelCreator : public engine::ComponentT<LevelCreator> {
public:
    int levelCount = 1;
    ZindleLevelMap* levelMap = nullptr;
    std::string path = "Assets/Zindle/LevelData";
    int startLevelName = 1;
    // Tile number t becomes the cell code at place t.
    static constexpr std::u16string_view Values = u"0215396XjihgdcfeDCFEMLONonlm8qrstQRSTabABKk";

    // The grid of the map's first layer, one code per entry of its data (flip
    // flags masked off). A number with no code leaves the cell empty and, when
    // `badIndex` is given, stores the first such entry's index there.
    static std::vector<char16_t> ConvertData(const LevelModel& levelData, int* badIndex = nullptr);
    // Names every child object "Level " + startLevelName, counting up.
    void Rename();
    void Read() {}
    void Read1() {}
};
