/*
 * Scans two asset folders for the readable level with the fullest map and returns a copy, giving
 * benchmarks a common heavy scene.
 */
#pragma once
// Levels the drawing benchmarks share.
#include <filesystem>

#include "core/LevelFile.h"

// The shipped level with the most non-empty cells.
inline LevelFile BusiestLevel() {
    namespace fs = std::filesystem;
    LevelFile best;
    size_t most = 0;
    for (const char* dir : {"RoridAdove/Easy", "Challenge"}) {
        fs::path d = fs::path(WRIGGLE_BENCH_ASSETS) / dir;
        if (!fs::is_directory(d)) continue;
        for (const auto& e : fs::directory_iterator(d)) {
            LevelFile level;
            std::string error;
            if (e.path().extension() != ".json" || !ReadLevelFile(e.path(), level, error)) continue;
            size_t n = 0;
            for (char16_t c : level.mapData.Data) n += c != u'0';
            // The strict comparison keeps the first of equally full levels; if nothing readable
            // has a filled cell, best stays a default LevelFile.
            if (n > most) { most = n; best = level; }
        }
    }
    return best;
}
