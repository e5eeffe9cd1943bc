// Recorded solutions: recording while playing, saving at the win, showing one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../support/Levels.h"
#include "gameplay/GameplayController_Zindle.h"
#include "undo_hint/HintManager.h"
#include "undo_hint/UndoManager.h"

using testing_support::PlayFixture;

namespace {

// The level number 7 given to the fixture ends up in the name of the saved file, HintData7.txt.
// Each recorded step holds the cell the head reaches plus the direction, 4 for right and 1 for up:
// the head starts at (3,3), so the first R is stored as 4, 3, 4.
TEST(Hint, ARecordingIsSavedAtTheWinAndStartsAfresh) {
    PlayFixture f({"11111111", "10000001", "1000000X", "13390201", "11111111"}, false, 7);
    // The process id keeps test processes that run side by side out of each other's folder.
    const auto folder = std::filesystem::path(::testing::TempDir()) / ("hint_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    f.game.world.App().dataFolder = folder;
    f.game.hint->SetupNewRecord();
    EXPECT_EQ(f.Play("RRLRUR").outcome, "won");  // the refused L is not recorded
    std::ifstream in(folder / "HintData7.txt");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text,
              "{\"allStep\":[{\"PositionMapX\":4,\"PositionMapY\":3,\"Direction\":4},"
              "{\"PositionMapX\":5,\"PositionMapY\":3,\"Direction\":4},"
              "{\"PositionMapX\":6,\"PositionMapY\":3,\"Direction\":4},"
              "{\"PositionMapX\":6,\"PositionMapY\":2,\"Direction\":1},"
              "{\"PositionMapX\":7,\"PositionMapY\":2,\"Direction\":4}]}");
    EXPECT_TRUE(f.game.hint->isRecording);
    EXPECT_TRUE(f.game.hint->currentHintData.allStep.empty());
    std::filesystem::remove_all(folder);
}

TEST(Hint, TheBoosterRestartsOnlyAfterAMoveAndAdvancesWithEachAppliedMove) {
    PlayFixture f({"11111111", "10000001", "10339001", "11111111"});
    // A step is x, y, direction. The head starts at (4,2), so two moves right reach (5,2) and then
    // (6,2).
    f.game.currentLevel->hintData = HintData{{{5, 2, 4}, {6, 2, 4}}};
    auto* gc = f.game.controller;
    gc->Hint();  // no move yet: no reload
    EXPECT_TRUE(f.game.hint->isShowingHint);
    EXPECT_EQ(f.game.hint->currentIndex, 0);

    f.game.hint->Clear();
    f.Play("R");
    ASSERT_TRUE(f.game.undo->CanUndo());
    gc->Hint();  // after a move: the level starts again
    EXPECT_FALSE(f.game.undo->CanUndo());
    EXPECT_EQ(gc->listSnakePosition[0], (engine::Vec2Int{4, 2}));
    f.Play("L");  // refused: the hint does not move on
    EXPECT_EQ(f.game.hint->currentIndex, 0);
    // These two moves match both steps, and the hint ends by itself after the last one.
    f.Play("RR");
    EXPECT_FALSE(f.game.hint->isShowingHint);
}

}  // namespace
