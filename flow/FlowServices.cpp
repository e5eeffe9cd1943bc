/*
 * Keeps the FlowServices object through which the flow reaches the attached advertising hook.
 */
#include "flow/FlowServices.h"

#include "engine/WorldScoped.h"

namespace {
FlowServices services;  // each game's own
const bool scoped = engine::ScopeToWorld(services);
}  // namespace

FlowServices& FlowServices::Get() { return services; }
