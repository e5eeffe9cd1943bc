/*
 * Ties advertising, purchases and the start of analytics to one scene component. The first
 * MasterControl to wake becomes Instance and installs the flow's interstitial hook; its Start then
 * initialises analytics, counts the opening and loads the stored rules. Advertisement and purchase
 * calls pass to service objects that are created on first use unless others were set before.
 */
#include "services/ads/MasterControl.h"

#include <algorithm>

#include "engine/Log.h"
#include "flow/FlowServices.h"
#include "flow/GameController.h"
#include "flow/PrefInfo.h"
#include "services/AnalyticsManager.h"

int& MasterAdsController::countGame = GameController::countGame;
MasterControl* MasterControl::Instance = nullptr;
int GameReviewController::requests = 0;

void GameReviewController::ShowReview() {
    ++requests;
    engine::Log("REVIEW: REQUESTED (NO PROMPT ON DESKTOP)");
}

bool MasterAdsController::ParseList(const std::string& text, std::vector<int>& out) {
    return ParseNumberList(text, out);
}

void MasterAdsController::LoadRule() {
    auto list = [](const char* key, std::vector<int>& out) {
        const std::string text = PrefInfo::ReadString(key, "");
        // An empty text means the setting was never stored, so it is no error and the default list
        // stays.
        if (!text.empty() && !ParseList(text, out)) engine::LogError(std::string("ADS: BAD LIST ") + key + " " + text);
    };
    list("AdSetting_time_iap", timeIap);
    list("AdSetting_time_normal", timeNormal);
    list("AdSetting_play", play);
    list("AdSetting_level", levelTiers);
    timeReward = PrefInfo::ReadInt("AdSetting_time_reward", 15);
    ++loadCount;
    engine::Log("ADS: RULES LOADED");
}

bool MasterAdsController::ShowInterstitial() {
    if (auto* master = MasterControl::Instance) return master->ShowInterstitialAd();
    return false;
}


void MasterControl::Awake() {
    if (!Instance) Instance = this;
    // The hook captures nothing and looks up Instance when called, so it is valid only while
    // Instance is set.
    if (Instance == this) FlowServices::Get().showInterstitialAd = [] { Instance->ShowInterstitialAd(); };
}

void MasterControl::Start() {
    if (Instance != this) return;
    // The layer starts the analytics service and counts the application start.
    if (auto* analytics = AnalyticsManager::Instance) analytics->Init();
    PrefInfo::CountGameOpen();
    adsController.LoadRule();
}

MasterControl::~MasterControl() {
    // A duplicate that never became Instance must not remove the hook of the one in use.
    if (Instance != this) return;
    Instance = nullptr;
    FlowServices::Get().showInterstitialAd = nullptr;
}

bool MasterControl::ShowInterstitialAd() {
    ++interstitialRequests;
    engine::Log("ADS: INTERSTITIAL DECLINED");
    return false;
}

RewardedAds& MasterControl::Rewarded() {
    if (!rewarded_) rewarded_ = std::make_unique<SimulatedRewardedAds>();
    return *rewarded_;
}

void MasterControl::ShowRewardedAd(RewardedAds::Callback callback, const std::string& placement) {
    Rewarded().Show(placement, std::move(callback));
}

PurchaseService& MasterControl::Purchases() {
    if (!purchases_) purchases_ = std::make_unique<LocalTestStore>();
    return *purchases_;
}

void MasterControl::BuyPack(int packId, std::function<void(int)> reward) {
    // The callback captures the pack number and the reward but not this object, so a late answer
    // does not depend on MasterControl being alive. The advertisement setting is stored before
    // reward runs, so reward already sees it.
    Purchases().Buy(packId, [packId, reward = std::move(reward)](bool completed) {
        if (!completed) return;
        engine::Log("IAP: PURCHASED PACK " + std::to_string(packId));
        if (packId == 0) PrefInfo::SetAd(false);
        if (reward) reward(packId);
    });
}
