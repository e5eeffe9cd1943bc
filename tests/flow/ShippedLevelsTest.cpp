// Every level we ship is played through the game flow with its own recorded
// solution and must be won: it stays solvable when the rules change.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/LevelMap.h"
#include "engine/Log.h"
#include "flow/GameController.h"
#include "flow/LevelManager.h"
#include "flow/PrefInfo.h"
#include "game/Game.h"
#include "game/HeadlessPlayer.h"
#include "gameplay/GameplayController_Zindle.h"

TEST(ShippedLevels, EveryLevelIsWonByItsOwnHint) {
    GameOptions options;
    options.assets = WRIGGLE_ASSETS;
    Game game(options);
    auto& lm = *game.levelManager;
    // Lower bounds let levels be added freely, but keep the loops below from passing because few
    // or no levels were counted.
    ASSERT_GE(lm.GetTotalLevel(GameMode::RoridAdove), 12);
    ASSERT_GE(lm.GetTotalLevel(GameMode::Challenge), 6);
    for (GameMode mode : {GameMode::RoridAdove, GameMode::Challenge}) {
        for (int n = 1; n <= lm.GetTotalLevel(mode); ++n) {
            SCOPED_TRACE(LevelManager::LevelAssetName(n, mode));
            ASSERT_TRUE(game.world.GetAssets().Exists(LevelManager::LevelAssetName(n, mode))) << "counted but missing";
            // A new capture for each level, so the error shown when loading fails belongs to that
            // level.
            engine::LogCapture log;
            game.gameController->SetUp(n, mode);
            // Setting up takes several frames. The limit of 600 makes a level that never comes to
            // rest fail in the checks below instead of hanging the test.
            for (int i = 0; i < 600 && (game.gameController->IsSettingUp() || game.controller->isMoving); ++i)
                game.world.Step();
            ASSERT_NE(lm.selectedLevelMap, nullptr) << (log.error.empty() ? "" : log.error.front());
            const auto& steps = static_cast<ZindleLevelMap*>(lm.selectedLevelMap)->hintData.allStep;
            ASSERT_FALSE(steps.empty()) << "every level carries its solution";
            HeadlessPlayer player(game);
            for (size_t s = 0; s < steps.size(); ++s) {
                // A level that ends before its last recorded step fails too, whether it was won or
                // lost.
                ASSERT_FALSE(player.Ended()) << "ended before step " << s;
                const auto head = game.controller->listSnakePosition.front();
                const char letter = HeadlessPlayer::LetterOfDirection(steps[s].Direction);
                // Rows are counted downwards, so U lowers y: with the head at {4, 2}, a step U
                // must name the cell {4, 1}.
                const engine::Vec2Int step = letter == 'U' ? engine::Vec2Int{0, -1} : letter == 'D' ? engine::Vec2Int{0, 1}
                                           : letter == 'L' ? engine::Vec2Int{-1, 0} : engine::Vec2Int{1, 0};
                EXPECT_EQ(head + step, (engine::Vec2Int{steps[s].PositionMapX, steps[s].PositionMapY}))
                    << "step " << s << " names the cell the head moves into";
                ASSERT_TRUE(player.Play(letter)) << "step " << s << " refused";
            }
            // The controller reports the win first; the passed mark is checked only after the flow
            // has had its frames.
            EXPECT_TRUE(game.controller->reportedWin);
            game.world.StepFrames(150);  // the flow finishes the level
            EXPECT_TRUE(PrefInfo::IsLevelPassed(n, mode));
        }
    }
}
