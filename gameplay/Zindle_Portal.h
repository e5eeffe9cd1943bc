#pragma once
// The exit portal's picture: four masks, one per side the worm may enter from.
#include "engine/Math.h"
#include "engine/Node.h"

class Zindle_Portal : public engine::ComponentT<Zindle_Portal> {
public:
    engine::Node* MaskTop = nullptr;
    engine::Node* MaskBot = nullptr;
    engine::Node* MaskLeft = nullptr;
    engine::Node* MaskRight = nullptr;

    void TurnOnMask(engine::Vec2Int direction);
    void TurnOffAllMask() { SetAll(false); }
    void TurnOnAllMask() { SetAll(true); }
    void SetupNewLevel() { TurnOffAllMask(); }
    void Clear() {
        if (nodePtr()) node().SetActive(false);
    }

private:
    void SetAll(bool on);
};
