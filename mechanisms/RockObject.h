#pragma once
// A pushable, falling rock. Minimal form: what the rules read.
#include "mechanisms/BaseObject.h"

class Teleport;

class RockObject : public engine::ComponentT<RockObject, BaseObject>, public IMovable {
public:
    RockObject() = default;
    RockObject(const RockObject& o) : engine::ComponentT<RockObject, BaseObject>(o), IMovable(o) {
        CurrentPosInMap = o.CurrentPosInMap;
        NextPosInMap = o.NextPosInMap;
    }
    engine::Vec2Int CurrentPosInMap;
    engine::Vec2Int NextPosInMap;
    bool canMove = false;
    engine::Vec2 currenPos, nextPos;
    float timeDrop = 0;

    void SetupPos(engine::Vec3, engine::Vec2Int posMap) override {
        CurrentPosInMap = NextPosInMap = posMap;
        Active();
    }
    void SetupMoveNewPos(engine::Vec2Int newPos) override {
        NextPosInMap = newPos;
        canMove = true;
    }
    void MoveToPos(float time) override {
        if (canMove && time >= 1) {
            CurrentPosInMap = NextPosInMap;
            canMove = false;
        }
    }
    void SetupDrop(int) override {}
    void DropToPos(float) override {}
    int GetInstanceID() const override { return instanceID_; }

private:
    int instanceID_ = NextInstanceID();
};
