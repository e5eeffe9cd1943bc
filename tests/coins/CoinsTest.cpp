// Coins: the balance's one writer, grants stored the moment they are earned,
// coin flights that only show them, the purchase packs and the test store.
#include <gtest/gtest.h>

#include <set>

#include "../support/Levels.h"
#include "engine/Log.h"
#include "flow/GameController.h"
#include "flow/LevelManager.h"
#include "services/ads/MasterControl.h"
#include "shop/CoinManage.h"
#include "ui/CoinAddEffectUI.h"
#include "ui/LabelCoin.h"

namespace {

// Covers the two sides of the coins: CoinManage holds the stored balance, while CoinAddEffectUI
// and LabelCoin show it, possibly later. The tests change the balance first, then step the world
// and compare what is stored with what is shown. CoinWorld counts balance notices on a bare world,
// WonLevel runs a full game to earn coins, and the last test drives purchases through a store that
// waits for an answer.
struct CoinWorld : ::testing::Test {
    engine::World world;
    int changes = 0;
    // The event is static and outlives the fixture, so the destructor must remove this handler;
    // otherwise it would later be called with a dangling this.
    int sub = CoinManage::onCoinChange.Add([this] { ++changes; });
    ~CoinWorld() override { CoinManage::onCoinChange.Remove(sub); }
};

TEST_F(CoinWorld, ASpendBeyondTheBalanceIsRefusedWithoutANotice) {
    CoinManage::SetGem(150);
    // Setting up the balance may itself raise a notice, so counting starts after it.
    changes = 0;
    CoinManage::AddGem(-200);
    // The spend is refused whole, not cut down to the 150 that are there.
    EXPECT_EQ(CoinManage::GetGem(), 150);
    EXPECT_EQ(changes, 0);
    CoinManage::SetGem(-5);
    CoinManage::InitCoin(-1);
    EXPECT_EQ(CoinManage::GetGem(), 150);
    EXPECT_EQ(changes, 0);
    // Spending exactly what is left is allowed and raises a single notice.
    CoinManage::AddGem(-150);
    EXPECT_EQ(CoinManage::GetGem(), 0);
    EXPECT_EQ(changes, 1);
    CoinManage::SetGem(2147483000);
    // Only 647 more fit into an int, so adding 12000 directly would overflow.
    CoinManage::AddGem(12000);
    EXPECT_EQ(CoinManage::GetGem(), 2147483647) << "a grant stops at the limit instead of wrapping";
}

// The real game on the shipped levels: level 1 set up through the flow.
struct WonLevel : ::testing::Test {
    // Declared before game, whose options come from it, and therefore also destroyed after it.
    testing_support::PlayLevelAssets assets;
    Game game{assets.Options()};
    void Open(int level) {
        game.gameController->SetUp(level, GameMode::RoridAdove);
        game.world.StepFrames(150);
        // A fatal failure here leaves Open but not the calling test.
        ASSERT_FALSE(game.gameController->IsSettingUp());
    }
};

TEST_F(WonLevel, TheLevelsCoinsAreStoredTheMomentItIsWonBeforeAnyFlight) {
    Open(1);
    EXPECT_EQ(CoinManage::GetGem(), 0);
    game.gameController->FinishLevel();
    // Read with no frame stepped since the win, so no coin flight can have done the storing.
    EXPECT_EQ(game.world.Prefs().GetInt("GEM"), 30) << "stored at the win, not when coins arrive";
    EXPECT_EQ(game.gameController->currentEarnedCoin, 30);
    game.world.StepFrames(240);
    EXPECT_EQ(CoinManage::GetGem(), 30) << "and only once";

    Open(1);
    game.gameController->FinishLevel();
    EXPECT_EQ(CoinManage::GetGem(), 35) << "a replay of a passed level pays 5";
}

TEST_F(CoinWorld, TwoFlightsUseFortyDistinctCoinsAndEachActsOnce) {
    CoinManage::SetGem(0);
    auto& effect = world.Root().AddChild("CoinAddEffectUI").AddComponent<CoinAddEffectUI>();
    ASSERT_EQ(effect.listImageCoin.size(), 60u);
    int first = 0, second = 0;
    // The balance is raised before the flight; the 100 passed to Show is the part the counter
    // holds back until coins land.
    CoinManage::AddGem(100);
    effect.Show({0, 0, 0}, {300, 800, 0}, [&] { ++first; }, 100);
    EXPECT_EQ(LabelCoin::Shown(), 0) << "the counter waits for the coins";
    effect.Show({0, -300, 0}, {300, 800, 0}, [&] { ++second; });
    // Twenty coins for each flight out of the pool of sixty.
    EXPECT_EQ(effect.Busy(), 40);
    std::set<engine::Node*> busy;
    for (auto* c : effect.listImageCoin) if (c->ActiveSelf()) busy.insert(c);
    // Were a coin taken by both flights, fewer than 40 distinct nodes would be active.
    EXPECT_EQ(busy.size(), 40u);

    int lastShown = 0;
    bool countedUp = false;
    for (int i = 0; i < 120; ++i) {
        world.Step();
        const int shown = LabelCoin::Shown();
        EXPECT_GE(shown, lastShown);
        // A value strictly between 0 and 100 must be seen, so a counter that jumps straight to the
        // total fails.
        if (shown > 0 && shown < 100) countedUp = true;
        lastShown = shown;
    }
    EXPECT_TRUE(countedUp) << "the number climbs coin by coin";
    EXPECT_EQ(LabelCoin::Shown(), 100);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(effect.Busy(), 0);
}

TEST_F(CoinWorld, HideAllShowsWhatWasStillFlyingAndStillRunsTheArrival) {
    CoinManage::SetGem(200);
    auto& effect = world.Root().AddChild("CoinAddEffectUI").AddComponent<CoinAddEffectUI>();
    int arrived = 0;
    effect.Show({0, 0, 0}, {300, 800, 0}, [&] { ++arrived; }, 200);
    // Five frames are too few for a coin to arrive, so the whole amount is still held back.
    world.StepFrames(5);
    EXPECT_EQ(LabelCoin::Shown(), 0);
    effect.HideAll();
    EXPECT_EQ(effect.Busy(), 0);
    EXPECT_EQ(LabelCoin::Shown(), 200);
    EXPECT_EQ(arrived, 1);
    // Two more seconds give a leftover flight the chance to run the callback a second time.
    world.StepFrames(120);
    EXPECT_EQ(arrived, 1);
}

TEST(TestStore, CompletesOrCancelsThroughItsConfirmDialogAndIsOffByTheSetting) {
    engine::World world;
    auto& master = world.Root().AddChild("Ads").AddComponent<MasterControl>();
    auto store = std::make_unique<LocalTestStore>();
    // Ownership moves to master below; this reference keeps the store reachable for the test.
    LocalTestStore& test = *store;
    std::vector<int> asked;
    // Takes the place of the dialog: it records the question, and the purchase stays open until
    // Answer is called.
    test.confirm = [&](int pack, const std::string& price) {
        asked.push_back(pack);
        EXPECT_EQ(price.rfind("TEST ", 0), 0u) << "a test price says so";
    };
    master.SetPurchases(std::move(store));
    std::vector<int> rewarded;
    auto reward = [&](int pack) { rewarded.push_back(pack); };

    world.Prefs().SetInt(LocalTestStore::SETTING_KEY, 0);
    master.BuyPack(1, reward);
    // With the setting at 0 the purchase does not even reach the dialog.
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(test.Price(1), "");

    world.Prefs().SetInt(LocalTestStore::SETTING_KEY, 1);
    master.BuyPack(2, reward);
    ASSERT_EQ(asked, std::vector<int>{2});
    test.Answer(false);
    EXPECT_TRUE(rewarded.empty()) << "cancelled: nothing";
    master.BuyPack(2, reward);
    test.Answer(true);
    // The first answer closes the purchase, so this one finds nothing to reward.
    test.Answer(true);
    EXPECT_EQ(rewarded, std::vector<int>{2}) << "one answer per purchase";

    EXPECT_TRUE(PrefInfo::IsUsingAd());
    master.BuyPack(0, reward);
    test.Answer(true);
    EXPECT_FALSE(PrefInfo::IsUsingAd()) << "removing advertisements is the purchase's own work";
    master.BuyPack(9, reward);
    EXPECT_EQ(rewarded, (std::vector<int>{2, 0})) << "an unknown pack is refused";
}

}  // namespace
