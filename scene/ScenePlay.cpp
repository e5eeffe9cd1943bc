#include "scene/ScenePlay.h"

#include "engine/WorldScoped.h"

namespace {
ScenePlay play;  // each game's own
const bool scoped = engine::ScopeToWorld(play);
}  // namespace

ScenePlay& ScenePlay::Get() { return play; }
