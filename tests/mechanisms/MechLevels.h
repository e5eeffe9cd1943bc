#pragma once
// Level fixtures for mechanism tests: grid rows plus the level's object
// lists, played on a fresh headless game.
#include <functional>
#include <string>
#include <vector>

#include "core/LevelFile.h"
#include "game/Game.h"
#include "game/HeadlessPlayer.h"
#include "gameplay/GameplayController_Zindle.h"
#include "scene/MapPreviewer.h"
#include "tests/support/Levels.h"

namespace mech_test {

inline LevelFile Level(const std::vector<std::string>& rows, const std::function<void(MapData&)>& lists = {},
                       bool reversed = false) {
    LevelFile level = testing_support::LevelFromRows(rows, reversed);
    if (lists) lists(level.mapData);
    return level;
}

// One game at a time: the game's managers are singletons of the live world.
struct Play {
    explicit Play(const LevelFile& level) {
        game.world.GetAssets().SetRoot(WRIGGLE_ASSETS);
        player.Open(level);
    }
    explicit Play(const std::vector<std::string>& rows, const std::function<void(MapData&)>& lists = {},
                  bool reversed = false)
        : Play(Level(rows, lists, reversed)) {}
    Game game;
    HeadlessPlayer player{game};

    GameplayController_Zindle& gc() { return *game.controller; }
    MapPreviewer& mp() { return *game.mapPreviewer; }
    char At(int x, int y) { return char(gc().CurrentMapData.Get(x, y)); }
    std::string Row(int y) { return gc().CurrentMapData.RowString(y); }
    std::string Rows() {
        std::string s;
        for (int y = 0; y < gc().CurrentMapData.SizeY; ++y) s += (y ? "/" : "") + Row(y);
        return s;
    }
    // Plays the letters; the outcome afterwards ("won", "lost", "playing").
    std::string Moves(const std::string& letters) {
        player.PlayAll(letters);
        return player.Result().outcome;
    }
};

}  // namespace mech_test
