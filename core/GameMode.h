/*
 * Game modes with fixed numbers, and their names; a value outside the enum is named by its decimal
 * number.
 */
#pragma once
#include <string>

enum class GameMode { RoridAdove = 0, Challenge = 1, ComingSoon = 10 };

inline std::string GameModeName(GameMode mode) {
    switch (mode) {
        case GameMode::RoridAdove: return "RoridAdove";
        case GameMode::Challenge: return "Challenge";
        case GameMode::ComingSoon: return "ComingSoon";
    }
    return std::to_string(int(mode));
}
