#pragma once
// The coin shop: free coins for an advertisement, three coin packs, the
// bundle and the removal of advertisements. It opens over the screen whose
// coin counter was pressed and returns to it. Purchases go through the
// purchase service; a completed one comes back as RewardPack(pack).
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Components.h"
#include "ui/Panel.h"

// A price label on a purchase button, filled from the store's price text.
class PriceIAP : public engine::ComponentT<PriceIAP> {
public:
    std::string priceIAP_Text;
    engine::Label* text = nullptr;
    bool isUseStripe = false;
    bool doUpDate = false;
    void OnEnable() override;
    void Update(float) override;
};

class ShopCoinUI : public engine::ComponentT<ShopCoinUI, Panel> {
public:
    static ShopCoinUI* Instance;
    ~ShopCoinUI() override;
    void PostInit() override;
    void Active() override { Panel::Active(); ReloadPrices(); }
    void Active(Panel* before, int logId);
    void Deactive() override;
    void OnBack() override { Button_Close(); }

    std::array<engine::Node*, 4> listPackCoinTrans{};  // 0 the free coins, 1..3 the coin packs
    std::array<PriceIAP*, 5> prices{};                 // by pack
    engine::Node* testStoreNote = nullptr;
    // The offer rows top to bottom, with their pack (-1 the free coins).
    std::vector<std::pair<int, engine::Node*>> rows;
    engine::Node* noStoreNote = nullptr;
    Panel* currentPanel = nullptr;
    int currentLogId = 0;

    void Button_Close();
    void Button_Ad();
    void Button_Buy(int packId);
    void Button_Back() {}
    void Ads_Reward();
    void RewardPack(int packId);
    void Reward() { GrantCoins(0, 200); }
    void Reward1() { GrantCoins(1, 1000); }
    void Reward2() { GrantCoins(2, 4000); }
    void Reward3() { GrantCoins(3, 12000); }
    void LogShopBuy() {}
    void ReloadPrices();

    // The skin shop refreshes its prices and tiles when the coin shop closes.
    static std::function<void()> onClosed;
    // The coin counter's plus button: the shop over whichever main screen is on.
    static void OpenFromCurrentScreen();

    static void Build(engine::Node& manager);

private:
    void GrantCoins(int fromPack, int coins);
};
