#include "gameplay/PlayHost.h"

#include "engine/WorldScoped.h"

namespace {
PlayHost host;  // each game's own
const bool scoped = engine::ScopeToWorld(host);
}  // namespace

PlayHost& PlayHost::Get() { return host; }
