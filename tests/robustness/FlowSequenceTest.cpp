// Replaying (or leaving for the next level) in the half second between a loss
// or a win and its screen: the old level's end must not reach the new level.
#include <gtest/gtest.h>

#include <functional>

#include "flow/Controller.h"
#include "flow/FlowScreens.h"
#include "flow/GamePlayManager.h"
#include "flow/LevelManager.h"
#include "flow/PrefInfo.h"
#include "core/LevelMap.h"
#include "flow/GameController.h"
#include "game/Game.h"
#include "game/HeadlessPlayer.h"
#include "gameplay/GameplayController_Zindle.h"
#include "tests/robustness/Fuzz.h"
#include "tests/support/Levels.h"

namespace {

void StepSeconds(Game& game, double seconds) {
    for (int i = 0; i < int(seconds * 60); ++i) game.world.Step();
}

}  // namespace

TEST(FlowSequence, ReplayRightAfterALossGivesAPlayableLevel) {
    robustness::QuietLog quiet;
    FlowScreens::Reset();
    int loseScreens = 0;
    FlowScreens::Get().showLose = [&] { ++loseScreens; };
    Game game(testing_support::TestGameOptions());
    HeadlessPlayer player(game);
    game.gameController->SetUp(2, GameMode::Challenge);
    StepSeconds(game, 3);
    ASSERT_FALSE(game.controller->isMoving);
    player.PlayAll("LL");  // left onto the spikes
    ASSERT_EQ(player.Result().outcome, "lost");
    game.gameController->Replay();  // the replay button, at once
    StepSeconds(game, 3);
    EXPECT_EQ(loseScreens, 0) << "the lose screen came over the replayed level";
    EXPECT_TRUE(game.controller->isAlive);
    EXPECT_FALSE(game.controller->isMoving) << "the replayed level never lets the worm move";
    EXPECT_TRUE(player.Play('U'));
    FlowScreens::Reset();
}

TEST(FlowSequence, HomeRightAfterALossOrAWinStaysHome) {
    robustness::QuietLog quiet;
    struct Case { const char* what; const char* moves; std::function<void(Game&)> leave; };
    const std::vector<Case> cases = {
        {"lost, HUD home", "LL", [](Game&) { GamePlayManager::Instance->BackToHome(); }},
        {"lost, home screen", "LL", [](Game&) { Controller::Instance->SetUpHome(); }},
        {"won, HUD home", nullptr, [](Game&) { GamePlayManager::Instance->BackToHome(); }},
    };
    for (const auto& c : cases) {
        FlowScreens::Reset();
        int endScreens = 0;
        FlowScreens::Get().showLose = [&] { ++endScreens; };
        FlowScreens::Get().showWin = [&] { ++endScreens; };
        Game game(testing_support::TestGameOptions());
        HeadlessPlayer player(game);
        game.gameController->SetUp(2, GameMode::Challenge);
        StepSeconds(game, 3);
        if (c.moves) player.PlayAll(c.moves);
        else player.PlayHint();
        ASSERT_NE(player.Result().outcome, "playing") << c.what;
        c.leave(game);
        StepSeconds(game, 3);
        EXPECT_EQ(endScreens, 0) << c.what << ": the end screen came over the home screen";
    }
    FlowScreens::Reset();
}


// One sitting through every normal level by the flow's own "next level", each
// won by its recorded solution, then on into the levels drawn at random.
TEST(FlowSequence, EveryNormalLevelInOneSittingThenRandomOnes) {
    robustness::QuietLog quiet;
    FlowScreens::Reset();
    Game game(testing_support::TestGameOptions());
    HeadlessPlayer player(game);
    auto& gc = *game.gameController;
    const int total = game.levelManager->GetTotalLevel(GameMode::RoridAdove);
    ASSERT_GE(total, 10);
    gc.SetUp(1, GameMode::RoridAdove);
    for (int played = 0; played < total + 3; ++played) {
        StepSeconds(game, 3);
        const int level = gc.currentLevel;
        ASSERT_TRUE(game.levelManager->selectedLevelMap) << "level " << level << " did not load";
        ASSERT_FALSE(game.controller->isMoving) << "level " << level << " never opened";
        if (played < total) EXPECT_EQ(level, played + 1);
        else EXPECT_TRUE(level >= 1 && level < total) << "random level " << level;
        player.PlayHint();
        ASSERT_EQ(player.Result().outcome, "won") << "level " << level;
        StepSeconds(game, 3);
        EXPECT_TRUE(PrefInfo::IsLevelPassed(level, GameMode::RoridAdove)) << level;
        gc.NextLevel();
    }
    FlowScreens::Reset();
}

