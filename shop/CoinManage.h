#pragma once
// The coin balance: the one writer of the stored "GEM" value. Every change is
// stored at once and announced; labels and coin flights only show it.
#include <string>

#include "engine/Node.h"
#include "flow/PrefInfo.h"

class CoinManage : public engine::ComponentT<CoinManage> {
public:
    static constexpr const char* gem = "GEM";
    static constexpr int COIN_REWARD_ENDGAME = 30;
    static constexpr int COIN_REWARD_ENDGAME_AGAIN = 5;
    static constexpr int COIN_ADREWARD_ENDGAME = 150;
    static constexpr int COIN_REWARD_SHOPSKIN = 200;
    static constexpr int COIN_REWARD_SHOPCOIN = 200;

    using OnCoinChange = PrefNotification::Listener;
    static PrefNotification onCoinChange;

    static int GetGem();
    // A result below 0 is refused silently (nothing stored, no event); a
    // grant past the 32-bit limit stops at it.
    static void AddGem(int t);
    static void SetGem(int t);
    static void FirstOpenInit() { SetGem(0); }
    static void InitCoin(int c) { if (c >= 0) SetGem(c); }

    // The flow's grants come here; every label shows the stored balance at start.
    void Awake() override;
    void Start() override;
    ~CoinManage() override;
};
