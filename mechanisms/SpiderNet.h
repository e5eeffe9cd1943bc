#pragma once
// A spider net: holds whatever enters its cell. Minimal form: what the rules read.
#include "mechanisms/BaseObject.h"

class SpiderNet : public engine::ComponentT<SpiderNet, BaseObject> {
public:
    engine::Vec2Int PosInMap;
    int effectsShown = 0;
    void Setup(engine::Vec3, engine::Vec2Int posMap) {
        PosInMap = posMap;
        Active();
    }
    bool IsTouchNet(engine::Vec2Int pos) const { return pos == PosInMap; }
    void ShowEffect() { ++effectsShown; }
};
