// Input each frame: held keys and buttons, the repeat delay, the priority.
#include <gtest/gtest.h>

#include <algorithm>

#include "../support/Levels.h"
#include "audio/SoundManager.h"
#include "engine/Log.h"
#include "gameplay/GameplayController_Zindle.h"
#include "flow/PrefInfo.h"
#include "ui/GameUI.h"
#include "ui/HomeUI.h"

using testing_support::PlayFixture;
using engine::Key;
using engine::Vec2Int;

namespace {

// Each ordinary move requests one slide sound, so this total serves as a count of started moves.
// Refused moves and jumps in place add nothing. The total runs from the start of the game, so
// tests compare it before and after.
int Slides(const Game& g) {
    return int(std::count_if(g.sound->requested.begin(), g.sound->requested.end(),
                             [](auto& r) { return r.sfx == SFX::slide; }));
}

// Keys play through the HUD's move buttons: the HUD on the screen, every arrow taught.
void KeysThroughTheHud(Game& g) {
    // The levels are opened before SetupNewLevel, so the HUD is set up with all four already open.
    for (int n = 1; n <= 4; ++n) PrefInfo::OpenLevel(n, GameMode::RoridAdove);
    if (HomeUI::Instance) HomeUI::Instance->Deactive();
    g.gameUI->SetupNewLevel();
    g.gameUI->Active();
}

// The corridor has to outlast the longest held press: at the far wall moves would be refused, and
// the slide count would stop growing.
const std::vector<std::string> kCorridor = {"111111111111111111111111111111111111111", "133900000000000000000000000000000000001",
                                            "111111111111111111111111111111111111111"};

TEST(Input, AHeldButtonMovesAtOnceThenRepeatsAfterTheDelayTheFrameAfterEachMoveEnds) {
    PlayFixture f(kCorridor);
    f.player.perFrame = true;
    auto& w = f.game.world;
    w.Step();  // one plain frame so the frame time is the normal one
    const double pressedAt = w.Time();
    f.game.gameUI->OnMoveButtonDown(4);
    // No frame has run since the press, so the move starts inside the button call itself, and
    // nothing is left pending in waitMove.
    EXPECT_EQ(Slides(f.game), 1);
    EXPECT_EQ(f.game.controller->waitMove, 0);

    std::vector<double> moveTimes;
    bool idleAtEndOfLastFrame = false;
    for (int i = 0; i < 120; ++i) {
        // Counting on both sides of a single Step ties each new move to the exact frame that
        // started it.
        const int before = Slides(f.game);
        w.Step();
        const bool started = Slides(f.game) > before;
        if (started) moveTimes.push_back(w.Time() - pressedAt);
        // Once the delay has passed, a move starts in the frame right after one ends.
        if (idleAtEndOfLastFrame && w.Time() - pressedAt >= 0.3 + 1e-6) {
            EXPECT_TRUE(started) << "frame " << i;
        }
        // Stored after the check above, so the next pass reads the state this frame ended in.
        idleAtEndOfLastFrame = !f.game.controller->isMoving;
    }
    ASSERT_GE(moveTimes.size(), 3u);
    EXPECT_GE(moveTimes[0], 0.3 - 1e-6);  // the first repeat waits for the delay
    // Two frames of slack at 60 per second: the first repeat must come before about 0.333 s.
    EXPECT_LT(moveTimes[0], 0.3 + 2.0 / 60);
    // Later gaps are shorter than the 0.3 s delay, which shows that the delay applies once per
    // press and not to every repeat.
    for (size_t i = 1; i < moveTimes.size(); ++i) EXPECT_LT(moveTimes[i] - moveTimes[i - 1], 0.25);

    f.game.gameUI->OnMoveButtonUp(4);
    // Read after the release. A move still running is already in the count, so one more second
    // must add nothing.
    const int after = Slides(f.game);
    w.StepFrames(60);
    EXPECT_EQ(Slides(f.game), after);
}

TEST(Input, APressDuringAMoveIsRetriedEachFrameUntilItStarts) {
    PlayFixture f({"1111111", "1000001", "1339001", "1111111"});
    f.player.perFrame = true;
    auto& w = f.game.world;
    w.Step();
    auto* gc = f.game.controller;
    f.game.gameUI->OnMoveButtonDown(4);
    // Right is let go at once while its move runs on, so the press of up is the only one left
    // waiting.
    f.game.gameUI->OnMoveButtonUp(4);
    engine::LogCapture log;
    f.game.gameUI->OnMoveButtonDown(1);  // up, while the right move runs
    EXPECT_TRUE(log.HasDebug("MoveUp: Blocked 1"));
    EXPECT_EQ(gc->waitMove, 1);
    int frames = 0;
    // waitMove leaves 1 once the pending move starts. The limit of 60 frames keeps a failure from
    // looping forever.
    while (gc->waitMove == 1 && frames < 60) {
        w.Step();
        ++frames;
    }
    // The up button is still held, so a start after 18 frames (0.3 s) could come from the ordinary
    // repeat. An earlier start can only come from the retry.
    EXPECT_LT(frames, 18);  // before the 0.3 s repeat delay
    EXPECT_EQ(gc->listSnakePosition[0], (Vec2Int{4, 1}));
    // One line comes from the press itself, and at least one more from a retry in a later frame.
    EXPECT_GE(std::count(log.debug.begin(), log.debug.end(), "MoveUp: Blocked 1"), 2);
}

TEST(Input, AHeldKeyMovesAtOnceThenRepeatsAfterTheDelayAsAHeldButtonDoes) {
    PlayFixture f(kCorridor);
    f.player.perFrame = true;
    KeysThroughTheHud(f.game);
    auto& w = f.game.world;
    w.GetInput().PressKey(Key::Right);
    w.Step();
    EXPECT_EQ(Slides(f.game), 1);
    EXPECT_TRUE(f.game.controller->isRight);
    // The first Step sees the press, and 17 more frames add 17/60 s, about 0.283 s, which is still
    // short of the 0.3 s delay.
    w.StepFrames(17);
    EXPECT_EQ(Slides(f.game), 1) << "no repeat before the delay";
    w.StepFrames(30);
    EXPECT_GE(Slides(f.game), 3);
    w.GetInput().ReleaseKey(Key::Right);
    w.Step();
    EXPECT_FALSE(f.game.controller->isRight);
}

struct PriorityCase {
    std::vector<Key> keys;
    // y grows downward, so down is {0, 1} and up is {0, -1}.
    Vec2Int expected;
};

class InputPriority : public ::testing::TestWithParam<PriorityCase> {};

TEST_P(InputPriority, DownBeatsUpBeatsLeftBeatsRight) {
    // The head at (2,2) has its body on the left and a wall below, so left and down are refused
    // here. The direction is still expected to change, so lastMoveDirection shows which key was
    // tried, not whether the worm moved. It starts as {1, 0}, which no case expects.
    PlayFixture f({"111111", "100001", "139001", "111111"});
    KeysThroughTheHud(f.game);
    auto& w = f.game.world;
    // All the keys go down before the one Step, so a single frame has to choose between them.
    for (Key k : GetParam().keys) w.GetInput().PressKey(k);
    w.Step();
    EXPECT_EQ(f.game.controller->lastMoveDirection, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, InputPriority,
                         ::testing::Values(PriorityCase{{Key::Up, Key::Down}, {0, 1}},
                                           PriorityCase{{Key::Left, Key::Up}, {0, -1}},
                                           PriorityCase{{Key::Right, Key::Left}, {-1, 0}},
                                           PriorityCase{{Key::Right, Key::Down}, {0, 1}},
                                           PriorityCase{{Key::Right, Key::Up}, {0, -1}},
                                           PriorityCase{{Key::Right, Key::Left, Key::Up, Key::Down}, {0, 1}}));

TEST(Input, NothingHappensWhileTheOpeningRunsOrAfterDeath) {
    Game game{testing_support::TestGameOptions()};
    HeadlessPlayer player(game);
    // Loading through the game, not through player.Open, leaves the opening still running when the
    // next line looks.
    game.LoadLevel(testing_support::LevelFromRows({"1111111", "1339601", "1111111"}));
    EXPECT_TRUE(game.controller->isMoving);  // the opening holds moves back
    engine::LogCapture log;
    game.controller->MoveRight();
    EXPECT_TRUE(log.HasDebug("MoveRight: Blocked 1"));
    game.world.StepFrames(120);
    EXPECT_FALSE(game.controller->isMoving);
}

}  // namespace

namespace {
// A key pressed and released before the next frame looks at the input.
void Tap(engine::World& w, Key k) {
    // Both events arrive before a Step, so the key is no longer held when the frame reads the
    // input. The press itself must be remembered for the tap to count.
    w.GetInput().PressKey(k);
    w.GetInput().ReleaseKey(k);
}
}  // namespace

TEST(Input, AKeyTappedBetweenTwoFramesMovesOnce) {
    PlayFixture f(kCorridor);
    f.player.perFrame = true;
    KeysThroughTheHud(f.game);
    auto& w = f.game.world;
    const Vec2Int start = f.game.controller->listSnakePosition[0];
    Tap(w, Key::Right);
    // A full second is well past the repeat delay, so a tap mistaken for a held key would move the
    // worm more than one cell.
    w.StepFrames(60);
    EXPECT_EQ(f.game.controller->listSnakePosition[0], (start + Vec2Int{1, 0}));
    EXPECT_FALSE(f.game.controller->isRight);
}

TEST(Input, ThreeQuickTapsDuringAMoveEachMoveInTurn) {
    PlayFixture f(kCorridor);
    f.player.perFrame = true;
    KeysThroughTheHud(f.game);
    auto& w = f.game.world;
    const Vec2Int start = f.game.controller->listSnakePosition[0];
    for (int i = 0; i < 3; ++i) {
        // The second and third taps come one and two frames after the first, while its move still
        // runs. Each must be kept separately: a single pending press would lose one of them.
        Tap(w, Key::Right);
        w.Step();
    }
    w.StepFrames(90);
    EXPECT_EQ(f.game.controller->listSnakePosition[0], (start + Vec2Int{3, 0}));
    // Exactly three slides also rules out an extra repeat.
    EXPECT_EQ(Slides(f.game), 3);
}

TEST(Input, ATapDuringTheOpeningIsDroppedNotPlayedLater) {
    Game game{testing_support::TestGameOptions()};
    HeadlessPlayer player(game);
    game.LoadLevel(testing_support::LevelFromRows(kCorridor));
    KeysThroughTheHud(game);
    // Without this the test would prove nothing, because a tap after the opening is a normal move.
    ASSERT_TRUE(game.controller->isMoving);
    const Vec2Int start = game.controller->listSnakePosition[0];
    Tap(game.world, Key::Right);
    // Four seconds, twice the time in which the opening is seen to end above, so a tap that was
    // only postponed would have been played by now.
    game.world.StepFrames(240);
    EXPECT_EQ(game.controller->listSnakePosition[0], start);
}
