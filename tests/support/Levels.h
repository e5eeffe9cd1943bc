#pragma once
// Tiny level fixtures for tests: a level from its grid rows, and a fresh game
// with a headless player on it.
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/LevelFile.h"
#include "game/Game.h"
#include "game/HeadlessPlayer.h"

namespace testing_support {

// Rows top first; every row the same length.
LevelFile LevelFromRows(const std::vector<std::string>& rows, bool gravityReversed = false);

// Options of a test game: the source tree's assets, in-memory preferences.
GameOptions TestGameOptions();

// `expected` appears in `events` as one run, in order.
bool HasEventRun(const std::vector<std::string>& events, const std::vector<std::string>& expected);

// The shipped assets with the normal levels replaced by the files of
// tests/data/play_levels (three small levels whose solutions the screen tests
// know), so those tests do not change with the campaign. Removed when gone.
struct PlayLevelAssets {
    PlayLevelAssets();
    ~PlayLevelAssets();
    std::filesystem::path dir;
    GameOptions Options() const;
};

// A game with a level opened and settled, ready for moves.
struct PlayFixture {
    explicit PlayFixture(const std::vector<std::string>& rows, bool gravityReversed = false, int number = 1,
                         GameMode mode = GameMode::RoridAdove);
    Game game{TestGameOptions()};
    HeadlessPlayer player{game};
    PlayResult Play(const std::string& moves) {
        player.PlayAll(moves);
        return player.Result();
    }
};

std::string Rows(const PlayResult& r);  // rows joined by '/'

}  // namespace testing_support
