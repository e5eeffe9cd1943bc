// The win screen's pointer maths and the progress bar's gain table, without drawing.
#include <gtest/gtest.h>

#include <set>

#include "engine/Log.h"
#include "engine/World.h"
#include "flow/PrefInfo.h"
#include "ui/BoosterButton.h"
#include "ui/ProgressBar.h"
#include "ui/RewardPointer.h"
#include "ui/SwiftController.h"
#include "engine/View.h"

namespace {

// Drives four small interface parts by direct calls on a fresh world: the reward pointer, the hint
// progress bar, the booster button and the swipe detector. The pointer turns a segment into a
// multiplier and multiplies the base coins by it; the bar adds gains from a table until a gift can
// be claimed, and keeps its level and value in the prefs. Where a part needs labels, images or
// buttons, the tests attach them by hand before the first call that uses them.
struct PointerCase {
    int baseCoin;
    int segment;
    int multiplier;
    int reward;
};
// Carries the parameter and nothing else. The plain tests below use the same suite name without a
// clash, because the parameterised ones run as Cases/PointerSegments.
class PointerSegments : public ::testing::TestWithParam<PointerCase> {};

TEST_P(PointerSegments, PayTheBaseTimesTheSegmentsMultiplier) {
    engine::World world;
    auto& n = world.Root().AddChild("RewardPointer");
    auto& label = n.AddChild("Label").AddComponent<engine::Label>();
    auto& p = n.AddComponent<RewardPointer>();
    p.rewardLabel = &label;
    // The base must be set before the segment changes, since the reward is computed from it: base
    // 30 on segment 2 gives 30 * 4 = 120 and the label "+120".
    p.UpdateCoinReward(GetParam().baseCoin);
    p.OnChangeValue(GetParam().segment);
    // Despite its name, currentIndex holds the multiplier and not the segment number.
    EXPECT_EQ(p.currentIndex, GetParam().multiplier);
    EXPECT_EQ(p.currentReward, GetParam().reward);
    EXPECT_EQ(label.text, "+" + std::to_string(GetParam().reward));
}
INSTANTIATE_TEST_SUITE_P(Cases, PointerSegments,
                         ::testing::Values(PointerCase{30, 0, 2, 60}, PointerCase{30, 2, 4, 120},
                                           PointerCase{30, 3, 5, 150}, PointerCase{5, 0, 2, 10},
                                           PointerCase{5, 1, 3, 15}, PointerCase{5, 2, 4, 20},
                                           PointerCase{5, 3, 5, 25}));

TEST(PointerSegments, OnePastTheTableReadsTheLastEntryWithOneErrorLine) {
    engine::World world;
    auto& p = world.Root().AddChild("RewardPointer").AddComponent<RewardPointer>();
    p.UpdateCoinReward(30);
    // Capturing starts after the setup, so the count below covers OnChangeValue alone.
    engine::LogCapture log;
    // The table has four entries, 0 to 3; segment 4 falls back to the last multiplier, 5, and 30 *
    // 5 = 150.
    p.OnChangeValue(4);
    EXPECT_EQ(p.currentIndex, 5);
    EXPECT_EQ(p.currentReward, 150);
    EXPECT_EQ(log.error.size(), 1u);
}

TEST(PointerSegments, TheSwingPassesEverySegmentAndStopsWhereItIs) {
    engine::World world;
    auto& p = world.Root().AddChild("RewardPointer").AddComponent<RewardPointer>();
    p.UpdateCoinReward(30);
    p.StartSpin();
    std::set<int> seen;
    // Two seconds of swinging must be enough to touch all four segments; the reward has to match
    // the multiplier in every frame, not just at the end.
    for (int i = 0; i < 120; ++i) {
        world.Step();
        seen.insert(p.currentIndex);
        EXPECT_EQ(p.currentReward, 30 * p.currentIndex);
    }
    EXPECT_EQ(seen, (std::set<int>{2, 3, 4, 5}));
    p.StopSpin();
    const int stopped = p.currentIndex;
    world.StepFrames(60);
    EXPECT_EQ(p.currentIndex, stopped);
    // Sets the pointer directly, without the swing: 0.6 falls on segment index 2, whose multiplier
    // is 4.
    p.SetPosition(0.6f);
    EXPECT_EQ(p.currentIndex, 4) << "the third segment";
}

struct Bar : ::testing::Test {
    // The members below are built from one another in this order: world, node, the components on
    // it, and the gift image before the button on its node.
    engine::World world;
    engine::Node& node = world.Root().AddChild("Bar");
    HintProgress& bar = node.AddComponent<HintProgress>();
    UIProgressComponent& ui = node.AddChild("UI").AddComponent<UIProgressComponent>();
    engine::Image& fill = node.AddChild("Fill").AddComponent<engine::Image>();
    engine::Label& text = node.AddChild("Text").AddComponent<engine::Label>();
    engine::Image& gift = node.AddChild("Gift").AddComponent<engine::Image>();
    engine::Button& giftButton = gift.node().AddComponent<engine::Button>();
    Bar() {
        ui.progressFillImg = &fill;
        ui.progressText = &text;
        ui.giftBoxImage = &gift;
        ui.giftBoxDisabledSprite = "off";
        ui.giftBoxCompletedSprite = "on";
        ui.btnGiftBox = {&giftButton};
        bar.uiComponent = &ui;
        // Steps once after the wiring, so that the bar's first update finds its interface and can
        // write the starting state.
        world.Step();
    }
};

TEST_F(Bar, AFreshInstallShowsZeroAndADisabledGift) {
    EXPECT_EQ(text.text, "0%");
    EXPECT_EQ(gift.sprite, "off");
    EXPECT_FALSE(giftButton.interactable);
    // Claiming an unfilled bar is refused, and the stored hint count stays as it was.
    EXPECT_FALSE(bar.ClaimGift());
    EXPECT_EQ(PrefInfo::GetHint(), 1) << "the stored default, untouched";
}

TEST_F(Bar, FillsByItsGainTableAndTheGiftPaysOnce) {
    // The steps below rely on this gain: 34, then 68, then 102, which is held at 100.
    ASSERT_EQ(bar.listGain.front(), 34.f);
    for (int i = 0; i < 2; ++i) bar.OnProgressGain();
    EXPECT_FLOAT_EQ(bar.GetProgress(), 68);
    EXPECT_FALSE(bar.IsProgressComplete());
    bar.OnProgressGain();
    EXPECT_FLOAT_EQ(bar.currentProgress, 100);
    // No frame is stepped in this test, so the fill is pushed to the interface directly; reaching
    // 100 is also what enables the gift button.
    ui.SetProgressFill(bar.GetProgress());
    EXPECT_EQ(text.text, "100%");
    EXPECT_TRUE(giftButton.interactable);

    const int hints = PrefInfo::GetHint();
    EXPECT_TRUE(bar.ClaimGift());
    // The first claim empties the bar, so a second one finds it incomplete and pays nothing.
    EXPECT_FALSE(bar.ClaimGift());
    EXPECT_EQ(PrefInfo::GetHint(), hints + 1);
    EXPECT_TRUE(bar.DidGetFirstReward());
    EXPECT_EQ(bar.currentLevelProgress, 1);
    EXPECT_EQ(bar.GetProgress(), 0);
    EXPECT_FALSE(giftButton.interactable);
    // The bar has moved on to level 1 of the table, so the next gain comes from the second entry.
    EXPECT_FLOAT_EQ(bar.GetProgressGain(), bar.listGain[1]);
}

TEST_F(Bar, TheLastLevelOfTheTableKeepsTheBarOnIt) {
    const int last = int(bar.listGain.size()) - 1;
    world.Prefs().SetInt("HINT_PROGRESS_LEVEL", last);
    // The prefs were changed behind the bar's back; it must read them again.
    bar.FetchData();
    bar.OnProgressComplete();
    // Completing the last level must not step past the end of the table, in memory or in the
    // prefs.
    EXPECT_EQ(bar.currentLevelProgress, last);
    EXPECT_EQ(world.Prefs().GetInt("HINT_PROGRESS_LEVEL"), last);
}

TEST_F(Bar, ALevelPastTheTableReadsTheLastStepWithOneErrorLine) {
    world.Prefs().SetInt("HINT_PROGRESS_LEVEL", 99);
    engine::LogCapture log;
    // There is no FetchData before this, so the stored 99 has to be picked up by the call itself.
    EXPECT_FLOAT_EQ(bar.GetProgressGain(), bar.listGain.back());
    EXPECT_EQ(log.error.size(), 1u);
    // Emptied so that the second lookup is counted on its own.
    log.Clear();
    bar.currentLevelProgress = 42;  // never stored so, but read all the same
    EXPECT_FLOAT_EQ(bar.GainAt(bar.currentLevelProgress), bar.listGain.back());
    EXPECT_EQ(log.error.size(), 1u);
}

TEST_F(Bar, ALittleBelowOneHundredCountsAsComplete) {
    world.Prefs().SetFloat("HINT_PROGRESS_VALUE", 99.9995f);
    bar.FetchData();
    // Rounding in summed floats can leave the value just short; reading it back snaps 99.9995 to
    // exactly 100, so the player is not left one step from the gift.
    EXPECT_EQ(bar.currentProgress, 100);
    EXPECT_TRUE(bar.IsProgressComplete());
}

TEST(Booster, ShowsTheCountOrTheAdvertisementFace) {
    engine::World world;
    auto& n = world.Root().AddChild("Booster");
    auto& b = n.AddComponent<BoosterButton>();
    b.AdPart = &n.AddChild("Ad");
    b.OwnPart = &n.AddChild("Own");
    // The count sits on the own part, so it is hidden together with it when the advertisement face
    // shows.
    b.amountText = &b.OwnPart->AddComponent<engine::Label>();
    b.SetupOwn(3);
    EXPECT_TRUE(b.hasAmount);
    EXPECT_TRUE(b.OwnPart->ActiveSelf());
    EXPECT_FALSE(b.AdPart->ActiveSelf());
    EXPECT_EQ(b.amountText->text, "3");
    b.SetupOwn(0);
    EXPECT_FALSE(b.hasAmount);
    EXPECT_FALSE(b.OwnPart->ActiveSelf());
    EXPECT_TRUE(b.AdPart->ActiveSelf());
    // A negative count is treated like zero.
    b.SetupOwn(-2);
    EXPECT_FALSE(b.hasAmount);
}

TEST(Swipe, OnlyMoreThanTheThresholdRaisesAnEvent) {
    engine::World world;
    auto& s = world.Root().AddChild("Swipe").AddComponent<SwiftController>();
    int right = 0, left = 0;
    s.onSwipeRight = [&] { ++right; };
    s.onSwipeLeft = [&] { ++left; };
    // The threshold is in world units while pointers report pixels, so the distances below are
    // scaled by the view's pixels per unit.
    const float ppu = engine::MainCameraView({540, 960}).pixelsPerUnit;
    s.PointerDown({100, 500});
    s.PointerUp({100 + 0.79f * ppu, 500});
    EXPECT_EQ(right + left, 0) << "0.8 world units or less is no swipe";
    s.PointerDown({300, 500});
    s.PointerUp({300 - 1.5f * ppu, 500});
    s.PointerDown({100, 500});
    // The 20 pixels of vertical drift do not spoil a horizontal swipe.
    s.PointerUp({100 + 1.5f * ppu, 520});
    // The release before this one must have ended the press; otherwise this would be measured from
    // the old starting point at x = 100.
    s.PointerUp({400, 500});  // a release without a press
    EXPECT_EQ(left, 1);
    EXPECT_EQ(right, 1);
}

}  // namespace
