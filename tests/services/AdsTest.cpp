/*
 * Exercises the advertisement layer and the rule lists it reads from preferences. The simulated
 * service is driven by world frames while a vector collects the answers, so their number is
 * checked as well as their values. The fake service is answered by hand, and the remaining tests
 * need only one start-up step or a direct load of stored text.
 */
#include <gtest/gtest.h>

#include "engine/World.h"
#include "flow/PrefInfo.h"
#include "services/AnalyticsManager.h"
#include "services/ads/MasterControl.h"

TEST(Ads, SimulatedRewardedAdRewardsOnlyWhenItsCountdownCompletes) {
    engine::World world;
    auto& master = world.Root().AddChild("Ads").AddComponent<MasterControl>();
    master.SetRewardedAds(std::make_unique<SimulatedRewardedAds>(2.0));
    std::vector<bool> answers;
    auto record = [&](bool r) { answers.push_back(r); };

    master.ShowRewardedAd(record, "hint");
    EXPECT_TRUE(master.Rewarded().IsShowing());
    master.ShowRewardedAd(record, "skip");  // one at a time
    EXPECT_EQ(answers, std::vector<bool>{false});
    // Sixty frames take one second off the countdown, leaving 2.0 - 1.0 = 1.0; the next 61 go one
    // frame past the end, so rounding cannot keep the reward back.
    world.StepFrames(60);
    EXPECT_NEAR(static_cast<SimulatedRewardedAds&>(master.Rewarded()).SecondsLeft(), 1.0, 0.05);
    world.StepFrames(61);
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
    EXPECT_FALSE(master.Rewarded().IsShowing());

    master.ShowRewardedAd(record, "undo");
    world.StepFrames(30);
    master.Rewarded().Close();
    // These frames outlast the two-second countdown, so a timer still running after Close would
    // add a fourth answer.
    world.StepFrames(200);
    EXPECT_EQ(answers, (std::vector<bool>{false, true, false})) << "closed early: no reward, and only one answer";

    world.Prefs().SetInt(SimulatedRewardedAds::SETTING_KEY, 0);
    master.ShowRewardedAd(record, "coins");
    EXPECT_EQ(answers.back(), false);
    EXPECT_FALSE(master.Rewarded().IsShowing());
}

TEST(Ads, FakeAnswersOnDemandInOrder) {
    FakeRewardedAds fake;
    std::vector<std::pair<std::string, bool>> answers;
    fake.Show("a", [&](bool r) { answers.push_back({"a", r}); });
    fake.Show("b", [&](bool r) { answers.push_back({"b", r}); });
    fake.Complete();
    fake.Decline();
    fake.Complete();  // nothing left
    EXPECT_EQ(answers, (std::vector<std::pair<std::string, bool>>{{"a", true}, {"b", false}}));
}

TEST(Ads, StartUpStartsAnalyticsCountsTheStartAndDeclinesInterstitials) {
    engine::World world;
    auto& analytics = world.Root().AddChild("Analytics").AddComponent<AnalyticsManager>();
    auto& master = world.Root().AddChild("Ads").AddComponent<MasterControl>();
    world.Step();
    EXPECT_TRUE(analytics.isReady);
    EXPECT_EQ(PrefInfo::GetOpenCount(), 1);
    EXPECT_FALSE(master.ShowInterstitialAd());
    EXPECT_EQ(master.interstitialRequests, 1);
    // The list is static and outlives a test, so levels checked earlier must go first.
    GDPRHandler::checkedLevels.clear();
    GDPRHandler::CheckShowCMP_AtLevel(8);
    EXPECT_EQ(GDPRHandler::checkedLevels, std::vector<int>{8});
}

TEST(Ads, RuleListsThatDoNotParseKeepTheirDefaults) {
    engine::World world;
    world.Prefs().SetString("AdSetting_level", "3,x,35");
    world.Prefs().SetString("AdSetting_play", "1, 2,3");
    MasterAdsController rules;
    rules.LoadRule();
    // Three entries were stored but five come back, because x is no number.
    EXPECT_EQ(rules.levelTiers, (std::vector<int>{3, 15, 35, 60, 100}));
    EXPECT_EQ(rules.play, (std::vector<int>{1, 2, 3}));
}
