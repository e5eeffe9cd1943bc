#pragma once
// A booster button's two faces: the count the player owns, or, at none, the
// advertisement badge that offers a charge for watching one.
#include "engine/Components.h"
#include "engine/Node.h"

class BoosterButton : public engine::ComponentT<BoosterButton> {
public:
    engine::Node* AdPart = nullptr;
    engine::Node* OwnPart = nullptr;
    engine::Label* amountText = nullptr;  // may be absent
    bool hasAmount = false;

    void SetupOwn(int amount);
    void SetAd();
    void SetOwn(int amount);
    void SetupAmount(int amount);
};
