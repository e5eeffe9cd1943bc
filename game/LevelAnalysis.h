#pragma once
// What a level asks of the player, measured on its state graph under the
// game's own rules (RuleSearch): how long and how narrow the way is, how
// many moves along it lead into positions that can no longer be won, how
// long such a mistake stays hidden, whether a greedy or a random player gets
// through, and whether each object on the board is a tool the solution
// needs. Levels that size alone makes long score low.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/LevelFile.h"

struct AnalyzeLimits {
    // States the graph may hold before the search stops (0: no bound).
    std::size_t maxStates = 300000;
    double maxSeconds = 0;  // 0: no limit
    int randomTries = 200;  // random safe players
    int randomMoves = 200;  // moves each may make before it counts as lost
    uint64_t seed = 1;      // of the random players
    bool tools = true;      // solve again without each tool
    std::filesystem::path assets;  // scene configuration (pool sizes)
    // Real time in seconds, for maxSeconds and the slices of
    // LevelAnalysisSearch; empty: the steady clock.
    std::function<double()> clock;
};

// One object (or pair, or door with its buttons) taken away.
struct ToolEffect {
    std::string tool;  // "apple", "vip", "rock", "bomb", "remote", "net", "teleport", "door", "slidebar"
    int x = -1, y = -1;  // its cell (the first, for a pair or group)
    // "unsolvable", "longer", "same-or-shorter" or "unknown" (a bound stopped the search)
    std::string effect;
    int length = -1;  // the shortest solution without it, -1 when none was found
    bool Idle() const { return effect == "same-or-shorter"; }
};

struct LevelAnalysis {
    std::string error;         // why the level could not be analysed
    bool complete = false;     // every reachable state was expanded
    std::string stopped;       // what stopped the search when not complete
    std::optional<bool> solvable;
    std::string moves;         // a shortest solution (the hint the solver writes)
    int length = -1;
    double shortestSolutions = 0;  // how many distinct shortest move strings win
    int straightLine = 0;      // Manhattan distance from the head to the nearest portal
    int extraMoves = 0;        // length - straightLine
    std::size_t states = 0;    // settled states in the graph
    std::size_t deadEnds = 0;  // states from which no win is reachable
    double deadShare = 0;
    int trapSteps = -1;        // solution states with a safe move into a lost position
    int trapMoves = -1;        // such moves in all
    // Moves from the first step into a lost position to the first state where
    // nothing can be done (kMistakeCap: it never shows by itself), the
    // largest over the solution's traps.
    int mistakeDepth = -1;
    bool greedyWins = false;
    int greedyMoves = 0;
    bool greedyCut = false;    // the bound stopped the greedy player (its loss is not known)
    double randomWinRate = 0;
    int randomTries = 0;
    int randomCut = 0;         // random players the bound stopped (counted as not winning)
    std::vector<ToolEffect> tools;
    int idleTools = 0;
    double difficulty = 0;

    static constexpr int kMistakeCap = 20;
};

LevelAnalysis AnalyzeLevel(const LevelFile& level, const AnalyzeLimits& limits = {});

// The same analysis a slice at a time, for a caller that must not wait (a
// frame loop); its result is AnalyzeLevel's, and maxSeconds counts only the
// time spent in Advance. The tools, when asked for, are judged in one slice.
class LevelAnalysisSearch {
public:
    LevelAnalysisSearch(const LevelFile& level, AnalyzeLimits limits);
    ~LevelAnalysisSearch();
    LevelAnalysisSearch(const LevelAnalysisSearch&) = delete;
    LevelAnalysisSearch& operator=(const LevelAnalysisSearch&) = delete;
    // About `seconds` more (0: to the end); true once it has ended.
    bool Advance(double seconds = 0);
    bool Done() const;
    std::size_t States() const;  // in the graph so far
    const LevelAnalysis& Result() const;  // final once Done()

    struct Run;

private:
    std::unique_ptr<Run> run_;
};

// Fills `a.tools` and `a.idleTools` (and the score) for an analysis made
// without them: each tool taken away and the level solved again.
void JudgeTools(const LevelFile& level, LevelAnalysis& a, const AnalyzeLimits& limits);

// The score from the measures above (documented in the README).
double DifficultyScore(const LevelAnalysis& a);
