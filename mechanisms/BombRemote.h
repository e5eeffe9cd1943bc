#pragma once
// The remote trigger that sets off its bombs when the worm takes it.
// Minimal form: what the rules read.
#include <vector>

#include "mechanisms/BaseObject.h"

class BombObject;

class BombRemote : public engine::ComponentT<BombRemote, BaseObject> {
public:
    engine::Vec2Int CurrentPosInMap;
    engine::Vec2Int NextPosInMap;
    std::vector<BombObject*> bombObjects;
    void SetupPos(engine::Vec3, engine::Vec2Int posMap) {
        bombObjects.clear();
        CurrentPosInMap = NextPosInMap = posMap;
        Active();
    }
    void DoExplore() {}
    void DeActive() { Deactive(); }
};
