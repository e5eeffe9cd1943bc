#pragma once
// Levels grown around an idea: a seed layout is mutated (walls raised and
// dug to make ledges, overhangs and chambers; apples, rocks, bombs, nets and
// the portal moved), and a change is kept when the analyser's score does not
// fall and the level stays sound. The score rewards what makes a player
// think (traps, mistakes that stay hidden, a narrow way, tools that matter)
// and punishes what lets one through without it (a greedy or random player
// winning, an idle tool).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/LevelFile.h"
#include "game/LevelAnalysis.h"

namespace levelgen {

struct ClimbTargets {
    int length = 0;        // the shortest solution should reach this many moves
    std::size_t states = 0;  // and the graph this many states
    int traps = 0;          // and this many trap steps
    double difficulty = 0;  // and at least this difficulty score
    double maxDifficulty = 0;  // and, when set, at most this one (an early level that must stay gentle)
    bool greedyMustLose = true;
    double maxRandomWin = 0.05;  // a random safe player's rate above which a level is refused
};

struct ClimbRequest {
    LevelFile seed;
    std::vector<LevelFile> seeds;  // when given, each climb starts from the next of these instead
    uint64_t rngSeed = 1;
    double seconds = 30;        // time for the climb
    int maxSteps = 0;           // 0: no limit but the time
    int restarts = 3;           // climbs from the seed; the best is kept
    ClimbTargets targets;
    AnalyzeLimits analysis;     // the bound per evaluation
    // Codes the level must keep (one of each set at least): its mechanisms.
    std::vector<std::u16string> keep;
    bool apples = true;         // apples may be added and removed
};

struct ClimbResult {
    LevelFile level;
    LevelAnalysis analysis;
    double score = -1e18;
    int tried = 0;     // mutations evaluated
    int accepted = 0;  // kept
    // Empty when the level meets every rule; otherwise the first rule it breaks.
    std::string rejected;
};

// The score of an analysed level under the targets (higher is better).
double ClimbScore(const LevelAnalysis& a, const ClimbTargets& t);

// Why a level cannot ship (empty: it can): unsolvable, past the bound, the
// greedy player wins, random players win too often, an idle tool, a straight
// walk to the portal, a missing mechanism, a floating wall fragment, the
// worm or a rock or bomb hanging in the air at the start.
std::string Refusal(const LevelFile& level, const LevelAnalysis& a, const ClimbRequest& r);

// How much the walls look like noise: lone cells, spurs, corner-only touches.
double LookPenalty(const MapData& m);

// The worm at the opening with nothing under any of its cells (the opening
// does not drop it, so it would hang in the air until the first move).
bool WormHangsAtTheStart(const MapData& m);

// Wall bits of at most two cells touching neither the edge nor other walls.
bool HasFloatingFragment(const MapData& m);

ClimbResult Climb(const ClimbRequest& request, const std::function<void(const ClimbResult&)>& progress = {});

}  // namespace levelgen
