#pragma once
// Breadth-first search over a level with the game's own rules (RuleSearch):
// the first win found is a shortest solution in moves.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/HintData.h"
#include "core/LevelFile.h"

struct SolveProgress {
    std::size_t states = 0;  // unique states so far
    std::size_t depth = 0;   // moves from the start of the states being expanded
    double seconds = 0;
};

struct SolveLimits {
    std::size_t maxStates = 0;  // 0: no limit
    double maxSeconds = 0;      // 0: no limit
    std::size_t maxBytes = 0;   // the process's resident memory; 0: no limit
    // Search every reachable state and count those with no way to a win.
    bool countDeadEnds = false;
    // Scene configuration (pool sizes); empty: the built-in sizes.
    std::filesystem::path assets;
    // Called now and then during a long search (about every 0.25 s).
    std::function<void(const SolveProgress&)> progress;
};

struct SolveResult {
    // true: won by `moves`; false: no sequence of moves wins; empty: a limit
    // stopped the search first.
    std::optional<bool> solvable;
    std::string moves;  // a shortest winning move string (U, D, L, R)
    std::size_t states = 0;    // unique settled states seen, the start included
    std::size_t deadEnds = 0;  // with countDeadEnds and a finished search
    bool deadEndsCounted = false;
    double seconds = 0;
    std::string error;  // why the level could not be searched (then solvable is false)
    std::size_t bytes = 0;  // memory held by the visited states at the end
};

SolveResult SolveLevel(const LevelFile& level, const SolveLimits& limits);

// The hint steps of a move string played from the level's start (the cell the
// head moves into and the direction of each accepted move); stops at the
// first refused move or the end of the level.
HintData HintOfMoves(const LevelFile& level, const std::string& moves, const std::filesystem::path& assets = {});
