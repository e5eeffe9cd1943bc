#pragma once
// Analytics name parts shared by the rules.
#include <string>

// A level number written with at least three digits: 7 -> "007".
std::string FormatLevelNumber(int level);
// The mode's number, "_" and the level number of the level being played:
// "0_007" for normal level 7.
std::string ModeLevelTag();
