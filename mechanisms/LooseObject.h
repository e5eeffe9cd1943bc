#pragma once
// What rocks and bombs share: pushed one cell at a time, carried through
// teleports, falling under gravity.
#include "mechanisms/BaseObject.h"

class Teleport;

class LooseObject : public BaseObject, public IMovable {
public:
    Vec2Int CurrentPosInMap{0, 0};
    Vec2Int NextPosInMap{0, 0};
    bool canMove = false;
    engine::Vec3 currenPos{0, 0, 0};
    engine::Vec3 nextPos{0, 0, 0};
    float timeDrop = 0;

    void Awake() override;
    // Coming into use, like every change of cell, is told to the scene builder
    // (it keeps the objects that rest in spider nets).
    void Active() override;
    void SetupPos(engine::Vec3 pos, Vec2Int posMap) override;
    void SetupMoveNewPos(Vec2Int newPos) override;
    // A carry through teleport `tele`: the picture starts just behind the
    // partner, inside its wall, and slides out onto the partner's cell.
    void SetupMoveNewPos(Vec2Int newPos, Teleport* tele);
    void MoveToPos(float time) override;
    void SetupDrop(int dropCount) override;
    void DropToPos(float time) override;
    int GetInstanceID() const override { return instanceId_; }
    // Placement after a rebuild: drawn 0.3 lower above a closed door.
    void SetupPosAgain(engine::Vec3 pos, Vec2Int posMap);
    void DeActive() { Deactive(); }

protected:
    // Leaves the level when it comes to rest on the open edge row.
    void HideIfOnOpenEdge();

private:
    int instanceId_ = 0;
};
