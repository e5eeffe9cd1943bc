#pragma once
// The level generator: candidate levels from a seed, a size, a set of
// mechanisms and a target difficulty, each solved by the solver, scored by
// measures a designer recognises, the best kept.
//
// The generator knows no rules of play: it builds grids and asks a solve
// function (the solver on the game's own rules) about them, and the rules'
// fall test where its rocks and bombs come to rest. Candidates are
// terrain plus "features" (a spike pit, a rock by a hole, a door across the
// way, ...), one per requested mechanism; a feature that the shortest
// solution does not need (removing it leaves the solution as short) is
// decoration and the candidate is dropped.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/LevelFile.h"

namespace levelgen {

// What a level can ask of the player, in the order a campaign teaches them.
enum class Mech {
    Apple,
    Climb,
    Fall,
    Spike,
    Rock,
    RockOnSpike,
    VipApple,
    Net,
    Toxic,
    Teleport,
    Teleport2,
    Door,
    Laser,
    Bomb,
    SlideBar,
    Reversed,
};

const char* MechName(Mech m);
std::optional<Mech> MechFromName(const std::string& name);
// "rock,spike" -> {Rock, Spike}; false (and `bad` set) on an unknown name.
bool ParseMechs(const std::string& list, std::vector<Mech>& out, std::string& bad);
std::string MechList(const std::vector<Mech>& mechs);

// What the solver says about one level.
struct SolveReport {
    std::optional<bool> solvable;  // empty: a limit stopped the search
    std::string moves;             // a shortest winning move string (U D L R)
    long states = 0;
    long deadEnds = -1;  // -1: not counted
    double seconds = 0;
};
// `countDeadEnds`: the full search that counts dead-end states (slower).
using SolveFn = std::function<SolveReport(const LevelFile&, bool countDeadEnds)>;

struct Measures {
    int length = 0;          // shortest solution
    long states = 0;         // states the search explored
    double deadShare = 0;    // share of explored states with no way to a win
    int awayMoves = 0;       // moves that take the head further from the portal
    bool teleported = false; // the solution crosses a teleport
    double difficulty = 0;   // the combined figure (Difficulty below)
};

// The combined difficulty figure a target is given in: grows with the
// shortest length, the log of the states, the dead-end share and the moves
// away from the portal. About 25 for a first-mechanism level, 120 for a hard one.
double Difficulty(int length, long states, double deadShare, int awayMoves);

// Head cells along a recorded solution (before the first move, then after
// each move, falls included), rebuilt from the hint alone: step k+1 names the
// cell next to the head after step k. The last one is the portal.
std::vector<engine::Vec2Int> HeadPath(const LevelFile& level);
// Moves whose end leaves the head further (Manhattan) from the portal than
// their start, and whether a step jumped (a teleport crossing).
int AwayMoves(const LevelFile& level, bool* teleported = nullptr);
// The hint is a plain walk to the portal: no move away from it, no teleport.
bool IsStraightWalk(const LevelFile& level);

// Hint steps for a move string played from the level's start, reconstructed
// by a replay through the game (the head target of each move).
using HintFn = std::function<std::optional<HintData>(const LevelFile&, const std::string& moves)>;

// A level with its features named, so the scorer can take each away.
struct Feature {
    std::string name;  // "rock", "door", ...
    // The level without it (one or more variants: all must change the
    // solution for the feature to count as used).
    std::vector<LevelFile> without;
};

struct Candidate {
    LevelFile level;
    std::vector<Feature> features;
};

struct Request {
    uint64_t seed = 1;
    int width = 12;
    int height = 8;
    std::vector<Mech> mechs;
    double difficulty = 40;  // target of the combined figure
    double minDifficulty = 0;  // candidates below it are too easy
    int candidates = 200;    // tries
    int wormLength = 0;      // 0: chosen per candidate
};

// One candidate from the request's size and mechanisms (deterministic in `rng`).
Candidate BuildCandidate(const Request& request, uint64_t candidateSeed);

struct Scored {
    Candidate candidate;
    Measures measures;
    std::vector<std::string> used;        // features the solution needs
    std::vector<std::string> decoration;  // features it does not
    std::string rejected;                 // empty when the level is acceptable
    double distance = 1e9;                // |difficulty - target|
};

// Solves and measures one candidate; `rejected` says why it cannot ship
// (unsolvable, a straight walk, decoration, ...).
Scored Score(Candidate candidate, const Request& request, const SolveFn& solve, const HintFn& hint);

struct Result {
    std::optional<Scored> best;
    int tried = 0;
    int solvable = 0;
    int accepted = 0;
    std::vector<std::string> rejections;  // one reason per rejected candidate (tally for the report)
};

// Tries `request.candidates` candidates and keeps the accepted one nearest the
// target difficulty (ties: more states). `progress` is called per candidate.
Result Generate(const Request& request, const SolveFn& solve, const HintFn& hint,
                const std::function<void(int tried, const Result&)>& progress = {});

// A level and its mirror image (columns reversed, the sided codes swapped).
LevelFile Mirror(const LevelFile& level);
// The level upside down with gravity reversed: the same puzzle.
LevelFile FlipGravity(const LevelFile& level);
// A key equal for two levels that are the same puzzle up to mirroring or
// turning upside down with gravity reversed (grid, gravity, door states).
std::string CanonicalKey(const LevelFile& level);

// The fewest cells in which two levels differ, with the second mirrored or
// not and shifted by up to `maxShift` cells each way (cells off a board
// count as wall; gravity must match). Counting stops past `limit`: a result
// above it means "more than limit".
int CellDistance(const LevelFile& a, const LevelFile& b, int limit, int maxShift = 3);

}  // namespace levelgen
