/*
 * Makes two coin amounts, 200 and 4000 unless changed, readable through Instance, which the first
 * component to wake holds until destroyed.
 */
#pragma once
// Two tuning numbers set with the scene.
#include "engine/Node.h"

class GameDataManger : public engine::ComponentT<GameDataManger> {
public:
    static GameDataManger* Instance;
    void Awake() override;
    ~GameDataManger() override;
    int coinReward() const { return coinReward_; }
    int coinRandomSkin() const { return coinRandomSkin_; }
    int coinReward_ = 200;
    int coinRandomSkin_ = 4000;
};
