// Two games in one process: a game made while another runs (as a tool makes
// one to play a level out) has managers of its own; its moves, its win and
// its end leave the outer game's scene and flow as they were.
#include <gtest/gtest.h>

#include "engine/Log.h"
#include "flow/CoinGrant.h"
#include "flow/FlowScreens.h"
#include "flow/GameController.h"
#include "flow/PrefInfo.h"
#include "game/Game.h"
#include "game/HeadlessPlayer.h"
#include "gameplay/GameplayController_Zindle.h"
#include "scene/MapPreviewer.h"
#include "tests/support/Levels.h"
#include "ui/GameUI.h"
#include "undo_hint/UndoManager.h"

namespace {

using testing_support::LevelFromRows;
using testing_support::TestGameOptions;

const std::vector<std::string> kLevel = {"11111111", "1000000X", "13392001", "11111111"};  // won by RRURR

TEST(TwoGames, AGameInsideAnotherLeavesTheOuterGameItsManagersAndItsLevel) {
    engine::LogSink quiet = engine::SetLogSink(nullptr);
    Game outer(TestGameOptions());
    HeadlessPlayer outerPlayer(outer);
    outerPlayer.Open(LevelFromRows(kLevel));
    outerPlayer.PlayAll("R");
    const PlayResult before = outerPlayer.Result();
    {
        GameOptions rulesOnly = TestGameOptions();
        rulesOnly.rulesOnly = true;
        Game inner(rulesOnly);
        EXPECT_EQ(GameController::Instance, nullptr);  // a rules-only scene has no flow
        EXPECT_EQ(GameplayController_Zindle::Instance, inner.controller);
        HeadlessPlayer innerPlayer(inner);
        innerPlayer.Open(LevelFromRows(kLevel));
        EXPECT_EQ(innerPlayer.Result().movesPlayed, 0);
        innerPlayer.PlayAll("RRURR");
        EXPECT_EQ(innerPlayer.Result().outcome, "won");
    }
    // The inner game's win reached no one outside it.
    EXPECT_FALSE(outer.gameController->isLevelDone);
    EXPECT_EQ(GameController::Instance, outer.gameController);
    EXPECT_EQ(GameplayController_Zindle::Instance, outer.controller);
    EXPECT_EQ(MapPreviewer::Instance, outer.mapPreviewer);
    EXPECT_EQ(UndoManager::Instance, outer.undo);
    EXPECT_EQ(outerPlayer.Result().rows, before.rows);
    // The outer game plays on from where it was, to its win.
    outerPlayer.PlayAll("RURR");
    EXPECT_EQ(outerPlayer.Result().outcome, "won");
    EXPECT_TRUE(outer.gameController->isLevelDone);
}

TEST(TwoGames, AWholeGameInsideAnotherLeavesTheOuterGameItsScreensAndNotices) {
    engine::LogSink quiet = engine::SetLogSink(nullptr);
    Game outer(TestGameOptions());
    HeadlessPlayer outerPlayer(outer);
    outerPlayer.Open(LevelFromRows(kLevel));
    const size_t hintListeners = PrefInfo::onHintChanged.Count();
    ASSERT_TRUE(FlowScreens::Get().checkHudButtons);
    ASSERT_TRUE(CoinGrant::Writer());
    {
        Game inner(TestGameOptions());
        EXPECT_EQ(GameUI::Instance, inner.gameUI);
        HeadlessPlayer innerPlayer(inner);
        innerPlayer.Open(LevelFromRows(kLevel));
        innerPlayer.PlayAll("RRURR");
        EXPECT_EQ(innerPlayer.Result().outcome, "won");
        EXPECT_TRUE(inner.gameController->isLevelDone);
    }
    EXPECT_EQ(GameUI::Instance, outer.gameUI);
    EXPECT_TRUE(FlowScreens::Get().checkHudButtons);
    EXPECT_TRUE(CoinGrant::Writer());
    EXPECT_EQ(PrefInfo::onHintChanged.Count(), hintListeners);
    EXPECT_FALSE(outer.gameController->isLevelDone);
    outerPlayer.PlayAll("RRURR");
    EXPECT_EQ(outerPlayer.Result().outcome, "won");
}

}  // namespace
