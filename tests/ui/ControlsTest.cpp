// Keys and on-screen buttons are the same controls: at every moment of play
// (the first levels' locked arrows, a hint, quick presses during a hint, no
// hints left, a finished level) a key does exactly what its button does.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "flow/GameController.h"
#include "flow/PrefInfo.h"
#include "game/Game.h"
#include "gameplay/GameplayController_Zindle.h"
#include "tests/mechanisms/MechLevels.h"
#include "flow/FlowScreens.h"
#include "ui/GameUI.h"
#include "ui/HomeUI.h"
#include "ui/UiQuery.h"
#include "undo_hint/HintManager.h"
#include "audio/SoundManager.h"
#include "gameplay/Zindle_Worm.h"

using engine::Key;
using engine::Vec2Int;

namespace {

// A walk to the portal: right, right (the apple), right, up, right.
LevelFile Walk() {
    // The head (9) starts at (3, 3) with its body to the left, the apple (2) is at (5, 3) and the
    // portal (X) at (7, 2). Steps below are x, y of the cell reached and a direction, 4 for right
    // and 1 for up. The moments rely on these positions, so change the rows and the steps
    // together.
    LevelFile level = mech_test::Level({"11111111", "10000001", "1000000X", "13390201", "11111111"});
    level.hintData.allStep = {{4, 3, 4}, {5, 3, 4}, {6, 3, 4}, {6, 2, 1}, {7, 2, 4}};
    return level;
}

GameOptions Options() {
    GameOptions o;
    o.assets = WRIGGLE_ASSETS;
    return o;
}

enum class Via { Keys, Buttons };

// One running game whose controls are driven either by keys or by buttons. Tests build it, press
// controls and read Now().
struct Hud {
    Game game{Options()};
    Via via;
    // The game member is built before this body runs, so levels are opened and the walk is loaded
    // on a live game. `number` decides which level the walk passes for, and so which controls are
    // locked.
    Hud(Via v, int number, int levelsOpen) : via(v) {
        for (int n = 1; n <= levelsOpen; ++n) PrefInfo::OpenLevel(n, GameMode::RoridAdove);
        game.LoadLevel(Walk(), number);
        // The level is loaded directly rather than from the home screen, so the screens are
        // switched by hand.
        if (HomeUI::Instance) HomeUI::Instance->Deactive();
        game.gameUI->Active();
        Run(2.0f);  // the opening
    }
    // Runs before the game member is destroyed, so the screens are reset while the game still
    // exists.
    ~Hud() { FlowScreens::Reset(); }
    // Seconds become frames at 60 a second, rounded to the nearest: 0.4 gives 24 frames and 0.05
    // gives 3.
    void Run(float s) { game.world.StepFrames(int(s * 60 + 0.5f)); }
    GameplayController_Zindle& gc() { return *game.controller; }

    // One press and release of the control, by its key or by its button on the screen.
    void Press(char control) {
        // Both ways take two frames, one with the control down and one with it up, so the two runs
        // stay in step and their outcomes can be compared.
        if (via == Via::Keys) {
            // 'R' means right; replay has no letter of its own and is what any unlisted letter
            // gives, here and in the button names below.
            const Key k = control == 'U' ? Key::Up : control == 'D' ? Key::Down : control == 'L' ? Key::Left
                        : control == 'R' ? Key::Right : control == 'Z' ? Key::Z : control == 'H' ? Key::H : Key::R;
            game.world.GetInput().PressKey(k);
            game.world.Step();
            game.world.GetInput().ReleaseKey(k);
            game.world.Step();
            return;
        }
        const std::string name = control == 'U' ? "Button_Move_Up" : control == 'D' ? "Button_Move_Down"
                               : control == 'L' ? "Button_Move_Left" : control == 'R' ? "Button_Move_Right"
                               : control == 'Z' ? "Button_Undo" : control == 'H' ? "Button_Hint" : "Button_Replay";
        // Stays negative if no visible button matches, which the assertion below turns into a
        // failure. That assertion leaves only Press, so the caller carries on.
        engine::Vec2 at{-1, -1};
        for (const auto& b : ui::VisibleButtons(game.world))
            if (b.path == "GameUI/" + name || b.path.size() > name.size() &&
                                                  b.path.compare(b.path.size() - name.size(), name.size(), name) == 0)
                at = b.rect.Center();
        ASSERT_GE(at.x, 0) << name << " is not on the screen";
        game.world.GetInput().PressPointer(at);
        game.world.Step();
        game.world.GetInput().ReleasePointer(at);
        game.world.Step();
    }
    void Presses(const std::string& controls, float waitAfterEach) {
        for (char c : controls) {
            Press(c);
            // With no wait, presses follow each other two frames apart, quicker than a player's
            // pauses.
            if (waitAfterEach > 0) Run(waitAfterEach);
        }
    }

