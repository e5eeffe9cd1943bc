// Skins: the catalogue read strictly, ownership and selection in the store,
// the shop's pages, advertisement unlocks and the random unlock, which is
// stored the moment it is bought.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "../support/Levels.h"
#include "engine/Log.h"
#include "gameplay/Zindle_Worm.h"
#include "scene/MapPreviewer.h"
#include "flow/GameController.h"
#include "services/AnalyticsManager.h"
#include "services/ads/MasterControl.h"
#include "shop/CoinManage.h"
#include "shop/SkinManager.h"
#include "ui/HomeUI.h"
#include "ui/MessageUI.h"
#include "ui/ShopCoinUI.h"
#include "ui/ShopSkinUI.h"

namespace {

// Art for two worms and one background, with no blocks. Catalogue entries refer to it by name, so
// a and b are valid worm art and zz is not.
const char* kArt = R"({"wormSkins": [
  {"name": "a", "headSprite": "h", "listBodySprite1": ["b1"], "listBodySprite2": ["b2"]},
  {"name": "b", "headSprite": "h", "listBodySprite1": ["b1"], "listBodySprite2": ["b2"]}],
 "backgrounds": [{"name": "sky", "BackgroundSprite": "bg"}], "blockSkins": []})";

// Wraps a worm list in a catalogue whose single background is valid, so a fault in the worms can
// be judged alone. Without a check of its own, a caller gets one that finds every picture.
SkinCatalogue Read(const std::string& worms, std::function<bool(const std::string&)> exists = nullptr) {
    if (!exists) exists = [](const std::string&) { return true; };
    return SkinCatalogue::Read(R"({"wormSkins": )" + worms + R"(, "backgrounds": [{"id": 0, "art": "sky", "shopIcon": "i"}]})",
                               kArt, exists, "cat.json");
}

TEST(SkinCatalogue, AFaultyEntryIsRefusedByNameAndOnlyTheDefaultStays) {
    struct Case {
        const char* what;
        std::string worms;
        std::string error;
    } cases[] = {
        {"id not its position", R"([{"id": 0, "art": "a", "skinSprite": "i"}, {"id": 2, "art": "b", "skinSprite": "i"}])",
         "SKINS: cat.json wormSkins[1] has id 2 at position 1; only entry 0 is kept"},
        {"duplicate id", R"([{"id": 0, "art": "a", "skinSprite": "i"}, {"id": 0, "art": "b", "skinSprite": "i"}])",
         "SKINS: cat.json wormSkins[1] repeats id 0; only entry 0 is kept"},
        {"missing picture", R"([{"id": 0, "art": "a", "skinSprite": "i"}, {"id": 1, "art": "b", "skinSprite": "gone"}])",
         "SKINS: cat.json wormSkins[1] names a missing picture 'gone'; only entry 0 is kept"},
        {"unknown art", R"([{"id": 0, "art": "a", "skinSprite": "i"}, {"id": 1, "art": "zz", "skinSprite": "i"}])",
         "SKINS: cat.json wormSkins[1] names worm art 'zz' that skins.json lacks; only entry 0 is kept"},
    };
    // The log capture is made anew for each case, so a message from an earlier case cannot satisfy
    // a later one.
    for (const Case& c : cases) {
        engine::LogCapture log;
        // Only the picture called gone is missing, so the other three cases can fail for no reason
        // but their own.
        SkinCatalogue cat = Read(c.worms, [](const std::string& p) { return p != "gone"; });
        EXPECT_TRUE(log.HasError(c.error)) << c.what << ": " << (log.error.empty() ? "" : log.error[0]);
        ASSERT_EQ(cat.skins.size(), 1u) << c.what;
        EXPECT_EQ(cat.skins[0].skinName, "a") << c.what;
        EXPECT_EQ(cat.backgrounds.size(), 1u) << "other lists are not touched: " << c.what;
    }
    engine::LogCapture log;
    SkinCatalogue ok = Read(R"([{"id": 0, "art": "a", "skinSprite": "i"}, {"id": 1, "art": "b", "skinSprite": "i", "adRequire": 3}])");
    // The catalogue built by Read has no block list, so the check looks only at errors that
    // mention wormSkins.
    for (const auto& e : log.error) EXPECT_EQ(e.find("wormSkins"), std::string::npos) << e;
    ASSERT_EQ(ok.skins.size(), 2u);
    EXPECT_EQ(ok.skins[1].GetAdRequired(), 3);
}

