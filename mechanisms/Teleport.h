#pragma once
// A teleport cell linked to its partner. Minimal form: what the rules read.
#include "engine/Math.h"
#include "engine/Node.h"

class Teleport : public engine::ComponentT<Teleport> {
public:
    Teleport* other = nullptr;
    engine::Vec2Int CurrentPosInMap;
    engine::Vec2Int Direction;  // from the cell into the wall behind it
    int type = -1;              // 1 first pair, 2 second pair, -1 free
    bool IsActive() const { return nodePtr() && nodePtr()->ActiveSelf() && type != -1; }
    void SetOther(Teleport* o) { other = o; }
    void Clear() {
        if (nodePtr()) node().SetActive(false);
        other = nullptr;
        type = -1;
    }
};
