#pragma once
// The five-star rating dialog. Five stars send the player to the app's page
// in the store; fewer are thanked and stored all the same.
#include <array>
#include <string>

#include "ui/Panel.h"

class RateUI : public engine::ComponentT<RateUI, Panel> {
public:
    static RateUI* Instance;
    ~RateUI() override;
    void PostInit() override;

    void SetUp();
    void SetStar(int index);  // -1..4
    void RateNow();
    void Later();
    void OnBack() override { Later(); }

    // The store's address: the setting "STORE_ADDRESS" (a plain https address,
    // anything else falls back to the default) plus the app-details path.
    static constexpr const char* kStoreKey = "STORE_ADDRESS";
    static constexpr const char* kDefaultStore = "https://play.google.com";
    static std::string StorePageAddress();
    static bool IsPlainHttpsAddress(const std::string& address);

    engine::Node* ratePanel = nullptr;
    std::array<engine::Image*, 5> starImgs{};
    std::string starActiveSprite, starDeactiveSprite, starDeactivesSprite2;
    engine::Button* rateBtn = nullptr;
    engine::Image* rateBtnImg = nullptr;
    std::string canRateImg, notRateImg;
    engine::Node* tutHand1 = nullptr;
    engine::Node* tutHand2 = nullptr;
    engine::Node* rateLabel = nullptr;
    engine::Node* rateLabelInactive = nullptr;
    int currentStar = 0;

    static void Build(engine::Node& manager);
};