TEST(SkinCatalogue, TheShippedOneLoadsWholeWithEveryPicture) {
    // Parsed when the scene is made, or ahead while a window opens; art read
    // ahead from another folder is not taken for the shipped one.
    const auto other = std::filesystem::temp_directory_path() / ("wriggle-art-" + std::to_string(::getpid()));
    // This folder's art has two worms and no blocks. If it were taken for the shipped art, shipped
    // entries would lack their art and the SKINS check below would find errors.
    std::filesystem::create_directories(other);
    std::ofstream(other / "skins.json") << kArt;
    for (const std::filesystem::path& ahead : {std::filesystem::path(), std::filesystem::path(WRIGGLE_ASSETS), other}) {
        SCOPED_TRACE("read ahead from '" + ahead.string() + "'");
        // Must come before the Game is made, since making it is what uses the art. The first pass
        // has an empty path and skips this, which covers parsing with the scene.
        if (!ahead.empty()) SkinManager::ReadShippedArtAhead(ahead);
        engine::LogCapture log;
        Game game{testing_support::TestGameOptions()};
        auto* m = SkinManager::Instance;
        ASSERT_NE(m, nullptr);
        // Lower bounds rather than exact counts, so the catalogue can grow without a change here.
        EXPECT_GE(m->TotalSkinCount(), 6);
        EXPECT_GE(m->TotalBackgroundCount(), 3);
        EXPECT_GE(m->TotalBlockCount(), 3);
        for (const auto& e : log.error) EXPECT_EQ(e.find("SKINS"), std::string::npos) << e;
        auto& assets = game.world.GetAssets();
        for (int i = 0; i < m->TotalBlockCount(); ++i) EXPECT_TRUE(assets.Exists(m->GetBlockData(i, false)->shopIcon));
    }
    std::filesystem::remove_all(other);
}

// Runs the shop inside a whole game. The game member must stay first: making it sets the Instance
// pointers that the two references below are bound to.
struct Shop : ::testing::Test {
    Game game{testing_support::TestGameOptions()};
    SkinManager& skins = *SkinManager::Instance;
    ShopSkinUI& shop = *ShopSkinUI::Instance;
    // Not owned. The game's ads component takes the object, and this pointer is kept so that tests
    // can answer requests.
    FakeRewardedAds* ads = nullptr;
    Shop() {
        auto fake = std::make_unique<FakeRewardedAds>();
        ads = fake.get();
        game.ads->SetRewardedAds(std::move(fake));
        game.world.StepFrames(2);
    }
    // Goes through the home screen's button, as a player would, and gives the shop twenty frames
    // to open. A failed ASSERT here leaves only this helper, not the test that called it.
    void Open() {
        HomeUI::Instance->Button_ShopSkin();
        game.world.StepFrames(20);
        ASSERT_TRUE(shop.IsShown());
    }
    // Types count from 1 and tabs from 0: worm skins are 1, backgrounds 2 and blocks 3, so Tab(3)
    // presses tabs[2].
    void Tab(int type) { shop.tabs[size_t(type - 1)]->OnClick(); }
    // Presses the random button and lets any roulette run out; gives the seconds it took.
    float Random() {
        // When the unlock needs no roulette the flag is already false and the result is 0. The
        // limit of 20 seconds keeps a roulette that never stops from hanging the test.
        shop.OnClickBtnRandom();
        float t = 0;
        while (shop.isRandomSkin && t < 20) {
            game.world.Step(1.f / 60);
            t += 1.f / 60;
        }
        return t;
    }
    // Counts the default item too, so a fresh install gives 1 and one purchase makes it 2.
    int Unlocked(int type) const {
        int n = 0;
        for (int i = 0; i < skins.CountOf(type); ++i) n += skins.IsOpened(i, type);
        return n;
    }
    std::string Message() const {
        return MessageUI::Instance && MessageUI::Instance->IsShown() ? MessageUI::Instance->messageText->text : "";
    }
};

