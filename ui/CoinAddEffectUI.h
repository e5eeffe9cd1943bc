#pragma once
// A flight of coin pictures from where a reward comes from into the coin
// counter. The reward is already stored when a flight starts; the flight
// shows it: the counter holds the amount back and counts it up as the coins
// arrive. Coins are pooled: a flight takes idle ones and adds to the pool
// only when all are busy.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Components.h"
#include "engine/Node.h"

class CoinAddEffectUI : public engine::ComponentT<CoinAddEffectUI> {
public:
    static CoinAddEffectUI* Instance;
    std::string coinSprite = "ui/coin.svg";
    float coinSize = 84;                // reference px
    std::vector<engine::Node*> listImageCoin;
    float distanceSquareSpawn = 110;    // scatter radius around the start, reference px
    int numberOfCoinImage = 20;
    float timeCoinFly = 0.5f;

    void Awake() override;
    ~CoinAddEffectUI() override;

    // Positions are canvas points (reference px from the centre, y up). The
    // counter shows `amount` coins only as they arrive; `action` runs once, on
    // the first arrival.
    void Show(engine::Vec3 start, engine::Vec3 des, std::function<void()> action = nullptr, int amount = 0);
    // Hides every coin at once; what a flight still owed the counter is shown
    // and its arrival action still runs.
    void HideAll();
    int Busy() const;
    int flights = 0;  // started, for tests

private:
    struct Flight {
        std::function<void()> action;
        bool fired = false;
        int amount = 0, released = 0, arrived = 0, coins = 0;
    };
    engine::Node& NewCoin();
    void Arrive(Flight& f);
    std::vector<std::shared_ptr<Flight>> open_;
};
