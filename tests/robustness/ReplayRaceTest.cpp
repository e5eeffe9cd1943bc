// Replaying (or leaving for the next level) in the half second between a loss
// or a win and its screen: the old level's end must not reach the new level.
#include <gtest/gtest.h>

#include "flow/FlowScreens.h"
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

TEST(ReplayRace, ReplayRightAfterALossGivesAPlayableLevel) {
    robustness::QuietLog quiet;
    FlowScreens::Reset();
    int loseScreens = 0;
    FlowScreens::Get().showLose = [&] { ++loseScreens; };
    Game game(testing_support::TestGameOptions());
    HeadlessPlayer player(game);
    game.gameController->SetUp(2, GameMode::Challenge);
    StepSeconds(game, 3);
    ASSERT_FALSE(game.controller->isMoving);
    player.PlayAll("URRRR");  // over the spikes
    ASSERT_EQ(player.Result().outcome, "lost");
    game.gameController->Replay();  // the replay button, at once
    StepSeconds(game, 3);
    EXPECT_EQ(loseScreens, 0) << "the lose screen came over the replayed level";
    EXPECT_TRUE(game.controller->isAlive);
    EXPECT_FALSE(game.controller->isMoving) << "the replayed level never lets the worm move";
    EXPECT_TRUE(player.Play('U'));
    FlowScreens::Reset();
}
