#include "game/GeneratorGame.h"

#include "game/Game.h"
#include "game/HeadlessPlayer.h"
#include "gameplay/GameplayController_Zindle.h"
#if __has_include("game/Solver.h")
#include "game/Solver.h"
#endif

namespace levelgen {

HintFn GameHint() {
    return [](const LevelFile& level, const std::string& moves) -> std::optional<HintData> {
        Game game;
        HeadlessPlayer player(game);
        player.Open(level);
        HintData hint;
        for (char c : moves) {
            if (player.Ended()) return std::nullopt;
            const engine::Vec2Int head = game.controller->listSnakePosition.front();
            engine::Vec2Int step{0, 0};
            int direction = 0;
            switch (c) {
                case 'U': step = {0, -1}, direction = 1; break;
                case 'D': step = {0, 1}, direction = 2; break;
                case 'L': step = {-1, 0}, direction = 3; break;
                case 'R': step = {1, 0}, direction = 4; break;
                default: return std::nullopt;
            }
            if (!player.Play(c)) return std::nullopt;
            hint.RecordStep(head + step, direction);
        }
        if (player.Result().outcome != "won") return std::nullopt;
        return hint;
    };
}

#if __has_include("game/Solver.h")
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
        out.deadEnds = r.deadEndsCounted ? long(r.deadEnds) : -1;
        out.seconds = r.seconds;
        return out;
    };
}
#else
// Until the solver is part of the build every level is "not proven".
SolveFn GameSolver(long) {
    return [](const LevelFile&, bool) { return SolveReport{}; };
}
#endif

}  // namespace levelgen
