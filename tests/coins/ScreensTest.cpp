// The play screen, the end screens and the coin shop, called directly on a
// fresh game with the shipped levels and an advertisement the test answers.
#include <gtest/gtest.h>

#include <algorithm>

#include "../support/Levels.h"
#include "audio/SoundManager.h"
#include "engine/Log.h"
#include "flow/FlowScreens.h"
#include "flow/GameController.h"
#include "flow/PrefInfo.h"
#include "gameplay/GameplayController_Zindle.h"
#include "services/AnalyticsManager.h"
#include "services/ads/MasterControl.h"
#include "shop/CoinManage.h"
#include "ui/GameUI.h"
#include "ui/HomeUI.h"
#include "ui/LabelCoin.h"
#include "ui/ShopCoinUI.h"
#include "ui/StoreDialogs.h"
#include "ui/WinUI.h"
#include "undo_hint/HintManager.h"

namespace {

// Plays through the screens of a full game by calling their button handlers and stepping time
// between the calls. PlayFurthest opens a level from the home screen, Tap makes moves and
// WinLevel1 leads on to the win screen, so they are used in that order. The tests then compare
// what is stored in PrefInfo and CoinManage with what the screens show. Advertisements go through
// a fake that waits until the test completes or declines them, which makes the moment before the
// reward testable.
struct Screens : ::testing::Test {
    testing_support::PlayLevelAssets assets;
    Game game{assets.Options()};
    // Not owned: the fake belongs to game.ads, so this pointer is valid only until another
    // provider is set.
    FakeRewardedAds* ad = nullptr;
    // Must stay below game, because the instance it binds to exists only once the game has been
    // built.
    GameUI& hud = *GameUI::Instance;
    Screens() {
        auto fake = std::make_unique<FakeRewardedAds>();
        ad = fake.get();
        game.ads->SetRewardedAds(std::move(fake));
        game.world.Step();
    }
    // Sixty frames make a second; adding 0.5 rounds to the nearest frame, so a product just below
    // a whole number does not lose one. 2.5 seconds are 150 frames.
    void Run(double seconds) { game.world.StepFrames(int(seconds * 60 + 0.5)); }
    // The home screen's play button, and the level's opening.
    void PlayFurthest() {
        HomeUI::Instance->Button_PlayNow();
        Run(2.5);
        ASSERT_TRUE(hud.IsShown());
    }
    // Directions are numbered as in the hints: 1 up, 2 down, 3 left, and anything else is right.
    // The release follows at once, so holding never repeats the move, and the wait lets the step
    // finish before the next tap.
    void Tap(int direction) {
        switch (direction) {
            case 1: hud.Button_Move_Up(); hud.Button_Move_Up_Release(); break;
            case 2: hud.Button_Move_Down(); hud.Button_Move_Down_Release(); break;
            case 3: hud.Button_Move_Left(); hud.Button_Move_Left_Release(); break;
            default: hud.Button_Move_Right(); hud.Button_Move_Right_Release(); break;
        }
        Run(0.4);
    }
    // Level 1 is four steps right; the win screen opens a little later.
    void WinLevel1() {
        for (int i = 0; i < 4; ++i) Tap(4);
        Run(1.6);
        ASSERT_TRUE(WinUI::Instance->IsShown());
    }
    bool Event(const std::string& name) const {
        // The list covers the whole run, so a match says the event was requested at some point,
        // not just now.
        const auto& r = game.analytics->requested;
        return std::find(r.begin(), r.end(), name) != r.end();
    }
    // A running total as well; take it before and after an action and compare the two.
    int Sounds(SFX s) const {
        return int(std::count_if(game.sound->requested.begin(), game.sound->requested.end(),
                                 [s](auto& r) { return r.sfx == s; }));
    }
    GameplayController_Zindle& play() { return *game.controller; }
};

TEST_F(Screens, AHintWithACountSpendsOneAndPlaysItWithNoneItOffersAnAdvertisement) {
    PlayFurthest();
    EXPECT_FALSE(hud.hintButton->IsAvailable()) << "level 1 teaches the arrows first";
    // One move is needed before the hint button opens on level 1.
    Tap(4);
    ASSERT_TRUE(hud.hintButton->IsAvailable());
    ASSERT_EQ(PrefInfo::GetHint(), 1);
    hud.Button_Hint();
    EXPECT_EQ(PrefInfo::GetHint(), 0);
    EXPECT_TRUE(HintManager::Instance->isShowingHint);
    EXPECT_TRUE(Event("BOOSTER_HINT_0_001"));
    EXPECT_FALSE(hud.HintButon->hasAmount) << "the face follows the store";
    EXPECT_TRUE(ad->placements.empty());
}

TEST_F(Screens, WithNoHintTheAdvertisementPlaysItAndAddsNoCharge) {
    // A fresh player owns one hint, so this brings the count to zero before the level opens.
    PrefInfo::AddHint(-1);
    PlayFurthest();
    Tap(4);
    EXPECT_FALSE(hud.HintButon->hasAmount);
    hud.Button_Hint();
    ASSERT_EQ(ad->placements, std::vector<std::string>{"hint"});
    EXPECT_FALSE(HintManager::Instance->isShowingHint) << "nothing before the advertisement is over";
    ad->Complete();
    EXPECT_TRUE(HintManager::Instance->isShowingHint);
    EXPECT_EQ(PrefInfo::GetHint(), 0) << "the advertisement plays the hint, it adds no charge";
    EXPECT_TRUE(Event("ADS_BOOSTER_1"));
}

TEST_F(Screens, UndoSpendsOnlyWhenAMoveIsTakenBackAndItsAdvertisementGivesTen) {
    PlayFurthest();
    Tap(4);
    // The position after the first move is what undoing the second one must restore.
    const auto after = play().listSnakePosition;
    Tap(4);
    ASSERT_TRUE(hud.undoButton->IsAvailable());
    hud.Button_Undo();
    // A fresh player has ten undos.
    EXPECT_EQ(PrefInfo::GetUndo(), 9);
    EXPECT_EQ(play().listSnakePosition, after);
    Run(0.3);
    hud.Button_Undo();
    // Two moves were made and both are already taken back, so this press must not cost a charge.
    hud.Button_Undo();
    EXPECT_EQ(PrefInfo::GetUndo(), 8) << "refused with nothing to undo";

    // Spends the remaining undos, so the next press has to go through an advertisement.
    PrefInfo::AddUndo(-PrefInfo::GetUndo());
    EXPECT_FALSE(hud.UndoButton->hasAmount);
    Tap(4);
    const auto moved = play().listSnakePosition;
    hud.Button_Undo();
    ad->Complete();
    EXPECT_EQ(PrefInfo::GetUndo(), 10);
    // The advertisement for undo refills the count and leaves the move standing, unlike the one
    // for a hint, which acts at once and adds no charge.
    EXPECT_EQ(play().listSnakePosition, moved) << "the reward undoes nothing by itself";
    EXPECT_TRUE(hud.UndoButton->hasAmount);
    EXPECT_EQ(hud.UndoButton->amountText->text, "10");
}

TEST_F(Screens, SkipWithACountPassesTheLevelWithNoneAfterAnAdvertisement) {
    PlayFurthest();
    Tap(4);
    PrefInfo::SetSkip(1);
    hud.Button_Skip();
    hud.Button_Skip();  // within the debounce
    EXPECT_EQ(PrefInfo::GetSkip(), 0);
    EXPECT_TRUE(game.gameController->isLevelDone);
    // A skipped level pays the same 30 coins as a won one.
    EXPECT_EQ(CoinManage::GetGem(), 30);
    Run(2);
    ASSERT_TRUE(WinUI::Instance->IsShown());
    WinUI::Instance->Button_Next();
    Run(2.5);
    EXPECT_EQ(game.gameController->currentLevel, 2);
    // The one skip is used up, so from here on the button asks for an advertisement.
    hud.Button_Skip();
    ASSERT_EQ(ad->placements, std::vector<std::string>{"skip"});
    ad->Decline();
    EXPECT_FALSE(game.gameController->isLevelDone) << "no reward, no skip";
    hud.Button_Skip();
    Run(0.2);
    ad->Complete();
    EXPECT_TRUE(game.gameController->isLevelDone);
    // The rewarded skip is used on the spot and never enters the count.
    EXPECT_EQ(PrefInfo::GetSkip(), 0);
}

TEST_F(Screens, TheBonusOnTheThirdSegmentPaysFourTimesAndTheLabelReadsTheTotal) {
    PlayFurthest();
    WinLevel1();
    auto& win = *WinUI::Instance;
    EXPECT_EQ(CoinManage::GetGem(), 30) << "stored before any coin flies";
    EXPECT_EQ(LabelCoin::Shown(), 0) << "the counter waits for the flight";
    // Stopped first, or the swing would carry the pointer away from the position set next.
    win.rewardPointer->StopSpin();
    win.rewardPointer->SetPosition(0.6f);
    win.Button_Ad();
    win.Button_Next();  // ignored while the advertisement is open
    ad->Complete();
    // The bonus comes on top of the coins of the win: 30 + 30 * 4 = 150.
    EXPECT_EQ(CoinManage::GetGem(), 150);
    EXPECT_EQ(win.rewardText->text, "+150 <size=110><sprite=0>");
    EXPECT_TRUE(Event("ADS_ENDGAME_WIN_4"));
    EXPECT_FALSE(win.adRewardButton->IsAvailable()) << "one bonus per visit";
    // Time for the coins to land; after that the counter has caught up with the balance.
    Run(4);
    EXPECT_EQ(LabelCoin::Instance->coinText->text, "150");
    EXPECT_TRUE(win.IsShown());
}

TEST_F(Screens, AReplayPaysFiveAndItsBonusIsTenToTwentyFive) {
    PlayFurthest();
    WinLevel1();
    WinUI::Instance->Button_Home();
    Run(0.2);
    // Level 1 is set up directly to make it a replay. That bypasses the home screen's play button,
    // so the play controls are switched on by hand.
    game.gameController->SetUp(1, GameMode::RoridAdove);
    FlowScreens::Get().SetHud(true);
    Run(2.5);
    WinLevel1();
    // 30 for the first win and 5 for the replay.
    EXPECT_EQ(CoinManage::GetGem(), 35);
    // The replay's 5 coins times the multipliers 2, 3, 4 and 5.
    EXPECT_EQ(WinUI::Instance->rewardPointer->rewardCoinReal, (std::array<int, 4>{10, 15, 20, 25}));
}

TEST_F(Screens, LeavingTheWinScreenAtOnceStillPaysAndShowsTheCoins) {
    PlayFurthest();
    WinLevel1();
    Run(0.5);
    WinUI::Instance->Button_Next();
    EXPECT_EQ(CoinManage::GetGem(), 30);
    // Leaving early must release the amount the counter was holding back; otherwise it would stay
    // 30 short of the balance.
    EXPECT_EQ(LabelCoin::Shown(), 30) << "nothing is left owed to a flight that never starts";
    Run(2.5);
    EXPECT_EQ(LabelCoin::Instance->coinText->text, "30");
    EXPECT_EQ(CoinManage::GetGem(), 30) << "and paid only once";
}

TEST_F(Screens, TheReviewIsAskedOnTheConfiguredLevelOnlyBeforeRating) {
    game.world.Prefs().SetInt("level_show_rate", 1);
    // The counter is static and may carry requests from earlier tests, so only the difference
    // counts.
    const int before = GameReviewController::requests;
    PlayFurthest();
    WinLevel1();
    WinUI::Instance->Button_Next();
    EXPECT_EQ(GameReviewController::requests, before + 1);
    Run(2.5);
    game.world.Prefs().SetInt("Rate", 1);
    // The configured level moves along to 2, so the level matches again and the rating already
    // given is the only thing that stops the request.
    game.world.Prefs().SetInt("level_show_rate", 2);
    // The moves that solve level 2: right twice, up, then right four times.
    for (int d : {4, 4, 1, 4, 4, 4, 4}) Tap(d);
    Run(1.6);
    ASSERT_TRUE(WinUI::Instance->IsShown());
    WinUI::Instance->Button_Next();
    EXPECT_EQ(GameReviewController::requests, before + 1);
}

TEST_F(Screens, HomeTwiceWithinADebounceRunsOnce) {
    PlayFurthest();
    Tap(4);
    const int clicks = Sounds(SFX::clickSFX);
    hud.Active();
    hud.Button_Home();
    // Shown again before the second press, so that the press is dropped by the debounce and not
    // because the controls are hidden.
    hud.Active();
    hud.Button_Home();
    EXPECT_EQ(Sounds(SFX::clickSFX), clicks + 1);
    EXPECT_TRUE(HomeUI::Instance->IsShown());
}

TEST_F(Screens, AHintStepLetsOnlyItsDirectionMoveOnceWithoutRepeat) {
    PlayFurthest();
    // From here on only direction 4, right, is accepted.
    hud.LockButtonForHint(4);
    const auto before = play().listSnakePosition;
    hud.Button_Move_Up();
    hud.Button_Move_Left();
    Run(0.3);
    EXPECT_EQ(play().listSnakePosition, before);
    hud.Button_Move_Right();
    // The button is still held down at this point; had the hold been registered, the worm would
    // keep moving right beyond the hinted step.
    EXPECT_FALSE(play().isRight) << "no hold-repeat during a hint";
    Run(1);
    EXPECT_NE(play().listSnakePosition, before);
}

TEST_F(Screens, AFreshPlayerSeesOnlyTheTaughtArrowsEvenOnAChallengeLevel) {
    PlayFurthest();
    EXPECT_TRUE(hud.moveRightButton->IsAvailable());
    EXPECT_FALSE(hud.moveLeftButton->IsAvailable());
    EXPECT_FALSE(hud.moveUpButton->IsAvailable());
    EXPECT_FALSE(hud.moveDownButton->IsAvailable());
    // Progress is raised in the main mode while a challenge level is opened: the up arrow appears
    // because the main mode has reached level 2, and left stays hidden because it has not been
    // taught yet.
    PrefInfo::OpenLevel(2, GameMode::RoridAdove);
    PrefInfo::SetTotalUnlockedLevel(2, GameMode::RoridAdove);
    game.gameController->SetUp(1, GameMode::Challenge);
    Run(2.5);
    EXPECT_TRUE(hud.moveUpButton->IsAvailable());
    EXPECT_FALSE(hud.moveLeftButton->IsAvailable());
}

TEST_F(Screens, TheLoseScreenGivesOneHintAdvertisementPerVisit) {
    auto& lose = *LoseUI::Instance;
    // The screen is opened directly, without losing a level; a visit starts at Active.
    lose.Active();
    const int hints = PrefInfo::GetHint();
    lose.Button_Ads();
    ad->Complete();
    EXPECT_EQ(PrefInfo::GetHint(), hints + 1);
    lose.Button_Ads();
    // The second press in the same visit does not reach the advertisement service.
    EXPECT_EQ(ad->placements.size(), 1u);
    lose.Deactive();
    lose.Active();
    lose.Button_Ads();
    EXPECT_EQ(ad->placements.size(), 2u) << "a new visit, a new chance";
}

TEST_F(Screens, TheCoinShopOverTheWinScreenLeavesItOnAndReturnsToTheScreenItCameFrom) {
    PlayFurthest();
    WinLevel1();
    LabelCoin::Instance->Button_Plus();
    EXPECT_TRUE(ShopCoinUI::Instance->IsShown());
    EXPECT_TRUE(WinUI::Instance->IsShown()) << "the win screen stays under the shop";
    EXPECT_EQ(ShopCoinUI::Instance->currentLogId, 3);
    // Opening the win screen starts tweens, so an unchanged count shows that closing the shop left
    // the screen alone.
    const int rays = int(game.world.Tweens().Count());
    ShopCoinUI::Instance->Button_Close();
    EXPECT_TRUE(WinUI::Instance->IsShown());
    EXPECT_EQ(int(game.world.Tweens().Count()), rays) << "not opened a second time";

    WinUI::Instance->Button_Home();
    ASSERT_TRUE(HomeUI::Instance->IsShown());
    ShopCoinUI::Instance->Active(HomeUI::Instance, 1);
    // Unlike the win screen, the home screen is hidden under the shop and has to be brought back
    // on closing.
    EXPECT_FALSE(HomeUI::Instance->IsShown());
    ShopCoinUI::Instance->Button_Close();
    EXPECT_TRUE(HomeUI::Instance->IsShown());
}

TEST_F(Screens, TheBundleCreditsEverythingAtOnceAndAnUnknownPackGrantsNothing) {
    PlayFurthest();
    const int hints = PrefInfo::GetHint(), undos = PrefInfo::GetUndo(), skips = PrefInfo::GetSkip();
    // Called directly, without a purchase, to check what the pack grants and nothing else.
    ShopCoinUI::Instance->RewardPack(4);
    EXPECT_EQ(CoinManage::GetGem(), 9000);
    EXPECT_EQ(PrefInfo::GetHint(), hints + 8);
    EXPECT_EQ(PrefInfo::GetUndo(), undos + 40);
    EXPECT_EQ(PrefInfo::GetSkip(), skips + 4);
    EXPECT_EQ(hud.SkipButton->amountText->text, "4") << "the faces follow the store's events";
    EXPECT_TRUE(hud.SkipButton->hasAmount);
    EXPECT_TRUE(BundleRewardUI::Instance->IsShown());

    // Adds 4000 to the 9000 of the bundle.
    ShopCoinUI::Instance->RewardPack(2);
    EXPECT_EQ(CoinManage::GetGem(), 13000) << "a pack is stored at once, its flight only shows it";
    engine::LogCapture log;
    // 5 is the first number after the bundle, -1 lies below the range and 99 far above; each must
    // log one error and leave the balance alone.
    for (int pack : {5, -1, 99}) ShopCoinUI::Instance->RewardPack(pack);
    EXPECT_EQ(CoinManage::GetGem(), 13000);
    EXPECT_EQ(log.error.size(), 3u);
}

TEST_F(Screens, TheAdvertisementPanelCountsDownAndClosingEarlyEarnsNothing) {
    // This replaces and destroys the fake, so ad must not be used in this test.
    game.ads->SetRewardedAds(std::make_unique<SimulatedRewardedAds>(5.0));
    ShopCoinUI::Instance->Active(HomeUI::Instance, 1);
    ShopCoinUI::Instance->Button_Ad();
    Run(1);
    ASSERT_TRUE(RewardedAdUI::Instance->IsShown());
    EXPECT_EQ(RewardedAdUI::Instance->countdownText->text, "Reward in 4 s");
    RewardedAdUI::Instance->Button_Close();
    Run(0.5);
    EXPECT_FALSE(RewardedAdUI::Instance->IsShown());
    // One of the five seconds was watched before closing, and a partly watched advertisement pays
    // nothing.
    EXPECT_EQ(CoinManage::GetGem(), 0);
    ShopCoinUI::Instance->Button_Ad();
    // Half a second longer than the advertisement, so that the panel can also close itself.
    Run(5.5);
    EXPECT_FALSE(RewardedAdUI::Instance->IsShown());
    EXPECT_EQ(CoinManage::GetGem(), 200) << "watched to the end";
}

}  // namespace
