#pragma once
// A remote trigger lying in a cell: the worm takes it like an apple (without
// growing) and every bomb linked to it explodes.
#include <vector>

#include "mechanisms/BaseObject.h"
#include "rules/Rules.h"

class BombObject;

class BombRemote : public engine::ComponentT<BombRemote, BaseObject> {
public:
    Vec2Int CurrentPosInMap{0, 0};
    Vec2Int NextPosInMap{0, 0};
    std::vector<BombObject*> bombObjects;

    void SetupPos(engine::Vec3 pos, Vec2Int posMap);
    // The worm took the remote: the step's blasts (`events`), shown in order.
    void DoExplore(const rules::Events& events);
    void DeActive() { Deactive(); }
};
