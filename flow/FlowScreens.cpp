/*
 * Keeps the FlowScreens object that Get returns by reference, so handlers attached or Reset
 * through it are what later callers in that game reach.
 */
#include "flow/FlowScreens.h"

#include "engine/Log.h"
#include "engine/WorldScoped.h"

namespace {
FlowScreens screens;  // each game's own (engine/WorldScoped.h)
const bool scoped = engine::ScopeToWorld(screens);
}  // namespace

FlowScreens& FlowScreens::Get() { return screens; }

void FlowScreens::ShowMessage(const std::string& title, const std::string& text) const {
    if (showMessage) { showMessage(title, text); return; }
    engine::LogError("MESSAGE " + title + ": " + text);
}