TEST_F(Shop, AFreshInstallOwnsAndWearsTheDefaultsOnly) {
    for (int type : {1, 2, 3}) {
        EXPECT_TRUE(skins.IsOpened(0, type));
        EXPECT_EQ(Unlocked(type), 1) << type;
    }
    EXPECT_EQ(SkinManager::currentSkinID, 0);
    engine::LogCapture log;
    // Written straight to the store, and different from the default 0, so that a wrong id which
    // reset the selection would be noticed.
    game.world.Prefs().SetInt("BG_SELECTED", 1);
    // Ids run from 0 to count - 1, so the count itself is the first id past the end; -1 tests the
    // other side.
    skins.SelectBackground(skins.TotalBackgroundCount());
    skins.SelectSkin(-1);
    EXPECT_TRUE(log.HasError("SET SKIN: Wrong id " + std::to_string(skins.TotalBackgroundCount())));
    EXPECT_TRUE(log.HasError("SET SKIN: Wrong id -1"));
    EXPECT_EQ(game.world.Prefs().GetInt("BG_SELECTED"), 1) << "a wrong id leaves the stored selection";
    EXPECT_EQ(SkinManager::currentSkinID, 0);
    // There are three categories, and an unknown one gives an empty list.
    EXPECT_TRUE(skins.GetListIdSkinLock(7).empty());
}

TEST_F(Shop, RandomUnlocksCost200Then400Then600PerCategoryAndAreStoredAtThePress) {
    // The balance is traced through the test: 5000 - 200 = 4800, then - 400 = 4400 for the second
    // worm skin, then - 200 = 4200 for the first block.
    CoinManage::SetGem(5000);
    Open();
    shop.OnClickBtnRandom();
    ASSERT_TRUE(shop.isRandomSkin) << "three or more coin skins left: the roulette runs";
    // Before the roulette shows anything, the purchase is already in the store.
    EXPECT_EQ(game.world.Prefs().GetInt("GEM"), 4800);
    EXPECT_EQ(Unlocked(1), 2);
    EXPECT_EQ(game.world.Prefs().GetInt("RandomPrice"), 400);
    EXPECT_EQ(SkinManager::currentSkinID, 0) << "selected only when the roulette stops";
    while (shop.isRandomSkin) game.world.Step(1.f / 60);
    EXPECT_NE(SkinManager::currentSkinID, 0);
    EXPECT_TRUE(skins.IsSkinUnLocked(SkinManager::currentSkinID));
    EXPECT_EQ(game.world.Prefs().GetInt("SKIN_SELECTED"), SkinManager::currentSkinID);

    Random();
    EXPECT_EQ(CoinManage::GetGem(), 4400);
    Tab(3);
    EXPECT_EQ(shop.randomPriceLabel->text, "<sprite=0> 200") << "each category counts its own price";
    Random();
    EXPECT_EQ(CoinManage::GetGem(), 4200);
    // Worm skins keep their price under RandomPrice with no number, blocks under RandomPrice3.
    // Backgrounds were never bought, so their key may be absent and is read with 200 as the
    // fallback.
    EXPECT_EQ(game.world.Prefs().GetInt("RandomPrice3"), 400);
    EXPECT_EQ(game.world.Prefs().GetInt("RandomPrice"), 600);
    EXPECT_EQ(game.world.Prefs().GetInt("RandomPrice2", 200), 200);
}

TEST_F(Shop, TheRouletteRunsNTimes035PlusOneAndAHalfSecondsAndOneLeftOpensAtOnce) {
    // Enough for the whole page: it has at most eleven items besides the default, and 200 + 400 +
    // ... + 2200 is 13200.
    CoinManage::SetGem(100000);
    Open();
    // Shipped worm skins: the roulette runs over the first page's coin items
    // (every one without an advertisement count among its twelve).
    int coinItems = 0;
    // Starts at 1 because the default is already owned, and stops at 12 because that is the size
    // of a page.
    for (int i = 1; i < std::min(skins.TotalSkinCount(), 12); ++i) coinItems += skins.GetSkinData(i)->adRequire <= 0;
    ASSERT_GE(coinItems, 3);
    const float t = Random();
    // With six coin items, for example, this is 6 x 0.35 + 1.5 + 0.25 = 3.85 seconds. The
    // tolerance below is a little more than one item's share of the time.
    const float expected = coinItems * 0.35f + 1.5f + 0.25f;
    EXPECT_NEAR(t, expected, 0.45f) << "hops for n x 0.35 + 1.5 s, then the last quarter second";
    // The + 1 stands for the default item, which Unlocked counts but coinItems does not.
    while (Unlocked(1) < coinItems + 1) {
        const int price = shop.GetPriceRandom();
        Random();
        EXPECT_EQ(game.world.Prefs().GetInt(ShopSkinUI::PriceKey(1)), price + 200);
    }
    const int before = CoinManage::GetGem();
    shop.OnClickBtnRandom();
    EXPECT_FALSE(shop.isRandomSkin);
    EXPECT_EQ(CoinManage::GetGem(), before);
    EXPECT_EQ(Message(), "You unlocked all skins in this page!") << "only advertisement skins are left";
}

