#pragma once
// Everything a level file may hold at most, in one place. Real levels stay far
// below every figure here (the largest shipped one is 15x8 cells); a file
// beyond any of them is refused with one message before anything is built.
#include <cstdint>

// The file itself: a level is a few kilobytes of text, a padded or runaway
// file is not read into memory at all.
inline constexpr std::uintmax_t kMaxLevelFileBytes = 4u * 1024 * 1024;

// The largest grid side a level may have.
inline constexpr int kMaxLevelSide = 128;

// Mechanisms every rule check walks over. Their pools may grow, but a level
// needing more than this is not a level anyone can play.
inline constexpr int kMaxLevelLasers = 64;
inline constexpr int kMaxLevelSlideBars = 64;
inline constexpr int kMaxLevelSlideBarButtons = 64;
// Any one position list (doors, buttons, teleports, slide-bar cells).
inline constexpr int kMaxLevelListEntries = 256;
// The recorded solution: shipped hints are a few dozen steps.
inline constexpr int kMaxLevelHintSteps = 10000;

// How many teleports, doors and door buttons the scene can show (from its
// pools); a negative value means the pool grows and only the fixed limits
// above apply.
struct LevelCapacities {
    int teleports = -1;
    int doors = -1;
    int doorButtons = -1;
};
