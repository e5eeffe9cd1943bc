#pragma once
// A pushable, falling bomb. Minimal form: what the rules read.
#include "mechanisms/BaseObject.h"

class Teleport;

class BombObject : public engine::ComponentT<BombObject, BaseObject>, public IMovable {
public:
    BombObject() = default;
    BombObject(const BombObject& o) : engine::ComponentT<BombObject, BaseObject>(o), IMovable(o) {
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
    void DoExplore() {}

private:
    int instanceID_ = NextInstanceID();
};
