#pragma once
// A coin counter with a plus button that opens the coin shop. It shows the
// stored balance less the coins still flying towards it, so the number counts
// up as each coin of a flight arrives; the balance itself is already stored.
#include <functional>

#include "engine/Animation.h"
#include "engine/Components.h"
#include "engine/Node.h"
#include "flow/PrefInfo.h"

class LabelCoin : public engine::ComponentT<LabelCoin> {
public:
    // The label most recently switched on: where coin flights go.
    static LabelCoin* Instance;
    engine::Label* coinText = nullptr;
    engine::Node* coinIconTrans = nullptr;
    engine::Animator* coinTextAnim = nullptr;
    bool first = true;

    void Start() override;
    void OnEnable() override;
    ~LabelCoin() override;
    void UpdateCoinText();
    void Button_Plus();
    // What the plus button does (the coin shop attaches it).
    static std::function<void()> onPlus;

    // Coins stored but still on their way to the counter.
    static void Hold(int coins);
    static void Release(int coins);
    static void ReleaseAll();
    static int Held() { return held_; }
    // The number the counters show.
    static int Shown();

private:
    static int held_;
    static PrefNotification onShownChange;
    int coinSub_ = 0, shownSub_ = 0;
    bool subscribed_ = false;
};

// A coin counter as the screens show it: the amount on a dark plate, the coin
// icon on its left (where coins fly to), the plus button on its right.
LabelCoin& AddCoinLabel(engine::Node& parent, engine::Vec2 pos);
