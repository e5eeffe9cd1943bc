/*
 * Runs two searches in turn through one pointer, search_: the attached solver first and, only
 * after a solvable result, the attached measurer. Start makes the solver's search; Step advances
 * the current one and copies its results into the public fields; measuring_ tells which of the two
 * it is. Attach must come before Start, which fails without a solver.
 */
#include "flow/LevelCheckJob.h"

namespace {
// Stateless makers, the same for every game in the process.
LevelCheckJob::MakeSearch& Solver() {
    static LevelCheckJob::MakeSearch make;
    return make;
}
LevelCheckJob::MakeSearch& Measurer() {
    static LevelCheckJob::MakeSearch make;
    return make;
}
}  // namespace

void LevelCheckJob::Attach(MakeSearch solve, MakeSearch measure) {
    Solver() = std::move(solve);
    Measurer() = std::move(measure);
}

bool LevelCheckJob::Available() { return bool(Solver()); }

bool LevelCheckJob::Start(const LevelFile& level, std::string& why) {
    // Must precede the resets: Stop sets stopped when it ends a running solver search.
    Stop();
    solvable.reset();
    heldBytesReached = false;
    stopped = false;
    moves.clear();
    measures.clear();
    hint = {};
    error.clear();
    states = depth = heldBytes = 0;
    if (!Available()) {
        why = "no solver in this game";
        return false;
    }
    // Copied because the measuring search is made from it in a later Step.
    level_ = level;
    search_ = Solver()(level_, kMaxStates, maxHeldBytes);
    measuring_ = false;
    if (!search_) {
        why = "cannot start the check";
        return false;
    }
    return true;
}

bool LevelCheckJob::Step(double seconds) {
    if (!search_) return false;
    const bool done = search_->Advance(seconds);
    // The counters stay the solver's, since Fraction divides states by kMaxStates, not by the
    // measurer's smaller bound.
    if (!measuring_) {
        states = search_->states;
        depth = search_->depth;
        heldBytes = search_->heldBytes;
    }
    if (!done) return true;
    if (measuring_) {
        // The measures are extra: without them the check still stands.
        measures = search_->measures;
        search_.reset();
        measuring_ = false;
        return false;
    }
    solvable = search_->solvable;
    heldBytesReached = search_->heldBytesReached;
    moves = search_->moves;
    hint = search_->hint;
    error = search_->error;
    search_.reset();
    // An empty solvable fails this test too, so a cut-off solve is not measured. If the maker
    // returns null, the check ends here with its result.
    if (solvable == true && Measurer()) {
        // Then how much thinking it takes.
        search_ = Measurer()(level_, kMaxAnalyzedStates, maxHeldBytes);
        measuring_ = bool(search_);
    }
    return Running();
}

void LevelCheckJob::Stop() {
    if (!search_) return;
    // Stopped while measuring: the solution found stands.
    stopped = !measuring_;
    measuring_ = false;
    search_.reset();
}
