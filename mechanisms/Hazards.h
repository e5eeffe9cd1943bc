#pragma once
// Spikes and toxic water: fixed deadly cells. Only their look lives here; the
// rules read the grid codes.
#include "core/MapData.h"
#include "engine/Components.h"
#include "engine/Node.h"

class SpikeObject : public engine::ComponentT<SpikeObject> {
public:
    engine::Node* mainTransform = nullptr;  // the spike picture, found as child "Spike"
    engine::Vec2 pUp{0, 0.15f}, pDown{0, -0.15f}, pLeft{-0.15f, 0}, pRight{0.15f, 0};

    void Setup(engine::Vec3 position, char16_t val);
    void Clear();

private:
    void Bind();
};

class Toxic : public engine::ComponentT<Toxic> {
public:
    engine::Node* rightMaskObj = nullptr;          // child "RightMask": joins this water with the cell to the right
    engine::Node* waterTextureParticle = nullptr;  // child "Surface": shown at an open right edge

    void TurnOnRightMask();
    void TurnOffRightMask();

private:
    void Bind();
};
