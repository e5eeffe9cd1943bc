#pragma once
// A spider net holds whatever enters its cell: the worm does not fall while
// touching one, a falling rock or bomb stops in it. The rules use the nets'
// positions, not the grid codes, so a net works under a rock or a beam.
#include "engine/Animation.h"
#include "mechanisms/BaseObject.h"

class SpiderNet : public engine::ComponentT<SpiderNet, BaseObject> {
public:
    Vec2Int PosInMap{0, 0};
    engine::Animator* animator = nullptr;  // on the net's own node, trigger "in"
    int effectCount = 0;                   // times the "in" animation was fired

    void Setup(engine::Vec3 pos, Vec2Int posMap) {
        Init();
        node().SetLocalPosition({pos.x, pos.y, 0});
        PosInMap = posMap;
        Active();
    }
    bool IsTouchNet(Vec2Int pos) const { return pos == PosInMap; }
    void ShowEffect();
    // The scene builder keeps the nets by cell; it hears of every change.
    void Active() override;
    void Deactive() override;
};
