#pragma once
// A rock: pushed one cell at a time by the worm, falls under gravity, covers
// spikes ("y") and toxic water ("z") while it stands on them.
#include "mechanisms/LooseObject.h"

class RockObject : public engine::ComponentT<RockObject, LooseObject> {};