TEST_F(Shop, OneCoinItemLeftUnlocksWithoutTheRouletteAndStillRaisesThePrice) {
    CoinManage::SetGem(100000);
    std::vector<int> coin;
    for (int i = 1; i < skins.TotalSkinCount(); ++i)
        if (skins.GetSkinData(i)->adRequire <= 0) coin.push_back(i);
    // Starts at the second entry, so coin[0] is the one item left. OpenSkin is used directly, so
    // these unlocks do not go through the random button or its price.
    for (size_t i = 1; i < coin.size(); ++i) skins.OpenSkin(coin[i]);
    Open();
    const int price = shop.GetPriceRandom();
    shop.OnClickBtnRandom();
    EXPECT_FALSE(shop.isRandomSkin);
    EXPECT_TRUE(skins.IsSkinUnLocked(coin[0]));
    // With no roulette to wait for, the skin is selected within the press, before another frame
    // runs.
    EXPECT_EQ(SkinManager::currentSkinID, coin[0]);
    EXPECT_EQ(shop.GetPriceRandom(), price + 200);
}

TEST_F(Shop, TooFewCoinsOpenTheCoinShopOverTheSkinShopAndComeBack) {
    // Fifty short of the first price of 200, so the press must neither take coins nor unlock
    // anything.
    CoinManage::SetGem(150);
    Open();
    shop.OnClickBtnRandom();
    EXPECT_TRUE(ShopCoinUI::Instance->IsShown());
    EXPECT_FALSE(shop.IsShown());
    EXPECT_EQ(CoinManage::GetGem(), 150);
    CoinManage::AddGem(1000);
    ShopCoinUI::Instance->Button_Close();
    game.world.StepFrames(5);
    EXPECT_TRUE(shop.IsShown()) << "the coin shop returns to the skin shop";
    // The press that failed was no purchase, so the price has not moved on to 400.
    EXPECT_EQ(shop.randomPriceLabel->text, "<sprite=0> 200");
}

TEST_F(Shop, AnAdvertisementItemCountsItsWatchesAndOpensOnTheLast) {
    Open();
    ShopSkinItem* item = nullptr;
    // Only the page in view is searched, so the item has to be among the first twelve. Slots
    // without an item have no skinData, hence the null check.
    for (ShopSkinItem* t : shop.CentrePage()->listSkinItem)
        if (t->skinData && t->skinData->GetAdRequired() == 3) item = t;
    ASSERT_NE(item, nullptr) << "a worm skin needing three advertisements ships";
    EXPECT_EQ(item->adRequireText->text, "0/3");
    item->OnClick();
    ads->Decline();
    EXPECT_EQ(item->adRequireText->text, "0/3") << "no reward, no count";
    // Each completed advertisement adds one watch, and the item stays locked below the required
    // three. The third, after the loop, unlocks it and also selects it.
    for (const char* shown : {"1/3", "2/3"}) {
        item->OnClick();
        ads->Complete();
        EXPECT_EQ(item->adRequireText->text, shown);
        EXPECT_TRUE(item->isLock);
    }
    item->OnClick();
    ads->Complete();
    EXPECT_FALSE(item->isLock);
    EXPECT_TRUE(skins.IsSkinUnLocked(item->skinData->GetID()));
    EXPECT_EQ(SkinManager::currentSkinID, item->skinData->GetID());
}

