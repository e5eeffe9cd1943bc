#include "game/LevelCheckSearches.h"

#include <cstdio>

#include "engine/RealTime.h"
#include "flow/LevelCheckJob.h"
#include "game/LevelAnalysis.h"
#include "game/Solver.h"

namespace {

class SolverCheck : public LevelCheckJob::Search {
public:
    SolverCheck(const LevelFile& level, size_t maxStates) : level_(level), search_(level, Limits(maxStates)) {}
    bool Advance(double seconds) override {
        const bool done = search_.Advance({0, seconds});
        const SolveProgress p = search_.Progress();
        states = p.states;
        depth = p.depth;
        if (!done) return false;
        const SolveResult& r = search_.Result();
        solvable = r.solvable;
        moves = r.moves;
        error = r.error;
        states = r.states;
        if (solvable == true) hint = HintOfMoves(level_, moves);
        return true;
    }

private:
    static SolveLimits Limits(size_t maxStates) {
        SolveLimits l;
        l.maxStates = maxStates;
        l.clock = engine::RealSeconds;
        return l;
    }
    LevelFile level_;
    SolveSearch search_;
};

class AnalyserCheck : public LevelCheckJob::Search {
public:
    AnalyserCheck(const LevelFile& level, size_t maxStates) : search_(level, Limits(maxStates)) {}
    bool Advance(double seconds) override {
        if (!search_.Advance(seconds)) {
            states = search_.States();
            return false;
        }
        const LevelAnalysis& a = search_.Result();
        states = a.states;
        if (a.complete) {
            char text[256];
            std::snprintf(text, sizeof text, "difficulty %.1f, %d trap steps, greedy player %s, random players win %.0f%%",
                          a.difficulty, a.trapSteps, a.greedyWins ? "wins" : "loses", 100 * a.randomWinRate);
            measures = text;
        }
        return true;
    }

private:
    static AnalyzeLimits Limits(size_t maxStates) {
        AnalyzeLimits l;
        l.maxStates = maxStates;
        l.tools = false;
        l.clock = engine::RealSeconds;
        return l;
    }
    LevelAnalysisSearch search_;
};

}  // namespace

void AttachLevelCheckSearches() {
    LevelCheckJob::Attach(
        [](const LevelFile& level, size_t maxStates) { return std::make_unique<SolverCheck>(level, maxStates); },
        [](const LevelFile& level, size_t maxStates) { return std::make_unique<AnalyserCheck>(level, maxStates); });
}