// Leaving a level in the middle of anything (a step, a fall, a door or a bar
// on its way) by skipping or replaying: the level that follows opens whole
// and its solution wins.
TEST(FlowSequence, SkipOrReplayMidActionLeavesNothingBehind) {
    robustness::QuietLog quiet;
    FlowScreens::Reset();
    Game game(testing_support::TestGameOptions());
    HeadlessPlayer player(game);
    auto& gc = *game.gameController;
    auto* c = game.controller;
    const int total = game.levelManager->GetTotalLevel(GameMode::RoridAdove);
    robustness::Rng r(31);
    gc.SetUp(1, GameMode::RoridAdove);
    StepSeconds(game, 3);
    for (int round = 0; round < total; ++round) {
        // Random presses, frame by frame, for a moment.
        for (int frame = r.Below(90); frame-- > 0 && !player.Ended();) {
            if (!c->isMoving && r.Chance(50)) {
                switch (r.Below(4)) {
                    case 0: c->MoveUp(); break;
                    case 1: c->MoveDown(); break;
                    case 2: c->MoveLeft(); break;
                    default: c->MoveRight(); break;
                }
            }
            game.world.Step();
        }
        const bool replay = r.Chance(40);
        if (replay) gc.Replay();
        else {
            gc.SkipLevel();
            StepSeconds(game, 2);
            gc.NextLevel();
        }
        StepSeconds(game, 3);
        const int level = gc.currentLevel;
        auto* map = static_cast<ZindleLevelMap*>(game.levelManager->selectedLevelMap);
        ASSERT_TRUE(map) << "round " << round;
        ASSERT_FALSE(c->isMoving) << "level " << level << " never opened after " << (replay ? "replay" : "skip");
        ASSERT_TRUE(c->isAlive);
        // The level as authored: the worm where the file puts it.
        int heads = 0;
        for (char16_t code : c->CurrentMapData.Data) heads += code == ZindleData::VAL_SNAKEHEAD;
        EXPECT_EQ(heads, 1) << "level " << level;
        EXPECT_EQ(c->CurrentMapData.Data.size(), map->mapData.Data.size());
        if (r.Chance(30)) {
            player.PlayHint();
            EXPECT_EQ(player.Result().outcome, "won") << "level " << level;
            StepSeconds(game, 3);
            gc.NextLevel();
            StepSeconds(game, 3);
        }
    }
    FlowScreens::Reset();
}

// A replay pressed while the worm falls to its death (level 93: a step, then
// up into the air, and down through a gap in the floor): the loss, declared
// after the replay began, must not end the replayed level.
TEST(FlowSequence, ReplayWhileTheWormFallsToItsDeathGivesAPlayableLevel) {
    robustness::QuietLog quiet;
    FlowScreens::Reset();
    Game game(testing_support::TestGameOptions());
    HeadlessPlayer player(game);
    auto& gc = *game.gameController;
    auto* c = game.controller;
    int loseScreens = 0;
    FlowScreens::Get().showLose = [&] { ++loseScreens; };
    gc.SetUp(93, GameMode::RoridAdove);
    StepSeconds(game, 3);
    for (int frame = 0; frame < 35; ++frame) {
        if (frame == 1) c->MoveRight();
        if (frame == 12) c->MoveUp();
        game.world.Step();
    }
    ASSERT_TRUE(c->isMoving && !gc.isLevelDone) << "the fall is under way, the loss not yet declared";
    gc.Replay();
    StepSeconds(game, 3);
    EXPECT_EQ(loseScreens, 0) << "the lose screen came over the replayed level";
    EXPECT_FALSE(c->isMoving) << "the replayed level never lets the worm move";
    EXPECT_TRUE(c->isAlive);
    EXPECT_TRUE(player.Play('R'));
    FlowScreens::Reset();
}