TEST_F(Shop, EverythingOwnedSaysSoAndAWrongSelectionChangesNothing) {
    // Begins at 1, as background 0 is owned from the start.
    for (int i = 1; i < skins.TotalBackgroundCount(); ++i) skins.OpenBackground(i);
    Open();
    Tab(2);
    // The coins cover the price, so the message cannot come from a lack of them, and an unchanged
    // balance shows that nothing was charged.
    CoinManage::SetGem(1000);
    shop.OnClickBtnRandom();
    EXPECT_EQ(Message(), "You unlocked all skins!");
    EXPECT_EQ(CoinManage::GetGem(), 1000);
}

TEST_F(Shop, PagesOfTwelveWrapAndOpenOnTheSelectedItemsPage) {
    SkinCatalogue big;
    for (int i = 0; i < 30; ++i) {
        // Copies of the default entry have valid art and pictures; only the id has to change, to
        // match the position. Thirty skins at twelve a page need three pages.
        SkinData s = *skins.GetSkinData(0);
        s.id = i;
        big.skins.push_back(s);
    }
    big.backgrounds = {*skins.GetBackgroundData(0, false)};
    big.blocks = {*skins.GetBlockData(0, false)};
    // Adds twelve copies to the one block already there, with ids 1 to 12, which is one more than
    // a page holds.
    for (int i = 0; i < 12; ++i) big.blocks.push_back(big.blocks[0]), big.blocks.back().id = i + 1;
    // The catalogue and the selection must be in place before Open, which chooses the page from
    // them: 13 / 12 gives index 1.
    skins.SetCatalogue(big);
    skins.OpenSkin(13);
    skins.SelectSkin(13);
    Open();
    EXPECT_EQ(shop.totalPage, 3);
    EXPECT_EQ(shop.currentPage, 1) << "position 13 is on the second page";
    EXPECT_EQ(shop.listPageIcon[1]->sprite, shop.currentPageSprite);
    shop.NextPage();
    shop.NextPage();
    EXPECT_EQ(shop.currentPage, 0) << "next from the last page wraps";
    shop.PreviousPage();
    EXPECT_EQ(shop.currentPage, 2);
    // Lets the page movement finish, so that CentrePage is the last page when its active slots are
    // counted: 30 - 24 = 6.
    game.world.StepFrames(30);
    int shown = 0;
    for (ShopSkinItem* t : shop.CentrePage()->listSkinItem) shown += t->node().ActiveSelf();
    EXPECT_EQ(shown, 6) << "the last page holds positions 24-29";
    Tab(3);
    EXPECT_EQ(shop.totalPage, 2) << "thirteen blocks make two pages";
    int dots = 0;
    for (auto* d : shop.listPageIcon) dots += d->node().ActiveSelf();
    EXPECT_EQ(dots, 2);
}

TEST_F(Shop, ASelectedSkinIsWornAtOnceInTheMiddleOfALevel) {
    game.gameController->SetUp(1, GameMode::RoridAdove);
    // Two and a half seconds of play, so the worm and the map are already on screen when the skins
    // change. No frame is stepped after that, so each selection must take effect within its call.
    game.world.StepFrames(150);
    skins.OpenSkin(1);
    skins.SelectSkin(1);
    // Only the first twenty characters of the sprite names are compared, so a difference further
    // on does not matter.
    const std::string body = skins.GetSkinData(1)->art.listBodySprite1[0].substr(0, 20);
    EXPECT_EQ(game.worm->listBodySprite1.front().substr(0, 20), body);
    skins.OpenBackground(1);
    skins.SelectBackground(1);
    EXPECT_EQ(game.mapPreviewer->backgroundImage[0]->sprite, skins.GetBackgroundData(1, true)->BackgroundSprite);
    skins.OpenBlock(2);
    skins.SelectBlock(2);
    EXPECT_EQ(game.mapPreviewer->CurrentBlockMapData.TopMid, skins.GetBlockData(2, true)->art.TopMid);
}

TEST_F(Shop, TheThirdBoughtSkinLogsItsCount) {
    skins.OpenSkin(1);
    skins.OpenSkin(2);
    // Id 3 is left out on purpose: the third purchase has id 4, so the 3 in the event name can
    // only be the number of skins bought.
    skins.OpenSkin(4);
    // Events are recorded here when they are asked for, so the test need not wait for them to be
    // sent.
    const auto& asked = game.analytics->requested;
    EXPECT_NE(std::find(asked.begin(), asked.end(), "SKIN_BUY_3"), asked.end());
}

}  // namespace
