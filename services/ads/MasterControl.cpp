#include "services/ads/MasterControl.h"

#include <algorithm>
#include <sstream>

#include "engine/Log.h"
#include "flow/PrefInfo.h"
#include "services/AnalyticsManager.h"

int MasterAdsController::countGame = 0;
std::vector<int> GDPRHandler::checkedLevels;
MasterControl* MasterControl::Instance = nullptr;
int GameReviewController::requests = 0;

void GameReviewController::ShowReview() {
    ++requests;
    engine::Log("REVIEW: REQUESTED (NO PROMPT ON DESKTOP)");
}

bool MasterAdsController::ParseList(const std::string& text, std::vector<int>& out) {
    std::vector<int> values;
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, ',')) {
        size_t used = 0;
        int v = 0;
        try {
            v = std::stoi(item, &used);
        } catch (...) {
            return false;
        }
        while (used < item.size() && (item[used] == ' ' || item[used] == '\t')) ++used;
        if (used != item.size()) return false;
        values.push_back(v);
    }
    if (values.empty()) return false;
    out = std::move(values);
    return true;
}

void MasterAdsController::LoadRule() {
    auto list = [](const char* key, std::vector<int>& out) {
        const std::string text = PrefInfo::ReadString(key, "");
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

std::vector<int> GDPRHandler::ResetLevels() {
    std::vector<int> levels{5, 8, 15, 19, 24};
    const std::string text = PrefInfo::ReadString("CMP_RESET_GAME", "");
    if (!text.empty()) MasterAdsController::ParseList(text, levels);
    return levels;
}

void GDPRHandler::CheckShowCMP_AtLevel(int level) {
    checkedLevels.push_back(level);
    const auto levels = ResetLevels();
    const bool again = std::find(levels.begin(), levels.end(), level) != levels.end();
    engine::Log("CMP: CHECK LEVEL " + std::to_string(level) + (again ? " (ASK AGAIN: NO FORM ON DESKTOP)" : ""));
}

void MasterControl::Awake() {
    if (!Instance) Instance = this;
}

void MasterControl::Start() {
    if (Instance != this) return;
    // The layer starts the analytics service and counts the application start.
    if (auto* analytics = AnalyticsManager::Instance) analytics->Init();
    PrefInfo::CountGameOpen();
    adsController.LoadRule();
}

MasterControl::~MasterControl() {
    if (Instance == this) Instance = nullptr;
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
    Purchases().Buy(packId, [packId, reward = std::move(reward)](bool completed) {
        if (!completed) return;
        engine::Log("IAP: PURCHASED PACK " + std::to_string(packId));
        if (packId == 0) PrefInfo::SetAd(false);
        if (reward) reward(packId);
    });
}
