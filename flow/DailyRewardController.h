/*
 * Describes one daily reward and the component that tracks whether today's has been claimed. Start
 * runs the date check, so the flags are brought up to date before later code asks CanGetReward or
 * CanViewAds. The rest is static and goes through the preference store.
 */
#pragma once
// A once-a-day reward: re-armed at the first start on a new calendar day.
#include <string>
#include <vector>

#include "engine/Node.h"

struct DailyRewardData {
    enum class RewardType { Coin = 0, Skin = 1 };
    RewardType type = RewardType::Coin;
    std::string icon;
    std::string name;
    int value = 0;
};

class DailyRewardController : public engine::ComponentT<DailyRewardController> {
public:
    static DailyRewardController* Instance;
    void Awake() override;
    void Start() override { CheckDatePlay(); }
    ~DailyRewardController() override;

    // These strings are the keys in the player's saved data; changing one would leave the value
    // stored under the old key unread.
    static constexpr const char* LASTDAYPLAY = "LAST_TIME_PLAY";
    static constexpr const char* LASTDAYREWARD = "LAST_TIME_REWARDED";
    static constexpr const char* DIDGETRW = "DID_GET_RW_DAILY";
    static constexpr const char* DIDGETRWADS = "DID_GET_RW_DAILY_ADS";
    static constexpr const char* GETRWDAYCOUNT = "COUNT_GET_RW";
    static constexpr const char* ADSREWARD = "ADS_GET_RW";

    std::vector<DailyRewardData> listRewardData;

    static void FirstInit();
    static void SetLastTimePlay();
    static std::string GetLastTimePlay();
    static std::string GetLastTimeReward();
    static void CheckDatePlay();
    static bool DidGetReward();
    // False from GetReward on, until CheckDatePlay finds a later calendar day.
    static bool CanGetReward() { return !DidGetReward(); }
    static void ResetDidGetReward();
    static void GetReward();
    static int GetRewardedCount();
    static bool IsGetRewardToday();
    static bool CanViewAds();
    static bool ViewAds();
    static std::string GetAdsText();
    static float GetTimeLeft();
};
