#pragma once
// A teleport cell joined to one partner. Moving from it into the wall behind
// it (its Direction) comes out at the partner, moving away from the partner's wall.
#include "core/MapData.h"
#include "engine/Components.h"
#include "engine/Node.h"

class Teleport : public engine::ComponentT<Teleport> {
public:
    engine::Node* mainTransform = nullptr;  // child "Portal"
    Teleport* other = nullptr;
    Vec2Int CurrentPosInMap{0, 0};
    Vec2Int Direction{0, 0};
    engine::Node* maskNormal = nullptr;   // child "MaskNormal"
    engine::Node* maskForLeft = nullptr;  // child "MaskLeft"
    int type = -1;                        // 1 first pair, 2 second pair, -1 free
    engine::Vec2 pUp{0, 0.115f}, pDown{0, -0.37f}, pLeft{-0.277f, 0}, pRight{0.325f, 0};

    void Setup(engine::Vec3 position, Vec2Int pos, char16_t val, int typee);
    void SetOther(Teleport* o) { other = o; }
    // The picture of a family (1 ring, 2 diamond) for the current direction;
    // list-form pairs all have type 1, so their families alternate by pair.
    void ShowFamily(int family);
    void Clear();
    bool IsActive() const { return nodePtr() && nodePtr()->ActiveSelf() && type != -1; }

private:
    void Bind();
};
