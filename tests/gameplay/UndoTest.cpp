// Taking moves back: grid, worm and growth history as they were.
#include <gtest/gtest.h>

#include "../support/Levels.h"
#include "gameplay/GameplayController_Zindle.h"
#include "undo_hint/HintManager.h"
#include "undo_hint/UndoManager.h"

using testing_support::PlayFixture;
using testing_support::Rows;

namespace {

struct UndoCase {
    const char* name;
    std::vector<std::string> rows;
    const char* moves;  // played, then undone one by one back to the start
};

class UndoBack : public ::testing::TestWithParam<UndoCase> {};

TEST_P(UndoBack, EachUndoRestoresTheStateBeforeItsMove) {
    PlayFixture f(GetParam().rows);
    std::vector<PlayResult> before;
    // before[i] is the state just before move i. Each move has to be accepted, because a refused
    // one would leave more entries in before than there are moves to undo.
    for (const char* m = GetParam().moves; *m; ++m) {
        before.push_back(f.player.Result());
        ASSERT_TRUE(f.player.Play(*m)) << *m;
    }
    for (size_t i = before.size(); i-- > 0;) {
        ASSERT_TRUE(f.player.Play('Z'));
        const auto now = f.player.Result();
        EXPECT_EQ(now.rows, before[i].rows) << i;
        EXPECT_EQ(now.worm, before[i].worm) << i;
        EXPECT_EQ(now.outcome, "playing");
        EXPECT_FALSE(f.game.controller->isMoving);
    }
    EXPECT_FALSE(f.player.Play('Z'));  // nothing left
}

// The last argument turns each case's name into the test's suffix, so the names must be unique and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, UndoBack,
    ::testing::Values(UndoCase{"WalkAndEat", {"11111111", "10000001", "10339281", "11111111"}, "RRUL"},
                      UndoCase{"Fall", {"1111111", "1339001", "1000001", "1000001", "1000001", "1111111"}, "RUL"},
                      UndoCase{"RockPush", {"11111111", "13395001", "11111111"}, "RR"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Undo, OnlyTheLastSixteenMovesCanBeTakenBack) {
    PlayFixture f({"1111111111111111111111111", "1339000000000000000000001", "1111111111111111111111111"});
    f.Play(std::string(20, 'R'));
    // The head starts at x = 3 and is at 23 after twenty steps; sixteen undos bring it to 7, and
    // the four oldest moves stay played.
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(f.player.Play('Z')) << i;
    EXPECT_FALSE(f.player.Play('Z'));
    EXPECT_EQ(f.game.controller->listSnakePosition[0], (engine::Vec2Int{7, 1}));
}

TEST(Undo, BringsADeadWormBack) {
    PlayFixture f({"1111111", "1339601", "1111111"});
    EXPECT_EQ(f.Play("R").outcome, "lost");
    ASSERT_TRUE(f.game.controller->Undo());
    EXPECT_TRUE(f.game.controller->isAlive);
    EXPECT_EQ(Rows(f.player.Result()), "1111111/1339601/1111111");
    EXPECT_EQ(f.Play("U").outcome, "playing");
}

TEST(Undo, IsRefusedWhileAHintIsShown) {
    PlayFixture f({"11111111", "10000001", "10339001", "11111111"});
    // This move gives the history one state; without it Undo would have nothing to take back and
    // the refusal would prove nothing. The state must survive the refusal.
    f.Play("R");
    f.game.hint->SetupHint(HintData{{{5, 1, 1}, {6, 1, 4}}});
    EXPECT_FALSE(f.game.controller->Undo());
    EXPECT_EQ(f.game.undo->listState.size(), 1u);
}

TEST(Undo, AVipAppleAfterAnUndoUsesTheRestoredHistory) {
    // Apple, undo, apple again, then the VIP apple: the earlier tail cell is worm,
    // so the second segment goes to the tail's free right/left/up/down neighbour.
    PlayFixture f({"11111111", "10000001", "10339281", "11111111"});
    // The apple at x = 5 makes the worm four cells long, and the VIP apple at 6 adds two more. The
    // first new segment keeps the old tail cell, 2; the second finds worm on the right, at 3, and
    // takes the free cell on the left, 1.
    auto r = f.Play("RZRR");
    EXPECT_EQ(Rows(r), "11111111/10000001/13333391/11111111");
    EXPECT_EQ(r.worm.size(), 6u);
}

}  // namespace
