#pragma once
// A bomb: moves like a rock; a remote trigger sets it off, clearing the 3 x 3
// square around it.
#include "mechanisms/LooseObject.h"

class BombObject : public engine::ComponentT<BombObject, LooseObject> {
public:
    int check[3] = {0, 1, -1};  // blast offsets
    // Shows the blast the rules decided: `freed` the cells of its square whose
    // blocks go, `hit` those where it hits the worm (by rules::BlastBit).
    void DoExplore(int freed, int hit);
};
