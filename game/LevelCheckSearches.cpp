/*
 * Adapts the two level searches, the solver and the analyser, to the one sliced interface the
 * editor's check job runs. AttachLevelCheckSearches hands the job a factory for each. The job
 * calls Advance with a time slice; each call copies progress into the inherited result fields, and
 * the call that returns true also leaves the final findings there.
 */
#include "game/LevelCheckSearches.h"

#include <cstdio>

#include "engine/Captions.h"
#include "engine/RealTime.h"
#include "flow/LevelCheckJob.h"
#include "game/LevelAnalysis.h"
#include "game/Solver.h"

namespace {

class SolverCheck : public LevelCheckJob::Search {
public:
    SolverCheck(const LevelFile& level, size_t maxStates, size_t maxHeldBytes)
        : level_(level), search_(level, Limits(maxStates, maxHeldBytes)) {}
    bool Advance(double seconds) override {
        const bool done = search_.Advance({0, seconds});
        const SolveProgress p = search_.Progress();
        states = p.states;
        depth = p.depth;
        heldBytes = p.peakBytes;
        // Until the search ends, only the progress figures above are current; the verdict, moves
        // and hint are filled in by the finishing call.
        if (!done) return false;
        const SolveResult& r = search_.Result();
        solvable = r.solvable;
        heldBytesReached = r.heldBytesReached;
        moves = r.moves;
        error = r.error;
        states = r.states;
        // A hint is built only from a winning move string, so an unsolvable or undecided level
        // gets none.
        if (solvable == true) hint = HintOfMoves(level_, moves);
        return true;
    }

private:
    static SolveLimits Limits(size_t maxStates, size_t maxHeldBytes) {
        SolveLimits l;
        l.maxStates = maxStates;
        l.maxHeldBytes = maxHeldBytes;
        l.clock = engine::RealSeconds;
        return l;
    }
    // Kept as a copy because the hint is built from it in the last slice, long after construction.
    LevelFile level_;
    SolveSearch search_;
};

class AnalyserCheck : public LevelCheckJob::Search {
public:
    // The byte bound is accepted only to match the solver's factory; this search is bounded by
    // states alone.
    AnalyserCheck(const LevelFile& level, size_t maxStates, size_t) : search_(level, Limits(maxStates)) {}
    bool Advance(double seconds) override {
        if (!search_.Advance(seconds)) {
            states = search_.States();
            return false;
        }
        const LevelAnalysis& a = search_.Result();
        states = a.states;
        // A search stopped by its bound also ends, but figures from a partial graph would mislead,
        // so no measures are written.
        if (a.complete) {
            // Shown in the editor, where each form is a caption of its own.
            char difficulty[32], wins[16];
            std::snprintf(difficulty, sizeof difficulty, "%.1f", a.difficulty);
            // The rate is a fraction: 0.25 is shown as 25.
            std::snprintf(wins, sizeof wins, "%.0f", 100 * a.randomWinRate);
            measures = engine::FillIn(a.greedyWins ? "difficulty {0}, {1}, greedy player wins, random players win {2}%"
                                                   : "difficulty {0}, {1}, greedy player loses, random players win {2}%",
                                      {difficulty, engine::Counted("{0} trap step", "{0} trap steps", a.trapSteps), wins});
        }
        return true;
    }

private:
    static AnalyzeLimits Limits(size_t maxStates) {
        AnalyzeLimits l;
        l.maxStates = maxStates;
        // Tools would be judged in a single slice, which could stall the editor.
        l.tools = false;
        l.clock = engine::RealSeconds;
        return l;
    }
    LevelAnalysisSearch search_;
};

}  // namespace

void AttachLevelCheckSearches() {
    LevelCheckJob::Attach(
        [](const LevelFile& level, size_t maxStates, size_t maxHeldBytes) {
            return std::make_unique<SolverCheck>(level, maxStates, maxHeldBytes);
        },
        [](const LevelFile& level, size_t maxStates, size_t maxHeldBytes) {
            return std::make_unique<AnalyserCheck>(level, maxStates, maxHeldBytes);
        });
}
