#pragma once
// The generator's links to the game: the solver on the game's own rules and a
// replay that turns a move string into hint steps.
#include "game/LevelGenerator.h"

namespace levelgen {

// The solver, limited to `maxStates` unique states per search.
SolveFn GameSolver(long maxStates);
// Replays the moves through the game; the hint steps of a win, else nothing.
HintFn GameHint();

}  // namespace levelgen
