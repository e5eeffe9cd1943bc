/*
 * Checks the daily reward flags against a clock the tests set themselves. A test stores a last
 * play date and used-up flags, moves the clock, runs the start-up check and then reads whether the
 * reward and the advertisement are available again.
 */
#include "FlowTestSupport.h"
#include "flow/Converter.h"
#include "flow/DailyRewardController.h"

using D = DailyRewardController;

namespace {
void Start(engine::World& w) {
    w.Root().AddChild("Daily").AddComponent<D>();
    w.Step();
}
// Uses up both the reward and the advertisement, so that a flag found set later can only come from
// re-arming.
void TakeEverything() {
    D::GetReward();
    D::ViewAds();
}
}  // namespace

TEST_F(FlowTest, DailyFlagsAcrossStarts) {
    struct Case { const char* what; DateTime startAt; bool rearmed; };
    const DateTime day1{2026, 3, 14, 10, 30, 0};
    // The calendar date decides, not the hours: from 10:30 to 01:00 the next day is 14.5 hours and
    // re-arms. An earlier clock does not.
    const Case cases[] = {
        {"same day, later", {2026, 3, 14, 22, 0, 0}, false},
        {"next day, under 24 hours on", {2026, 3, 15, 1, 0, 0}, true},
        {"a week on", {2026, 3, 21, 9, 0, 0}, true},
        {"clock set back a day", {2026, 3, 13, 10, 0, 0}, false},
        {"same day, clock set back an hour", {2026, 3, 14, 9, 30, 0}, false},
    };
    for (const auto& c : cases) {
        engine::World w;  // a fresh store and scene each time
        // The last play is stored under the old time; the clock moves only before Start.
        now = day1;
        D::SetLastTimePlay();
        TakeEverything();
        now = c.startAt;
        Start(w);
        EXPECT_EQ(D::CanGetReward(), c.rearmed) << c.what;
        EXPECT_EQ(D::CanViewAds(), c.rearmed) << c.what;
        // The date is rewritten even when the clock went backwards.
        EXPECT_EQ(D::GetLastTimePlay(), Converter::DateToString(c.startAt)) << c.what;
    }
}

TEST_F(FlowTest, FirstStartAndADamagedLastPlayReArm) {
    for (const char* stored : {"", "garbage"}) {
        store().DeleteAll();
        // The empty case leaves the key absent, which is a first start and logs no error.
        if (*stored) store().SetString(D::LASTDAYPLAY, stored);
        store().SetInt(D::DIDGETRW, 1);
        store().SetInt(D::DIDGETRWADS, 1);
        engine::LogCapture log;
        D::CheckDatePlay();
        EXPECT_EQ(log.error.size(), *stored ? 1u : 0u) << "a damaged date is reported";
        EXPECT_TRUE(D::CanGetReward());
        EXPECT_TRUE(D::CanViewAds());
        EXPECT_EQ(D::GetLastTimePlay(), Converter::DateToString(now));
    }
}

TEST_F(FlowTest, RewardAdsAndTimeLeft) {
    D::FirstInit();
    EXPECT_FALSE(D::IsGetRewardToday()) << "first init dates the last reward yesterday";
    EXPECT_EQ(D::GetAdsText(), "0/2");
    EXPECT_TRUE(D::ViewAds());
    EXPECT_EQ(D::GetAdsText(), "1/2");
    EXPECT_FALSE(D::CanViewAds());
    // Taking the reward also sets the advertisement count back, from 1/2 to 0/2.
    D::GetReward();
    EXPECT_EQ(D::GetAdsText(), "0/2");
    EXPECT_EQ(D::GetRewardedCount(), 1);
    EXPECT_TRUE(D::DidGetReward());
    // Seconds until midnight: noon leaves 43200, and midnight itself leaves a full 86400 instead
    // of 0.
    for (auto [t, left] : {std::pair{DateTime{2026, 1, 1, 23, 59, 59}, 1.f}, {DateTime{2026, 1, 1, 0, 0, 0}, 86400.f},
                           {DateTime{2026, 1, 1, 12, 0, 0}, 43200.f}}) {
        now = t;
        EXPECT_FLOAT_EQ(D::GetTimeLeft(), left);
    }
}