    // What the two runs are compared by. The setup count is there to expose a restart, which could
    // otherwise leave the head and counters looking the same.
    struct Outcome {
        Vec2Int head;
        size_t length;
        bool hintShown;
        int hintStep;
        int hints, undos;
        int setups;
        bool done;
        bool operator==(const Outcome&) const = default;
    };
    Outcome Now() {
        return {gc().listSnakePosition[0], gc().listSnakePosition.size(), game.hint->isShowingHint,
                game.hint->currentIndex, PrefInfo::GetHint(), PrefInfo::GetUndo(), game.gameUI->setupCalls,
                game.gameController->isLevelDone};
    }
};

std::ostream& operator<<(std::ostream& o, const Hud::Outcome& r) {
    return o << "head (" << r.head.x << "," << r.head.y << ") length " << r.length << " hint " << r.hintShown << "/"
             << r.hintStep << " hints " << r.hints << " undos " << r.undos << " setups " << r.setups << " done "
             << r.done;
}

// A row of the table below. `before` may be null, and `expect` gets the outcome taken after
// `before` but ahead of the presses, so it can check changes instead of fixed values.
struct Moment {
    const char* name;
    int level, levelsOpen;
    std::function<void(Hud&)> before;  // brings the level to the moment
    std::string controls;              // then these are pressed
    float waitAfterEach;
    std::function<void(Hud&, const Hud::Outcome& start)> expect;
};

void Settle(Hud& h) { h.Run(1.5f); }

const Moment kMoments[] = {
    {"FirstLevelOnlyRightIsTaught", 1, 1, nullptr, "ULZH", 0.4f,
     [](Hud& h, const Hud::Outcome& s) {
         EXPECT_EQ(h.Now(), s) << "the greyed arrows and the locked boosters do nothing";
     }},
    {"FirstLevelRightMoves", 1, 1, nullptr, "R", 0.4f,
     [](Hud& h, const Hud::Outcome& s) { EXPECT_EQ(h.gc().listSnakePosition[0], (s.head + Vec2Int{1, 0})); }},
    {"SecondLevelDownIsNotTaughtYet", 2, 2, nullptr, "DL", 0.4f,
     [](Hud& h, const Hud::Outcome& s) { EXPECT_EQ(h.Now(), s); }},
    {"DuringAHintOnlyTheHintedArrowMoves", 5, 10, [](Hud& h) { h.Press('H'); Settle(h); }, "UDLR", 0.4f,
     [](Hud& h, const Hud::Outcome& s) {
         EXPECT_EQ(h.gc().listSnakePosition[0], (s.head + Vec2Int{1, 0}));
         EXPECT_EQ(h.game.hint->currentIndex, 1) << "only the hinted move counts as its step";
         EXPECT_EQ(h.game.gameUI->lockMove, 4);
     }},
    {"QuickPressesDuringAHintStopWhereTheHintTurns", 5, 10, [](Hud& h) { h.Press('H'); Settle(h); }, "RRRRR", 0,
     [](Hud& h, const Hud::Outcome& s) {
         // The presses take only ten frames, so time is given for the moves to finish. Steps 0 to
         // 2 go right and step 3 goes up, so three of the five presses count.
         h.Run(1.5f);
         EXPECT_EQ(h.gc().listSnakePosition[0], (s.head + Vec2Int{3, 0}));
         EXPECT_EQ(h.game.hint->currentIndex, 3);
         EXPECT_TRUE(h.game.hint->isShowingHint);
         EXPECT_EQ(h.game.gameUI->lockMove, 1) << "the pad shows the hint's next arrow";
         // And that arrow then works.
         h.Press('U');
         h.Run(1.0f);
         EXPECT_EQ(h.game.hint->currentIndex, 4);
     }},
    {"OutOfHintsNothingRestartsAndNothingIsSpent", 5, 10,
     [](Hud& h) {
         // Takes away as many hints as there are, leaving zero whatever the starting number.
         PrefInfo::AddHint(-PrefInfo::GetHint());
         h.Press('R');
         Settle(h);
     },
     "H", 0.4f,
     [](Hud& h, const Hud::Outcome& s) {
         EXPECT_EQ(h.gc().listSnakePosition[0], s.head) << "the level is not restarted";
         EXPECT_EQ(PrefInfo::GetUndo(), s.undos);
         EXPECT_EQ(PrefInfo::GetHint(), 0);
         EXPECT_EQ(h.game.gameUI->setupCalls, s.setups);
     }},
    {"AFinishedLevelTakesNoMoreControls", 5, 10,
     [](Hud& h) {
         // Plays the whole walk of five moves to the portal, so the level is finished before the
         // controls under test are pressed.
         h.Presses("RRRUR", 0.5f);
         ASSERT_TRUE(h.game.gameController->isLevelDone);
     },
     "RZHU", 0.05f,
     [](Hud& h, const Hud::Outcome& s) {
         EXPECT_EQ(h.gc().listSnakePosition[0], s.head);
         EXPECT_EQ(h.game.gameUI->setupCalls, s.setups) << "no replay";
         EXPECT_EQ(PrefInfo::GetUndo(), s.undos);
         EXPECT_EQ(PrefInfo::GetHint(), s.hints);
     }},
};

// Found by GoogleTest through the type's namespace, so a failing case shows its name.
void PrintTo(const Moment& m, std::ostream* o) { *o << m.name; }

class SameControls : public ::testing::TestWithParam<Moment> {};

TEST_P(SameControls, KeysDoWhatTheButtonsDo) {
    const Moment& m = GetParam();
    Hud::Outcome results[2];
    for (Via via : {Via::Keys, Via::Buttons}) {
        SCOPED_TRACE(via == Via::Keys ? "keys" : "buttons");
        // Made inside the loop so that the first game is destroyed before the second is built;
        // they share static state such as HomeUI::Instance.
        Hud h(via, m.level, m.levelsOpen);
        if (m.before) m.before(h);
        const Hud::Outcome start = h.Now();
        h.Presses(m.controls, m.waitAfterEach);
        m.expect(h, start);
        results[via == Via::Keys ? 0 : 1] = h.Now();
    }
    // Compares whole outcomes, catching differences that a moment's own `expect` does not look at.
    EXPECT_EQ(results[0], results[1]) << "keys: " << results[0] << "\nbuttons: " << results[1];
}

INSTANTIATE_TEST_SUITE_P(Moments, SameControls, ::testing::ValuesIn(kMoments),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {
TEST(RefusedMove, TheHeadBumpsTowardsTheStepWithASoftKnockAndComesBack) {
    Hud h(Via::Keys, 5, 10);
    auto& head = h.game.worm->head->node();
    const engine::Vec3 rest = head.LocalPosition();
    // Sounds requested from here on belong to the refused move; earlier ones are skipped by index.
    const size_t sounds = h.game.sound->requested.size();
    // The action is called directly, without Press and its two frames, so the head is looked at
    // exactly four frames later, in the middle of the bump. The cell to the left, (2, 3), holds
    // the body.
    h.game.gameUI->PressAction(HudAction::MoveLeft);  // into its own body
    h.game.world.StepFrames(4);
    EXPECT_EQ(h.gc().listSnakePosition[0], (Vec2Int{3, 3})) << "refused";
    EXPECT_LT(head.LocalPosition().x, rest.x - 0.05f) << "nodding left";
    EXPECT_NEAR(head.LocalPosition().y, rest.y, 1e-4f);
    bool knocked = false;
    for (size_t i = sounds; i < h.game.sound->requested.size(); ++i)
        if (h.game.sound->requested[i].sfx == SFX::blocked) knocked = h.game.sound->requested[i].volume < 0.6f;
    EXPECT_TRUE(knocked) << "a soft knock";
    h.Run(0.3f);
    EXPECT_NEAR(head.LocalPosition().x, rest.x, 1e-4f);
    // A move right after a refusal starts from the head's own cell.
    h.game.gameUI->PressAction(HudAction::MoveUp);
    h.game.gameUI->ReleaseAction(HudAction::MoveUp);
    h.game.gameUI->PressAction(HudAction::MoveLeft);
    h.game.world.Step();
    h.game.gameUI->PressAction(HudAction::MoveRight);
    h.Run(1.0f);
    // Checks the drawn head against the cell the controller holds, so an offset left over from the
    // bump would show up here.
    EXPECT_NEAR(head.LocalPosition().x, h.gc().PosMapToWordPoint(h.gc().listSnakePosition[0]).x, 1e-4f);
}
}  // namespace
