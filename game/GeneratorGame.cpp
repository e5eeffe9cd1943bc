/*
 * Wraps the solver and the move replay as the function objects the generator calls, translating
 * limits and results between the two sides.
 */
#include "game/GeneratorGame.h"

#include "game/Solver.h"

namespace levelgen {

HintFn GameHint() {
    return [](const LevelFile& level, const std::string& moves) -> std::optional<HintData> {
        // The solver's moves win by construction; the rule search replays them quietly.
        HintData hint = HintOfMoves(level, moves);
        // A hint counts only with one step per letter; a mismatch gives nothing rather than a
        // partial hint.
        if (hint.allStep.size() != moves.size()) return std::nullopt;
        return hint;
    };
}

SolveFn GameSolver(long maxStates) {
    return [maxStates](const LevelFile& level, bool countDeadEnds) {
        SolveLimits limits;
        limits.maxStates = std::size_t(maxStates);
        limits.countDeadEnds = countDeadEnds;
        const SolveResult r = SolveLevel(level, limits);
        SolveReport out;
        out.solvable = r.solvable;
        out.moves = r.moves;
        out.states = long(r.states);
        // -1 marks dead ends that were not counted, so 0 still means none were found.
        out.deadEnds = r.deadEndsCounted ? long(r.deadEnds) : -1;
        out.seconds = r.seconds;
        return out;
    };
}


}  // namespace levelgen
