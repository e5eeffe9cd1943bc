#pragma once
// Rocks and bombs that hang in the air when a level opens. The rules drop
// loose objects only after a move, so an opening with one over an empty cell
// shows it floating until the player's first step; shipped and generated
// levels start with every object at rest instead.
#include <string>
#include <vector>

#include "core/MapData.h"

namespace levelgen {

struct LooseObject {
    engine::Vec2Int cell;
    bool bomb = false;
};

// The objects the rules' fall check would drop from the opening (none for a
// level the rules cannot set up).
std::vector<LooseObject> LooseAtTheStart(const MapData& m);

// Moves each loose object of the opening to where the rules would let it come
// to rest, a cell at a time under the rules' own check, so that nothing is
// left to fall. False (and `m` unchanged, `why` saying which object) when one
// cannot rest in the file's codes: it would fall out of the level, or pass or
// land where only the rules' play codes could show it (a net, a button, a
// teleport, a laser gun; a bomb on a hazard).
bool SettleOpening(MapData& m, std::string* why = nullptr);

}  // namespace levelgen
