#pragma once
// The advertising, purchase and consent layer, as much as the game needs on
// desktop: a game counter, interstitials a desktop build declines, the consent
// check by level (recorded, no form), rewarded advertisements behind one
// interface, and the start of the analytics service.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "flow/Consent.h"
#include "services/ads/Purchases.h"
#include "services/ads/RewardedAds.h"

// The rules the layer reads from the remote settings (stored copies).
class MasterAdsController {
public:
    static int& countGame;  // level set-ups and replays this run (the flow counts them)
    std::vector<int> timeIap{60, 55, 50, 48, 45};
    int timeReward = 15;
    std::vector<int> timeNormal{120, 55, 50, 48, 45};
    std::vector<int> play{2, 2, 2, 2, 2};
    std::vector<int> levelTiers{3, 15, 35, 60, 100};
    int loadCount = 0;
    // Reads the stored settings; a list that does not parse keeps its default.
    void LoadRule();
    // Desktop: declined, as every interstitial request.
    bool ShowInterstitial();
    static bool ParseList(const std::string& text, std::vector<int>& out);
};

// The store-review prompt. Desktop has none: a request is logged and counted.
class GameReviewController {
public:
    static void ShowReview();
    static int requests;
};

class MasterControl : public engine::ComponentT<MasterControl> {
public:
    static MasterControl* Instance;
    MasterControl() = default;
    MasterControl(const MasterControl& o) : engine::ComponentT<MasterControl>(o), adsController(o.adsController) {}
    void Awake() override;
    void Start() override;
    ~MasterControl() override;

    MasterAdsController adsController;
    // Desktop: no network, so every interstitial request is declined.
    bool ShowInterstitialAd();
    void ShowRewardedAd(RewardedAds::Callback callback, const std::string& placement = "");
    RewardedAds& Rewarded();
    void SetRewardedAds(std::unique_ptr<RewardedAds> ads) { rewarded_ = std::move(ads); }
    int interstitialRequests = 0;

    // Purchases: a completed one switches advertisements off for pack 0 and
    // then hands the pack to `reward` (the coin shop's RewardPack).
    PurchaseService& Purchases();
    void SetPurchases(std::unique_ptr<PurchaseService> p) { purchases_ = std::move(p); }
    void BuyPack(int packId, std::function<void(int packId)> reward);

private:
    std::unique_ptr<RewardedAds> rewarded_;
    std::unique_ptr<PurchaseService> purchases_;
};
