/*
 * Holds the single LevelSides record that Get hands to every caller.
 */
#include "mechanisms/LevelSides.h"

#include "engine/WorldScoped.h"

namespace {
LevelSides sides;  // each game's own
const bool scoped = engine::ScopeToWorld(sides);
}  // namespace

LevelSides& LevelSides::Get() { return sides; }
