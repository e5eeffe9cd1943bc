#pragma once
// Breadth-first search over a level with the game's own rules (RuleSearch):
// the first win found is a shortest solution in moves.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/HintData.h"
#include "core/LevelFile.h"

struct SolveProgress {
    std::size_t states = 0;  // unique states so far
    std::size_t depth = 0;   // moves from the start of the states being expanded
    double seconds = 0;
    std::size_t peakBytes = 0;  // the most held so far, by maxHeldBytes' count
};

struct SolveLimits {
    std::size_t maxStates = 0;  // 0: no limit
    double maxSeconds = 0;      // 0: no limit
    std::size_t maxBytes = 0;   // the process's resident memory; 0: no limit
    // What the search itself may hold at once (its states, their moves and
    // its working lists, counted before each allocation); 0: no limit. Sound
    // inside another program, such as the game, where resident memory is not
    // the search's alone.
    std::size_t maxHeldBytes = 0;
    // Search every reachable state and count those with no way to a win.
    bool countDeadEnds = false;
    // Scene configuration (pool sizes); empty: the built-in sizes.
    std::filesystem::path assets;
    // Called now and then during a long search (about every 0.25 s).
    std::function<void(const SolveProgress&)> progress;
    // Real time in seconds, for maxSeconds and the budgets of SolveSearch;
    // empty: the steady clock.
    std::function<double()> clock;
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
    std::size_t peakBytes = 0;  // the most the search held at once, by maxHeldBytes' count
    bool heldBytesReached = false;  // maxHeldBytes stopped it (solvable is empty)
    bool maxStatesReached = false;  // maxStates stopped it (solvable is empty)
};

SolveResult SolveLevel(const LevelFile& level, const SolveLimits& limits);

// How much of a search one Advance may do; 0: no bound.
struct SolveBudget {
    std::size_t states = 0;  // states expanded
    double seconds = 0;      // by the limits' clock
};

// The same search in slices, for a caller that must not wait for it (a frame
// loop): each Advance does about its budget's work and returns. Its result
// is SolveLevel's; maxSeconds counts the time spent in Advance only.
class SolveSearch {
public:
    SolveSearch(const LevelFile& level, SolveLimits limits);
    ~SolveSearch();
    SolveSearch(const SolveSearch&) = delete;
    SolveSearch& operator=(const SolveSearch&) = delete;

    // True once the search has ended (also when cancelled).
    bool Advance(const SolveBudget& budget = {});
    // Ends the search now and frees what it holds; the answer stays open.
    void Cancel();
    bool Done() const;
    bool Cancelled() const;
    // While it runs: states found, the depth being expanded, seconds searched.
    SolveProgress Progress() const;
    // Final once Done().
    const SolveResult& Result() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The hint steps of a move string played from the level's start (the cell the
// head moves into and the direction of each accepted move); stops at the
// first refused move or the end of the level.
HintData HintOfMoves(const LevelFile& level, const std::string& moves, const std::filesystem::path& assets = {});
