#pragma once
// Plays a level by mode and number through the game flow and the player's
// own store, as the game does: winning opens the next level, pays the coins
// and raises the events. What `wriggle play --number` uses.
#include <filesystem>
#include <string>

#include "core/GameMode.h"

struct FlowPlayOptions {
    int number = 1;
    GameMode mode = GameMode::RoridAdove;
    std::filesystem::path assets;
    std::filesystem::path dataFolder;
    bool useHint = false;  // play the level's recorded solution instead of `moves`
    std::string moves;
};

// On success fills `json` with the play result plus "earnedCoins", "coins" and
// "events" (and, when the player's store was unreadable and set aside,
// "progressSetAside" with the name it was kept as and "notice" with what the
// player is told); otherwise fills `error` (the level could not be read, or it has no
// recorded solution when one was asked for) and returns false.
// `saveProblem` receives why the run's progress was not kept (empty when it was),
// `setAside` the name the unreadable store was kept as (empty when none was).
bool PlayThroughFlow(const FlowPlayOptions& options, std::string& json, std::string& error,
                     std::string* trace = nullptr, std::string* saveProblem = nullptr,
                     std::string* setAside = nullptr);
